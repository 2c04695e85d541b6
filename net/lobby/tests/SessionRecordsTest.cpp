// The session's records, byte for byte, against layouts written out by hand.
#include <cstring>

#include "SessionTestSupport.h"

namespace session_test {
namespace {

// Names and checksums both follow the index (mod01 has 0x1001), so a swapped or shifted entry
// shows.
std::vector<RequiredMod> Mods(int n) {
    std::vector<RequiredMod> mods(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::snprintf(mods[i].name, sizeof mods[i].name, "mod%02d", i);
        mods[i].checksum = 0x1000u + static_cast<uint32_t>(i);
    }
    return mods;
}

// The text ends at the field's first zero, so a cut name compares as its shortened form.
std::string At(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
    return FieldText(bytes.data() + offset, static_cast<uint32_t>(size));
}

TEST(SessionRecords, AJoinRequestIsEightyBytesAndThirtyTwoPerMission) {
    const std::vector<uint8_t> r =
        BuildJoinRequest("a name longer than thirty bytes!!", "pw", 0x01020304, 1, 5, 0x0A0B0C0D, {"m1", "m2"});
    ASSERT_EQ(r.size(), 80u + 2 * 32);
    // The 30-byte field holds 29 characters and a terminator, which the next check looks at
    // directly.
    EXPECT_EQ(At(r, 0, 30), std::string("a name longer than thirty byt"));
    EXPECT_EQ(r[29], 0);
    EXPECT_EQ(At(r, 30, 32), "pw");
    // The record is packed: 30 bytes of name and 32 of password put this word at 62, off any
    // four-byte boundary, so it is read with GetU32 and not through a cast pointer.
    EXPECT_EQ(GetU32(r.data() + 62), 0x01020304u);
    EXPECT_EQ(r[66], 1);
    EXPECT_EQ(r[67], 5);
    EXPECT_EQ(GetU32(r.data() + 68), 0x0A0B0C0Du);
    EXPECT_EQ(GetU32(r.data() + 72), 0u);
    // The mission count; that many 32-byte names follow from offset 80.
    EXPECT_EQ(GetU32(r.data() + 76), 2u);
    EXPECT_EQ(At(r, 80, 32), "m1");
    EXPECT_EQ(At(r, 112, 32), "m2");
}

TEST(SessionRecords, ARefusalIsMinusOneItsResultAnEmptyRecordAndNoMods) {
    for (uint32_t result : {kJoinGameFull, kJoinWrongPassword}) {
        const std::vector<uint8_t> r = BuildJoinRefusal(result);
        // Comparing all 1070 bytes also proves that whatever is not set here is zero, including
        // the mod count in the last four bytes, at 1066.
        std::vector<uint8_t> expected(1070, 0);
        PutU32(expected.data(), 0xFFFFFFFF);
        PutU32(expected.data() + 4, result);
        PutU16(expected.data() + 8, 109);
        EXPECT_EQ(r, expected) << result;
    }
}

TEST(SessionRecords, AnAdmissionCarriesTheModsAndTheCustomScenariosTexts) {
    GameSetup setup;
    setup.scenarioIndex = 0;
    setup.scenarioName = Str("Raid");
    // An octal escape takes at most three digits, so the letters stay separate characters; a hex
    // escape would swallow the a and the b.
    setup.packedEntryPointLists = Str("\002a\003\001\002b\003");
    const std::vector<uint8_t> r = BuildJoinAdmission(4, setup, Mods(2));
    // The terminators are added as single characters, because a zero inside a literal would end
    // the text there. That makes 4 + 1 + 7 + 1 = 13 bytes.
    const std::string texts = std::string("Raid") + '\0' + "\002a\003\001\002b\003" + '\0';
    // Each mod takes 36 bytes, a 32-byte name and a four-byte checksum: entries at 1070 and 1106,
    // texts from 1142.
    ASSERT_EQ(r.size(), 1070u + 72 + texts.size());
    EXPECT_EQ(GetU32(r.data()), 4u);
    EXPECT_EQ(GetU32(r.data() + 4), 0u);
    EXPECT_EQ(GetU16(r.data() + 8), 109);
    EXPECT_EQ(GetU32(r.data() + 1066), 2u);
    EXPECT_EQ(At(r, 1070, 32), "mod00");
    EXPECT_EQ(GetU32(r.data() + 1102), 0x1000u);
    EXPECT_EQ(At(r, 1106, 32), "mod01");
    EXPECT_EQ(GetU32(r.data() + 1138), 0x1001u);
    EXPECT_EQ(std::string(r.begin() + 1142, r.end()), texts);
    // The name and the entry points are still set; the scenario index alone decides that they are
    // left out.
    setup.scenarioIndex = kScenarioStandard;
    EXPECT_EQ(BuildJoinAdmission(4, setup, {}).size(), 1070u) << "no texts without a custom scenario";
}

TEST(SessionRecords, ClientJoinedAndClientLeftAtTheirOffsets) {
    GameSetup setup;
    const std::vector<uint8_t> joined = BuildClientJoined(setup, "abcdefghijklmnopqrstuvwxyz0123456789", 7, 8, 3, 1);
    ASSERT_EQ(joined.size(), 1109u);
    EXPECT_EQ(GetU16(joined.data() + 4), 109);
    EXPECT_EQ(GetU16(joined.data() + 1062), 32767);
    EXPECT_EQ(At(joined, 1064, 32), "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(GetU32(joined.data() + 1096), 7u);
    EXPECT_EQ(GetU32(joined.data() + 1100), 8u);
    EXPECT_EQ(joined[1104], 3);
    // The single byte at 1104 puts this last word at an odd offset, and the record ends right
    // after it.
    EXPECT_EQ(GetU32(joined.data() + 1105), 1u);
    const std::vector<uint8_t> left = BuildClientLeft(setup, 6);
    ASSERT_EQ(left.size(), 1068u);
    EXPECT_EQ(GetU16(left.data() + 1062), 32767);
    EXPECT_EQ(GetU32(left.data() + 1064), 6u);
}

TEST(SessionRecords, ModInfoResponsesNeverExceedTheFrame) {
    struct Case {
        int mods;
        int missions; // -1: no campaign
        std::vector<uint32_t> counts;
    };
    // Twelve mods fill 20 + 12 * 36 = 452 bytes. The ten added below and a list of one mission (4
    // + 64) would make 530, over 512, so {12, 3} needs a second datagram without mods, while 5
    // mods leave room for the list.
    const Case cases[] = {
        {0, -1, {0}}, {13, -1, {12, 1}}, {12, -1, {12}}, {12, 3, {12, 0}}, {5, 3, {5}}, {24, 40, {12, 12, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mods) + " mods, " + std::to_string(c.missions) + " missions");
        std::vector<std::string> missions;
        for (int i = 0; i < c.missions; ++i)
            missions.push_back("campaign_mission_number_" + std::to_string(i));
        const auto datagrams = BuildModInfoResponse(77, Mods(c.mods), c.missions >= 0 ? &missions : nullptr);
        ASSERT_EQ(datagrams.size(), c.counts.size());
        for (size_t i = 0; i < datagrams.size(); ++i) {
            const std::vector<uint8_t>& d = datagrams[i];
            EXPECT_LE(d.size() + 10, 512u);
            EXPECT_EQ(GetU32(d.data()), 77u);
            EXPECT_EQ(GetU32(d.data() + 4), static_cast<uint32_t>(c.mods));
            EXPECT_EQ(GetU32(d.data() + 8), c.counts[i]);
            EXPECT_EQ(GetU32(d.data() + 12), i);
            EXPECT_EQ(GetU32(d.data() + 16), datagrams.size());
        }
        if (c.missions < 0) {
            EXPECT_EQ(datagrams.back().size(), 20u + 36 * c.counts.back());
        } else {
            const std::vector<uint8_t>& last = datagrams.back();
            const uint32_t listAt = 20 + 36 * c.counts.back();
            const uint32_t listed = GetU32(last.data() + listAt);
            // The list may be cut to what fits, as with 40 missions, but it must name at least the
            // first.
            EXPECT_LE(listed, static_cast<uint32_t>(c.missions));
            EXPECT_GT(listed, 0u);
            EXPECT_EQ(At(last, listAt + 4, 64), missions[0]);
        }
    }
    // Nothing to report still makes one datagram, a bare header that counts itself as 1.
    const auto none = BuildModInfoResponse(9, {}, nullptr);
    std::vector<uint8_t> expected(20, 0);
    PutU32(expected.data(), 9);
    PutU32(expected.data() + 16, 1);
    EXPECT_EQ(none[0], expected);
}

TEST(SessionRecords, AFullGameInfoResponseListsThePlayersAndCutsTheAddress) {
    GameSetup setup;
    auto* a = new PlayerInfo;
    a->Set("alpha", 0, 0, 0, 0, 0, 0, 1, 1);
    setup.AddPlayer(a);
    PlayerInfo* b = setup.AddAIPlayer(4);
    ASSERT_NE(b, nullptr);
    const std::string url(200, 'u');
    const std::vector<uint8_t> r = BuildFullGameInfoResponse(setup, url.c_str());
    // A 128-byte address and a four-byte count, then 34 bytes a player: firewall, computer flag
    // and 32 for the name.
    ASSERT_EQ(r.size(), 132u + 34 * 2);
    EXPECT_EQ(At(r, 0, 128), std::string(127, 'u'));
    EXPECT_EQ(GetU32(r.data() + 128), 2u);
    EXPECT_EQ(r[132], 0) << "the firewall byte is always 0";
    EXPECT_EQ(r[133], 0);
    EXPECT_EQ(At(r, 134, 32), "alpha");
    EXPECT_EQ(r[132 + 34 + 1], 1) << "the computer player";
}

} // namespace
} // namespace session_test
