/*
 * Gives sprite variables all they reach through global slots: assets, a clock, traces, a font and
 * a parsed sprite table. SetUp fills the slots, makes the textures and writes sprites.dat before
 * it builds the tables, and TearDown empties them again before the fixture's members are
 * destroyed. A test steers through those members: app.gameTime moves the clock, services.blocked
 * turns the next traces into hits, and services.traces and lastFlags tell what the sprites asked
 * for.
 */
#pragma once
// The sprite table of the render tests over textures made in memory, with
// services that count traces and can block them, on the reference device.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "EngineAssets.h"
#include "MemoryFiles.h"
#include "VarRenderSupport.h"
#include "engine/render/GTexture.h"
#include "engine/render/GTextureSurface.h"
#include "engine/render/PixelFormats.h"
#include "game/data/GameFont.h"
#include "game/data/GameTables.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/VarServices.h"

// An application whose only part is its clock.
class ClockApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return gameTime; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}

    float gameTime = 0.0f;
};

// Answers traces without a scene. The test chooses between hit and miss, and a hit has a known
// point and normal, so the expected geometry can be worked out by hand.
class CountingServices : public VarServices {
public:
    bool TraceSurface(SurfaceTrace& out, const GVector&, const GVector& end, GameEntity*, uint32_t flags) override {
        ++traces;
        lastFlags = flags;
        // Cleared first, so a miss leaves no values from an earlier hit.
        out = SurfaceTrace{};
        if (!blocked) return false;
        // A hit lies at the far end of the trace, which shows a test how far the sprite looked.
        // The distance is a fixed 1, whatever the real length.
        out.point = end;
        out.normal = hitNormal;
        out.distanceSquared = 1.0f;
        return true;
    }
    // The same font serves any name, and is null until UseFont has run. The services keep
    // ownership.
    Font* GetFont(const char*) override { return font.get(); }

    int traces = 0;
    uint32_t lastFlags = 0;
    bool blocked = false;
    GVector hitNormal{0, 1, 0};
    std::unique_ptr<Font> font;
};

class SpriteVarTest : public VarRenderTest {
protected:
    void SetUp() override {
        VarRenderTest::SetUp();
        installed = std::make_unique<InstalledFiles>();
        SetTableAssets(&assets);
        SetEntityApp(&app);
        SetVarServices(&services);
        // A disc around (8, 8): the second colour value falls from 240 at the centre to 129 at the
        // farthest texel inside, where d is 37. Texels outside are 0.
        MakeTexture("glow", 16, 16, [](int x, int y) {
            const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            return d < 40 ? PackTexel(OpaqueTexelFormat(), 255, 240 - 3 * d, 80) : uint16_t{0};
        });
        MakeTexture("panel", 16, 16, [](int x, int y) {
            return ((x / 4 + y / 4) & 1) ? PackTexel(OpaqueTexelFormat(), 40, 160, 220)
                                         : PackTexel(OpaqueTexelFormat(), 230, 230, 230);
        });
        MakeTexture("label", 128, 32, [](int, int) { return PackTexel(OpaqueTexelFormat(), 30, 30, 60); });
        // Row order sets the indices that tests compare with: none 0, glow 1, corona 2, panel 3.
        // The second word must name one of the textures made above.
        installed->files->files["sprites.dat"] = "Sprites\n{\n"
                                                 "none glow 0 facing 0 0 2 2 1 255 normal\n"
                                                 "glow glow 0 facing 0 0 4 4 1 255 add\n"
                                                 "corona glow 0 corona 0 0 2 2 1 255 corona\n"
                                                 "panel panel 0 xform 0 0 4 2 0.5 255 normal\n"
                                                 "label label 0 text 0 0 8 2 1 255 normal\n"
                                                 "vol2 glow 0 volume_c2 0 0 2 2 1 255 normal\n"
                                                 "vol3 glow 0 volume_c3 0 0 2 2 1 255 normal\n"
                                                 "anim glow 4 facing 0.1 1 2 2 1 255 normal\n"
                                                 "shadow panel 0 shadow 0 0 2 2 1 128 normal\n"
                                                 "}\n";
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
    }
    // Each slot is cleared while its object still exists, and the font goes before the base class
    // takes its own setup down.
    void TearDown() override {
        SetGameTables(nullptr);
        tables.reset();
        services.font.reset();
        SetVarServices(nullptr);
        SetEntityApp(nullptr);
        SetTableAssets(nullptr);
        installed.reset();
        VarRenderTest::TearDown();
    }
    template <class Texel> void MakeTexture(const char* name, int w, int h, Texel texel) {
        GTexture* t = game->GetTexture(game->FindOrCreateTexture(name, false));
        t->Create(w, h, kOpaqueTexture);
        // Marked by hand, because the texels are written here and not read from a file.
        t->loaded = 1;
        GTextureSurface* s = t->Level(0);
        uint16_t* p = s->Lock();
        // The pitch is in bytes and p steps in 16-bit texels, hence the halving. Rows are spaced
        // by the pitch, which need not equal w texels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * s->pitch / 2 + x] = texel(x, y);
        s->Unlock();
    }
    // The index stays -1 unless the lookup writes one.
    int32_t Row(const char* name) {
        int32_t index = -1;
        GetSpriteData(name, &index);
        return index;
    }
    // The rendered font sprite of that name as the services' font.
    void UseFont(const std::string& name) {
        std::ifstream in(std::string(VESK_FONT_DIR) + "/" + name + ".bmp", std::ios::binary);
        installed->files->files[name + ".bmp"] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty and is caught here. The assertion leaves
        // only this helper, so the calling test runs on without a new font.
        ASSERT_FALSE(installed->files->files[name + ".bmp"].empty()) << "the build did not render " << name;
        services.font = std::make_unique<Font>(name.c_str());
    }

    std::unique_ptr<InstalledFiles> installed;
    EngineAssets assets;
    ClockApp app;
    CountingServices services;
    std::unique_ptr<GameTables> tables;
};
