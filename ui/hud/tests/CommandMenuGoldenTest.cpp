// The command menu drawn for real at 800 x 600 with the build's fonts: the
// red pair's status header, one breadcrumb and the page it opened.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "CommandFakes.h"
#include "GoldenPlayer.h"
#include "ai/core/CommandTypes.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/entity/tests/MemoryFiles.h"
#include "engine/display/tests/Golden.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UICommandMenu.h"

namespace {

// Both lines of the root page open page 2, with team 0 or team 1 chosen. Labels are written out as
// they should appear, because PlainTexts returns unknown keys unchanged, while ui_exit is turned
// into a caption by CaptionTexts.
const char* const kLayout = "Indicators\n{\n"
                            "Progress\tNONE\t0\t8\t0\t40\t0\t1\t0\tNONE\t0\tNONE\t0\n"
                            "Throw\tNONE\t0\t8\t0\t60\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                            "CommandMenu\tNONE\t0\t6\t0\t0\t0\t0\t0\tui_stack\t7\tNONE\t0\n"
                            // The shipped layouts' exit line.
                            "Exit\tui_ind_exit%d\t1\t4\t0\t-110\t4\t2\t1\tui_exit\t2\tNONE\t0\n"
                            "}\nButtons\n{\n}\n"
                            "Menu\n{\n"
                            "0\t0\t0\tPick by number\tNONE\tNONE\tNONE\tNone\tNone\t3\t3\t0\t0\t0\n"
                            "1\t0\t2\tRed team\tNONE\tNONE\tNONE\tNone\tReport\t0\t3\t0\t0\t0\n"
                            "1\t1\t2\tBlue team\tNONE\tNONE\tNONE\tNone\tReport\t1\t3\t0\t0\t0\n"
                            "2\t0\t0\tStack up\tDefault\tSTACK\tNONE\tStack\tStack\t3\t3\t0\t0\t0\n"
                            "2\t1\t0\tCover\tDefault\tCOVER\tNONE\tCover\tCover\t3\t3\t0\t0\t0\n"
                            "2\t2\t0\tFall in\tDefault\tFALL_IN\tNONE\tFallIn\tFallIn\t3\t3\t0\t0\t0\n"
                            "}\n";

// The fonts and the exit badge, as the build made them.
const char* const kPictures[] = {"UI_Hel_12pt_blue-Communications", "UI_Hel_12pt_blue-CommText",
                              "UI_Hel_12pt_gold-CommText",       "UI_Hel_12pt_gray-Communications",
                              "UI_Hel_12pt_gray-CommText",       "ui_Hel_12pt_green-Comm",
                              "ui_ind_exit1"};

// Replaces the bracketed keys of the base class, which would otherwise be drawn into the picture.
// Only the status text needs translating.
class PlainTexts : public FakeCommandGame {
public:
    const char* LookupString(const char* key) override {
        return std::string(key) == "ui_stack" ? "Stacking up" : key;
    }
};

// The exit indicator's caption as the string table gives it.
class CaptionTexts : public LayoutGame {
public:
    using LayoutGame::LayoutGame;
    const char* StringText(const char* key) override {
        return std::string(key) == "ui_exit" ? "Leave the mission" : key;
    }
};

// Files found as lying in the data folder, the way sprites look for their images.
class FontFiles : public MemoryFiles {
public:
    // A caller that passes no buffer, or a size of 0, learns only whether the file exists.
    // Otherwise the name found is replaced by one with the folder in front, cut to the buffer's
    // size and always terminated.
    bool Find(const char* name, char* buffer, uint32_t size) override {
        const bool found = MemoryFiles::Find(name, buffer, size);
        if (found && buffer && size) std::snprintf(buffer, size, "data\\%s", name);
        return found;
    }
};

// A display-initialised game at 800 x 600 whose files are the build's font sprites.
class CommandMenuGolden : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        list.Add(files);
        previous = gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = &list;
        // Each picture is read whole, in binary so that no byte is altered, and then served from
        // memory under its file name. A missing or empty one ends SetUp at once, before a game is
        // started.
        for (const char* name : kPictures) {
            std::ifstream in(std::string(VESK_FONT_DIR) + "/" + name + ".bmp", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(bytes.empty()) << "the build did not make " << name;
            files->files[std::string(name) + ".bmp"] = bytes;
        }
        gEngineGlobals->gameWidth = 800;
        gEngineGlobals->gameHeight = 600;
        game = Start(false, 800, 600);
        game->textureOptionFlags = GEngine::kDefaultFileFallback;
        // Fonts are made on first use and kept by name. The map owns them through unique_ptr, so a
        // returned pointer stays good while further fonts are added, until the cache is cleared.
        auto font = [this](const char* name) {
            auto& f = fontCache[name];
            if (!f) f = std::make_unique<Font>(name);
            return f.get();
        };
        hud.engine = game;
        hud.width = 800;
        hud.height = 600;
        hud.fonts = font;
        // The HUD and the command interface get copies of the same function, which reach one cache
        // through the fixture, so a font used by both is loaded once.
        texts.fonts = font;
        texts.player = player;
        SetHudGame(&hud);
        SetCommandGame(&texts);
        SetAITeamStatus(&status);
        SetLookWorld(&world);
        InstallCommandInterface();
    }
    void TearDown() override {
        UninstallCommandInterface();
        SetLookWorld(nullptr);
        SetAITeamStatus(nullptr);
        SetCommandGame(nullptr);
        SetHudGame(nullptr);
        // Members are destroyed only after TearDown, so the cache is emptied by hand for the fonts
        // to go before the game is deleted.
        fontCache.clear();
        DeletePlayer(player);
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        // The global must not keep pointing at list, which dies with the fixture.
        gEngineGlobals->fileManager = previous;
        DisplayTest::TearDown();
    }

    FontFiles* files = new FontFiles;
    FileManagerList list;
    FileManagerList* previous = nullptr;
    RecordingGame* game = nullptr;

    CaptionTexts hud{kLayout};
    PlainTexts texts;
    FakeTeamStatus status;
    BoxWorld world;
    // Made while the fixture is constructed, so it already exists when SetUp hands it to texts.
    GameEntity* player = NewRedOfficer();
    std::map<std::string, std::unique_ptr<Font>> fontCache;
};

TEST_F(CommandMenuGolden, TheOpenMenuWithABreadcrumbAndTheTeamsStatus) {
    status.At(0).command = Cmd::Stack;
    HudRoot root(*player);
    root.Show();
    auto* menu = dynamic_cast<UICommandMenu*>(root.FindHudElement(8));
    ASSERT_NE(menu, nullptr);
    // This first drawing only works out the lines, so that the key below has one to choose.
    menu->Draw();
    root.HandleGameButton(55, 1); // the red team's page
    // Paints over the first drawing, so that the picture holds only the second one on a plain
    // background.
    game->FillSprite(game->screenSprite, 0x283038, nullptr, 1.0f);
    menu->Draw();
    EXPECT_EQ(menu->Table().Breadcrumb(0), "Red team");
    EXPECT_EQ(menu->Text(), "Stacking up");
    // Naming the class bypasses virtual dispatch: GEngine's own PresentFrame runs, whatever
    // RecordingGame does in its place.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "command_menu_open.png");
}

// The exit badge of the build's HUD pictures with its caption written on it: the caption fits the
// badge, and no label of the picture lies under it.
TEST_F(CommandMenuGolden, TheExitBadgeCarriesItsCaption) {
    HudRoot root(*player);
    root.Show();
    auto* exit = dynamic_cast<UIExitIndicator*>(root.FindHudElement(11));
    ASSERT_NE(exit, nullptr);
    // The indicator is updated by hand before it is drawn, without a view, so only this one
    // element gets into the picture.
    exit->UpdateView(nullptr, GVector{0, 0, 0}, 0, 0, 1, 0, 1);
    game->FillSprite(game->screenSprite, 0x283038, nullptr, 1.0f);
    exit->Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "hud_exit_indicator.png");
}

} // namespace
