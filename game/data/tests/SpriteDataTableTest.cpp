#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MissionTableSupport.h"
#include "game/data/SpriteDataTable.h"

using namespace tabletest;

namespace {

class SpriteDataTableTest : public MissionTableTest {
protected:
    std::vector<std::string> FrameNames(const SpriteData& sprite) {
        std::vector<std::string> names;
        for (ResourceHandle frame : sprite.frames)
            names.push_back(assets.NameOf(frame));
        return names;
    }
    // The line's sprite, read alone.
    SpriteData* One(SpriteDataTable& table, const std::string& line) {
        Load(table, "Sprites\n{\n" + line + "\n}\n");
        // Loading again adds to the table, and callers pass a name it does not hold yet, so the
        // line just read is the last entry.
        return table.GetEntry(table.Count() - 1);
    }
};

} // namespace

TEST_F(SpriteDataTableTest, SpriteLinesFillTheirRecords) {
    SpriteDataTable table;
    // After the image name come frame count, type, frame time, loop, width, height, brightness,
    // alpha, alpha mode and scale. Four frames append 0 to 3 to the image name, the loop value 2
    // is stored as 1, and the 3 by 5 size is stored as halves, 1.5 and 2.5.
    const SpriteData* flash = One(table, "flash flash 4 UPRIGHT 0.1 2 3 5 0.5 300 add 2.5");
    EXPECT_EQ(FrameNames(*flash), (std::vector<std::string>{"flash0", "flash1", "flash2", "flash3"}));
    EXPECT_EQ(flash->type, kSpriteUpright);
    EXPECT_FLOAT_EQ(flash->frameTime, 0.1f);
    EXPECT_EQ(flash->loop, 1);
    EXPECT_FLOAT_EQ(flash->halfWidth, 1.5f);
    EXPECT_FLOAT_EQ(flash->halfHeight, 2.5f);
    EXPECT_FLOAT_EQ(flash->brightness, 0.5f);
    EXPECT_EQ(flash->alpha, 255) << "held to 255";
    EXPECT_EQ(flash->alphaMode, kAlphaAdd);
    EXPECT_FLOAT_EQ(flash->scale, 2.5f);
    EXPECT_EQ(flash->locked, 0);

    // A single frame uses the image name without a number, and a line that stops before the scale
    // gets 1.
    const SpriteData* single = One(table, "dot dot 1 facing 0 0 1 1 1 -5 blend");
    EXPECT_EQ(FrameNames(*single), (std::vector<std::string>{"dot"}));
    EXPECT_EQ(single->alpha, 0) << "held to 0";
    EXPECT_FLOAT_EQ(single->scale, 1.0f);
    // A count of 0 also gives one unnumbered frame. The type word 0 and the alpha word one are
    // accepted too, although the messages for bad words do not list them.
    EXPECT_EQ(FrameNames(*One(table, "none none 0 0 0 0 1 1 1 255 one")), (std::vector<std::string>{"none"}));
    EXPECT_EQ(One(table, "text t 0 TEXT 0 0 1 1 1 255 normal")->type, kSpriteText);
    EXPECT_EQ(One(table, "vol v 0 volume_c3 0 0 1 1 1 255 normal")->type, kSpriteVolumeC3);
}

TEST_F(SpriteDataTableTest, CoronasAndTexturesDecideTheAlphaMode) {
    assets.texturesWithAlpha["alpha"] = true;
    // Corona as either the type or the alpha mode sets both. A texture with alpha turns normal and
    // blend into the channel mode. On an opaque texture, normal becomes constant when alpha is
    // below 255, as with 128, and stays normal at 255.
    struct Case {
        const char* line;
        int32_t type;
        int32_t mode;
    } cases[] = {
        {"a plain 0 facing 0 0 1 1 1 255 corona", kSpriteCorona, kAlphaCorona},
        {"b plain 0 corona 0 0 1 1 1 255 add", kSpriteCorona, kAlphaCorona},
        {"c alpha 0 facing 0 0 1 1 1 255 normal", kSpriteFacing, kAlphaChannel},
        {"d plain 0 facing 0 0 1 1 1 128 normal", kSpriteFacing, kAlphaConstant},
        {"e plain 0 facing 0 0 1 1 1 255 normal", kSpriteFacing, kAlphaNormal},
        {"f alpha 0 facing 0 0 1 1 1 255 blend", kSpriteFacing, kAlphaChannel},
        {"g plain 0 facing 0 0 1 1 1 255 blend", kSpriteFacing, kAlphaBlend},
    };
    for (const Case& c : cases) {
        SpriteDataTable table;
        const SpriteData* sprite = One(table, c.line);
        EXPECT_EQ(sprite->type, c.type) << c.line;
        EXPECT_EQ(sprite->alphaMode, c.mode) << c.line;
    }
    // With these flags set, opaque textures are converted to carry alpha. Blend then changes to
    // the channel mode, as for a texture that had alpha from the start, while add keeps its mode.
    assets.blendNeedsAlpha = true;
    assets.addNeedsAlpha = true;
    SpriteDataTable table;
    const SpriteData* blend = One(table, "h plain2 0 facing 0 0 1 1 1 255 blend");
    EXPECT_EQ(blend->alphaMode, kAlphaChannel) << "converted";
    EXPECT_EQ(assets.converted[blend->frames[0]], 1);
    const SpriteData* add = One(table, "i plain3 0 facing 0 0 1 1 1 255 add");
    EXPECT_EQ(add->alphaMode, kAlphaAdd);
    EXPECT_EQ(assets.converted[add->frames[0]], 1);
}

TEST_F(SpriteDataTableTest, BadLinesNameTheirReason) {
    // The first line stops before the alpha mode and fails without a reason. The name of 30
    // characters is one too long; 29 are accepted further down.
    struct Case {
        std::string line;
        const char* reason;
    } cases[] = {
        {"a b 0 facing 0 0 1 1 1 255", ""},
        {std::string(30, 'n') + " b 0 facing 0 0 1 1 1 255 add", "name is too long"},
        {"a b 0 sideways 0 0 1 1 1 255 add",
         "invalid type: must be facing, upright, xform, corona, shadow, or volume(_c2 or _c3)"},
        {"a b 0 facing 0 0 1 1 1 255 multiply", "invalid alpha mode: must be normal, add, corona, or blend"},
        {"a b 5000 facing 0 0 1 1 1 255 add", "too many frames"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<SpriteDataTable>("Sprites\n{\n" + c.line + "\n}\n"),
                  std::string("Error reading sprite data, line 3  ") + c.reason)
            << c.line;
    }
    SpriteDataTable table;
    ExpectQuiet([&] { One(table, std::string(29, 'n') + " b 0 facing 0 0 1 1 1 255 add"); });
    EXPECT_EQ(LoadError<SpriteDataTable>("Sprit\n{\n}\n"), "Section 'Sprites' not found");
}

TEST_F(SpriteDataTableTest, LockingHoldsTheFramesUntilAnEntryIsReplaced) {
    SpriteDataTable table;
    // SpriteList opens the section just as Sprites does, while the shorter Sprit is refused in the
    // test above.
    Load(table, "SpriteList\n{\nflash flash 2 facing 0 0 1 1 1 255 add\n}\n");
    // The handle is taken now because the override replaces this entry. The new entry names the
    // same image, so the same handle serves for the later counts.
    const ResourceHandle frame0 = table.GetEntry(0)->frames[0];
    table.LockAllTextures();
    table.LockAllTextures();
    EXPECT_EQ(assets.textureLocks[frame0], 1) << "a locked entry is left alone";
    EXPECT_EQ(table.GetEntry(0)->locked, 1);

    LoadOverride(table, "Sprites\n{\nFLASH flash 2 facing 0 0 1 1 1 128 add\n}\n");
    EXPECT_EQ(assets.textureLocks[frame0], 0) << "the replaced entry unlocked its frames";
    EXPECT_EQ(table.GetEntry(0)->locked, 0);
    // A replacement starts unlocked even if the old entry was locked, so locking has to be
    // repeated after an override.
    table.LockAllTextures();
    EXPECT_EQ(assets.textureLocks[frame0], 1);
}
