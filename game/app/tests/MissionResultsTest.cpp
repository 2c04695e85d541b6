// The results block and the mission summary header as they travel: every
// field at its offset, the name bytes reserved, and a read giving back what
// was written.
#include <gtest/gtest.h>

#include <cstring>

#include "game/app/MissionRecord.h"

namespace {

// Neighbouring fields get different values, so two that changed places would be noticed. The wider
// numbers have unequal bytes, such as 0x1234, to show the byte order as well.
MissionResults SampleResults() {
    MissionResults results;
    results.rows[0].name.Assign("Leader");
    results.rows[0].awards = 0x00030001u;
    results.rows[0].firedAt = 1;
    results.rows[0].flashbangs = 2;
    results.rows[0].gas = 3;
    results.rows[0].c2 = 4;
    results.rows[0].evidence = 5;
    results.rows[0].health = 6;
    // Too long on purpose: the name has 32 bytes in the block, so 31 characters and a null are
    // kept.
    results.rows[9].name.Assign("A name much longer than thirty-one characters");
    results.teamFiredAt = 7;
    results.teamEvidence = 8;
    results.suspectsFiredAt = 0x1234;
    results.leaderScore[0] = 90;
    results.leaderScore[1] = 91;
    results.suspects = {1, 2, 3, 4};
    results.hostages = {5, 6, 7, 8};
    results.civilians = {9, 10, 11, 12};
    results.officersDown = 13;
    results.officersEvacuated = 14;
    results.success = 1;
    results.missionName.Assign("Mission");
    results.elapsedSeconds = 0xBEEF;
    results.sumFiredAt = 0x0102;
    results.sumFlashbangs = 15;
    results.sumEvidence = 16;
    results.careerScore = 77;
    results.careerStat0 = 0x0A0B;
    results.careerStats[0] = 21;
    results.careerStats[13] = 34;
    results.campaignOutcome = 2;
    return results;
}

} // namespace

TEST(MissionResults, FieldsStandAtTheirOffsets) {
    uint8_t block[kMissionResultsSize];
    // The fill makes a byte that Write skips show up as 0xCC, so the zeros expected in the gaps
    // must really be written. A row takes 44 bytes: row 9 starts at 9 * 44 = 396, its name ends
    // with the null at 427, and the team fields start at 440. The mission name's bytes from 468
    // stay zero although a name is set.
    std::memset(block, 0xCC, sizeof(block));
    SampleResults().Write(block);
    struct Case {
        size_t offset;
        uint8_t value;
    } const cases[] = {
        {0, 'L'},    {6, 0},      {32, 1},     {33, 0},     {34, 3},     {36, 1},   {41, 6},   {42, 0},     {44, 0},
        {76, 0xFF},  {79, 0xFF},  {396, 'A'},  {427, 0},    {440, 7},    {444, 8},  {445, 0},  {448, 0x34}, {449, 0x12},
        {450, 90},   {451, 91},   {452, 1},    {456, 5},    {463, 12},   {464, 13}, {465, 14}, {466, 1},    {468, 0},
        {471, 0},    {472, 0xEF}, {473, 0xBE}, {476, 0x02}, {477, 0x01}, {478, 15}, {481, 16}, {482, 77},   {484, 0x0B},
        {485, 0x0A}, {486, 21},   {499, 34},   {500, 2},    {503, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block[c.offset], c.value) << "offset " << c.offset;
}

TEST(MissionResults, ReadGivesBackAllButTheName) {
    uint8_t block[kMissionResultsSize];
    SampleResults().Write(block);
    MissionResults read;
    // The block does not carry the mission name, so Read must leave the one already there.
    read.missionName.Assign("Kept");
    read.Read(block);
    EXPECT_STREQ(read.missionName.Text(), "Kept");
    EXPECT_STREQ(read.rows[0].name.Text(), "Leader");
    EXPECT_EQ(std::strlen(read.rows[9].name.Text()), 31u);
    EXPECT_EQ(read.rows[5].awards, kNoAwards);

    uint8_t again[kMissionResultsSize];
    read.Write(again);
    // Neither block was initialised, so they match only if Write sets every byte, gaps included.
    EXPECT_EQ(std::memcmp(block, again, sizeof(block)), 0);
}

TEST(MissionSummaryHeader, SixteenBytesInOrder) {
    MissionSummaryHeader header;
    header.result = 2;
    for (uint8_t i = 0; i < 9; ++i)
        header.counters[i] = static_cast<uint8_t>(10 + i);
    header.allDown = 1;
    header.hostageKilled = 0;
    header.civilianKilled = 1;
    header.suspectKilled = 0;
    header.elapsedSeconds = 3725;
    uint8_t bytes[kMissionSummaryHeaderSize];
    header.Write(bytes);
    // The nine counters 10 to 18 follow the result. The time comes last, low byte first: 3725 is
    // 0x0E8D, stored as 0x8D, 0x0E.
    const uint8_t expected[kMissionSummaryHeaderSize] = {2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 0, 1, 0, 0x8D, 0x0E};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);
    MissionSummaryHeader read;
    read.Read(bytes);
    uint8_t again[kMissionSummaryHeaderSize];
    read.Write(again);
    // Writing the header that was read and comparing the bytes checks its fields in one go.
    EXPECT_EQ(std::memcmp(bytes, again, sizeof(bytes)), 0);
}
