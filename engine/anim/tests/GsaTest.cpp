/*
 * Checks how .gsa animation files are read and how the loaded clip answers queries. Valid files go
 * through the game's resource table with LoadClip, while LoadFails expects a fatal error and
 * returns its text. Tests that try many broken or shortened inputs call ReadGsa on a clip of their
 * own instead, where a failure is just a false result and the game lives on. The later tests cover
 * bone maps, event collection, durations, loading on demand and memory counts.
 */
#include "AnimTestSupport.h"
#include "engine/anim/GAnimController.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"

namespace {

class GsaTest : public AnimTest {
protected:
    // The game owns the clip returned, and the pointer stays usable after an unload, which frees
    // the contents but not the object.
    GSkelAnim* LoadClip(const figgen::AnimDesc& desc, const char* name = "clip") {
        files->Put(std::string(name) + ".gsa", figgen::WriteGsa(desc));
        return game->GetSkelAnim(game->FindOrCreateSkelAnim(name, true));
    }
    // Stores the bytes as bad.gsa, so the name "bad" in the expected messages comes from here.
    std::string LoadFails(std::vector<uint8_t> bytes) {
        files->Put("bad.gsa", std::move(bytes));
        return FatalText([&] { game->FindOrCreateSkelAnim("bad", true); });
    }
};

TEST_F(GsaTest, ReadsKeysOfBothVersions) {
    for (uint16_t version : {0x401, 0x402}) {
        figgen::AnimDesc desc = ChainClip(3);
        desc.version = version;
        // Events are given to the newer version only, so key 1 reports events for 0x402 and none
        // for 0x401.
        if (version == 0x402) desc.keys[1].events = {"hit"};
        // Separate names keep the second load from finding the clip already loaded by the first.
        GSkelAnim* a = LoadClip(desc, version == 0x401 ? "old" : "new");
        ASSERT_EQ(a->GetKeyCount(), 3u) << version;
        GVector root;
        a->GetRootPosition(2, root);
        EXPECT_FLOAT_EQ(root.x, 20.0f);
        GVector t;
        a->GetKeyTranslation(2, 1, t);
        EXPECT_FLOAT_EQ(t.x, 2.0f);
        EXPECT_FLOAT_EQ(a->GetKeyRotations(2)[1].w, desc.keys[2].rotations[1].w);
        EXPECT_EQ(a->skeletonBoneCount, 3);
        EXPECT_EQ(a->trackTags, (std::vector<uint16_t>{5, 6}));
        EXPECT_FALSE(a->Key(0).HasEvents());
        EXPECT_EQ(a->Key(1).HasEvents(), version == 0x402);
    }
}

TEST_F(GsaTest, BadSignatureIsAReadError) {
    std::vector<uint8_t> bytes = figgen::WriteGsa(ChainClip(2));
    // Flipping all the bits of a signature byte makes it differ whatever its value was.
    bytes[3] ^= 0xFF;
    EXPECT_EQ(LoadFails(bytes), "Error reading mem/bad.gsa");
}

TEST_F(GsaTest, OlderVersionIsRefused) {
    figgen::AnimDesc desc = ChainClip(2);
    desc.version = 0x400;
    EXPECT_EQ(LoadFails(figgen::WriteGsa(desc)),
              "Error during load of GSA file bad.  Version is older than required version.");
}

TEST_F(GsaTest, NewerVersionWarnsThenFails) {
    figgen::AnimDesc desc = ChainClip(2);
    desc.version = 0x403;
    // The returned text is that of the last box. The warning comes up before it, so the full list
    // is compared next.
    EXPECT_EQ(LoadFails(figgen::WriteGsa(desc)), "Error reading mem/bad.gsa");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "GSA file bad is more recent than the executable.  You probably need a more recent "
                              "build of the game.",
                              "Error reading mem/bad.gsa"}));
}

TEST_F(GsaTest, MissingFileIsAnOpenError) {
    // Nothing was opened, so the message has the bare file name, without the "mem/" that read
    // errors show.
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSkelAnim("absent", true); }), "Error opening absent.gsa");
}

TEST_F(GsaTest, RefusesBrokenContent) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*breakIt)(figgen::AnimDesc&);
    };
    const Case cases[] = {
        {"bone map entry past the bones",
         [](figgen::AnimDesc& a) {
             // Bones run from 0 to 2, so entry 3 is the first bad one. The rotations are cut to
             // two to match the two map entries, which leaves the map as the only fault.
             a.boneMap = {1, 3};
             for (auto& k : a.keys)
                 k.rotations.resize(2);
         }},
        {"event of 299 bytes", [](figgen::AnimDesc& a) { a.keys[1].events = {std::string(298, 'e')}; }},
        {"skeleton block with a bone name of 300",
         [](figgen::AnimDesc& a) { a.skeleton.bones[2].name = std::string(300, 'b'); }},
    };
    for (const Case& c : cases) {
        figgen::AnimDesc desc = ChainClip(3);
        c.breakIt(desc);
        GSkelAnim a("a");
        std::vector<uint8_t> bytes = figgen::WriteGsa(desc);
        GMemStream stream;
        stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
        EXPECT_FALSE(a.ReadGsa(stream)) << c.what;
    }
    // The longest event text (298 bytes and its zero) still reads.
    figgen::AnimDesc desc = ChainClip(2);
    // With its zero this makes 298 bytes, one fewer than the refused event in the table above.
    desc.keys[0].events = {std::string(297, 'e')};
    EXPECT_EQ(LoadClip(desc)->Key(0).events[0].size(), 297u);
}

TEST_F(GsaTest, KeyCountBeyondTheFileIsRefusedBeforeAllocating) {
    std::vector<uint8_t> bytes = figgen::WriteGsa(ChainClip(1));
    // The key count follows the bone map; make it claim 65535 keys.
    figgen::AnimDesc noKeys = ChainClip(1);
    noKeys.omitKeys = true;
    // A file written without keys stops right where the key count would begin, so its size is the
    // offset of that count.
    const size_t at = figgen::WriteGsa(noKeys).size();
    bytes[at] = 0xFF, bytes[at + 1] = 0xFF;
    EXPECT_EQ(LoadFails(bytes), "Error reading mem/bad.gsa");
}

TEST_F(GsaTest, FileEndingAfterTheBoneMapHasNoKeys) {
    figgen::AnimDesc desc = ChainClip(3);
    desc.omitKeys = true;
    EXPECT_EQ(LoadClip(desc)->GetKeyCount(), 0u);
}

TEST_F(GsaTest, EveryOtherShortReadFails) {
    const std::vector<uint8_t> bytes = figgen::WriteGsa(ChainClip(2));
    figgen::AnimDesc noKeys = ChainClip(2);
    noKeys.omitKeys = true;
    const size_t afterMap = figgen::WriteGsa(noKeys).size();
    for (size_t n = 0; n < bytes.size(); ++n) {
        GSkelAnim a("a");
        GMemStream stream;
        stream.OpenOnBuffer(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(n), false, GStream::kRead);
        // The key count takes two bytes. A file that ends before it or after its first byte reads
        // as a clip without keys; a cut at any other length must fail.
        EXPECT_EQ(a.ReadGsa(stream), n == afterMap || n == afterMap + 1) << n;
    }
}

TEST_F(GsaTest, BoneTracksFollowTheBoneMap) {
    GSkelAnim* all = LoadClip(ChainClip(2), "all");
    EXPECT_TRUE(all->HasBoneTrack(0));
    EXPECT_TRUE(all->HasBoneTrack(2));
    figgen::AnimDesc desc = ChainClip(2);
    // Slot 2 replaces slot 0 for bone 2, slot 1 serves bone 1, and bone 0 is left at 0xFFFF,
    // meaning no track. The key still holds all three rotations.
    desc.boneMap = {2, 1, 2}; // a bone listed twice keeps the last track
    for (auto& k : desc.keys)
        k.rotations.resize(3);
    GSkelAnim* mapped = LoadClip(desc, "mapped");
    EXPECT_FALSE(mapped->HasBoneTrack(0));
    EXPECT_TRUE(mapped->HasBoneTrack(1));
    EXPECT_EQ(mapped->inverseMap, (std::vector<uint16_t>{0xFFFF, 1, 2}));
    EXPECT_EQ(mapped->Key(0).rotationCount, 3);
}

TEST_F(GsaTest, CollectEventsStopsAtCapacityAndCutsLongTexts) {
    figgen::AnimDesc desc = ChainClip(4);
    desc.keys[0].events = {std::string(70, 'a'), "b1", "b2"};
    desc.keys[1].events = {"c1", "c2", "c3", "c4"};
    desc.keys[2].events = {"d1", "d2", "d3", "d4", "d5"};
    GSkelAnim* a = LoadClip(desc);
    char slots[12][64];
    uint32_t count = 0;
    // Keys 0 and 1 supply 3 + 4 texts, so key 2 fills the last three of the ten places and slot 9
    // holds "d3". Each slot is 64 bytes, which cuts the 70 letters to 63 and a zero.
    a->CollectEvents(0, 3, slots[0], count, 10);
    ASSERT_EQ(count, 10u);
    EXPECT_EQ(std::string(slots[0]), std::string(63, 'a'));
    EXPECT_STREQ(slots[9], "d3");
    // The count is carried in and out by the call, so it is cleared before a new collection.
    count = 0;
    // A range whose first key lies after its last collects nothing.
    a->CollectEvents(2, 1, slots[0], count, 10);
    EXPECT_EQ(count, 0u);
}

TEST_F(GsaTest, DurationScalesWithSpeed) {
    // Passing false makes the entry without reading a file, so the file can be added afterwards;
    // the first duration query loads it.
    const ResourceHandle h = game->FindOrCreateSkelAnim("clip", false);
    files->Put("clip.gsa", figgen::WriteGsa(ChainClip(21)));
    // 21 keys have 20 intervals of 100 ms.
    EXPECT_EQ(game->GetSkelAnimDuration(h, 1.0f), 2000);
    EXPECT_EQ(game->GetSkelAnimDuration(h, 2.0f), 1000);
    // A speed of zero would divide by zero: it counts as 1.0.
    EXPECT_EQ(game->GetSkelAnimDuration(h, 0.0f), 2000);
}

TEST_F(GsaTest, FindOrCreateIgnoresCaseAndUnloadFrees) {
    const ResourceHandle h = game->FindOrCreateSkelAnim("Clip", false);
    EXPECT_EQ(game->FindOrCreateSkelAnim("CLIP", false), h);
    files->Put("clip.gsa", figgen::WriteGsa(ChainClip(3)));
    GSkelAnim* a = game->GetSkelAnim(h);
    // Fetching the clip by its handle does not load it, so only the object's own 76 bytes are
    // counted.
    EXPECT_FALSE(a->IsLoaded());
    uint32_t extra;
    EXPECT_EQ(a->MemoryUsage(extra), 76u);
    // Asking for the key count loads the clip, so this line must come before the second memory
    // check, which expects 76 + 12 + 348 + 4 = 440 bytes.
    EXPECT_EQ(a->GetKeyCount(), 3u);
    // 3 keys of 3 rotations and 2 translations, no events; 2 track tags.
    EXPECT_EQ(a->MemoryUsage(extra), 76u + 4 * 3 + 3 * (44 + 16 * 3 + 12 * 2) + 2 * 2);
    game->UnloadAllSkelAnims();
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_TRUE(a->keys.empty());
    // The keys were just freed, so this query reads the file again.
    EXPECT_EQ(a->GetKeyCount(), 3u);
}

TEST_F(GsaTest, SkeletonOfADifferentSizeIsFatalWhenPlayed) {
    files->Put("twenty.gsa", figgen::WriteGsa(ChainClip(2, 20)));
    figgen::AnimDesc body = ChainClip(1, 21);
    body.skeleton.tracks[0].name = "body";
    GSkelAnim* bodyClip = LoadClip(body, "body");
    ASSERT_EQ(bodyClip->skeletonBoneCount, 21);
    GSkeleton skeleton(nullptr, "s");
    skeleton.SetBoneCount(21);
    std::strcpy(skeleton.ownName, "body");
    // Declared after the skeleton it points to, so that it is destroyed first.
    GAnimController controller(&skeleton);
    // The clip is only registered here and not yet loaded, so the mismatch of 20 and 21 bones
    // comes out inside Play.
    EXPECT_EQ(FatalText([&] { controller.Play(game->FindOrCreateSkelAnim("twenty", false), 0, -1, 0, nullptr); }),
              "Animation twenty skeleton (20 bones) is not compatible with body (21 bones)");
}

} // namespace
