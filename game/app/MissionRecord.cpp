/*
 * Scores a leader's conduct from pairs of good and bad counters, answers questions about a
 * mission's characters and packed event words, and converts the results block and summary header
 * to and from fixed byte layouts. Scoring reseeds the counters through Init as long as no mission
 * has been counted, so the order of counting and scoring matters. Write and Read of the results
 * block share one set of offsets, and a change to either has to be made in both, or host and
 * clients disagree on the bytes.
 */
#include "game/app/MissionRecord.h"

#include <cstring>

#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/RecordBytes.h"
#include "game/data/ConfigLookup.h"
#include "game/data/MODataTable.h"

using namespace recordbytes;

// Clears every counter first, mission counts and respect bonus included, so conduct gathered
// before the call is gone. Only the four good counts then get a starting value.
void LeadershipTotals::Init() {
    std::memset(value, 0, sizeof(value));
    value[kSurvivalGood] = GetConfigInt("Leadership_Init_Surv", 0);
    value[kForceGood] = GetConfigInt("Leadership_Init_Force", 0);
    value[kRespectGood] = GetConfigInt("Leadership_Init_Respect", 0);
    value[kRescueGood] = GetConfigInt("Leadership_Init_Rescue", 0);
}

namespace {

// Share of good in the total: 3 good and 1 bad give 0.75. With no good counts the answer is 0 even
// when there are no bad ones, so an untouched pair earns nothing. The sum is taken in 64 bits so
// that two large counts cannot overflow it.
float Ratio(int32_t good, int32_t bad) {
    if (good == 0) return 0.0f;
    const int64_t sum = static_cast<int64_t>(good) + bad;
    if (sum == 0) return 0.0f;
    return static_cast<float>(good) / static_cast<float>(sum);
}

} // namespace

int32_t LeadershipTotals::ComputeScore() {
    // Until a mission is counted, the totals fall back to the starting counts. The succeeded or
    // failed counter must therefore be raised before this call if the conduct counted so far is to
    // be scored.
    if (value[kMissionsSucceeded] + value[kMissionsFailed] == 0) Init();
    const float survival = Ratio(value[kSurvivalGood], value[kSurvivalBad]);
    const float force = Ratio(value[kForceGood], value[kForceBad]);
    // Summed in double, so that a bonus of 20 points is 0.2 and not just below it.
    float respect = static_cast<float>(static_cast<double>(Ratio(value[kRespectGood], value[kRespectBad])) * 0.5 +
                                       static_cast<double>(value[kRespectBonus]) * 0.01);
    // The ratio supplies at most half of respect and the bonus can push it past full: a ratio of 1
    // with 60 bonus points gives 0.5 + 0.6, cut to 1.
    if (respect >= 1.0f) respect = 1.0f;
    const float rescue = Ratio(value[kRescueGood], value[kRescueBad]);
    const float mission = Ratio(value[kMissionsSucceeded], value[kMissionsFailed]);
    // The order must follow the indexes from kPercentFirst on, because the loop stores by
    // position.
    const float ratios[5] = {survival, force, respect, rescue, mission};
    // Fractions are cut, not rounded: 2 good and 1 bad are stored as 66.
    for (int32_t i = 0; i < 5; ++i)
        value[kPercentFirst + i] = static_cast<int32_t>(static_cast<double>(ratios[i]) * 100.0);

    // Weights are set in percent, so 40 becomes 0.4, and a survival ratio of 0.75 then adds 0.3 to
    // the score.
    const float survWeight = GetConfigFloat("Leadership_Surv_Weight", 0.0f) * 0.01f;
    const float forceWeight = GetConfigFloat("Leadership_Force_Weight", 0.0f) * 0.01f;
    const float respectWeight = GetConfigFloat("Leadership_Respect_Weight", 0.0f) * 0.01f;
    const float rescueWeight = GetConfigFloat("Leadership_Rescue_Weight", 0.0f) * 0.01f;
    const double missionWeight = static_cast<double>(GetConfigFloat("Leadership_Mission_Weight", 0.0f)) * 0.01;
    double score = static_cast<double>(survival * survWeight) + static_cast<double>(force * forceWeight) +
                   static_cast<double>(respect * respectWeight) + static_cast<double>(rescue * rescueWeight) +
                   static_cast<double>(mission) * missionWeight;
    // Nothing makes the weights add up to 100, so the sum is held between 0 and 1 to keep the
    // score within 0 to 100.
    if (score > 1.0) score = 1.0;
    if (score < 0.0) score = 0.0;
    value[kScore] = static_cast<int32_t>(score * 100.0);
    return value[kScore];
}

MissionRecord::MissionRecord() = default;
MissionRecord::~MissionRecord() = default;

// The record keeps ownership of the result. Characters are held by unique_ptr, so the pointer
// survives growth of the vector but not removal of its entry.
MissionCharacter* MissionRecord::FindCharacter(const char* wanted) const {
    if (!wanted) return nullptr;
    for (const auto& character : characters) {
        if (StrEqualNoCase(character->name.Text(), wanted)) return character.get();
    }
    return nullptr;
}

MissionCharacter* MissionRecord::FindCharacterByIndex(uint32_t index) const {
    for (const auto& character : characters) {
        if (character->index == index) return character.get();
    }
    return nullptr;
}

int32_t MissionRecord::CountEvents(uint32_t type, int32_t target) const {
    int32_t count = 0;
    for (const uint32_t word : events) {
        if (GameEventType(word) != type) continue;
        // A negative target skips this test and counts every event of the type. The word holds the
        // target in one byte, so a target above 255 matches nothing.
        if (target >= 0 && GameEventTarget(word) != static_cast<uint32_t>(target)) continue;
        ++count;
    }
    return count;
}

int32_t MissionRecord::CountUnjustifiedForce(int32_t number) const {
    // Officer numbers 68 to 77 stand for character indexes 0 to 9, so 73 looks for events whose
    // actor is 5. Other numbers have no such index and count 0.
    if (number < 68 || number > 77) return 0;
    const uint32_t index = static_cast<uint32_t>(number - 68);
    const bool leader = number == 68 || number == 73;
    int32_t count = 0;
    for (const uint32_t word : events) {
        if (GameEventActor(word) != index) continue;
        // A word adds at most one. With target 7, a DownedNonThreat event by actor 5 counts for
        // leader 73, but the same event by actor 2 does not count for officer 70.
        const uint32_t type = GameEventType(word);
        if (type == kEventKilledNonThreat)
            ++count;
        else if (leader && type == kEventDownedNonThreat && GameEventTarget(word) <= 9)
            ++count;
    }
    return count;
}

namespace {

// Ten rows of 44 bytes fill 0 to 439, so the fixed part starts at 440. The gaps are padding: the
// five team bytes end at 444 and the next field starts at 448.
constexpr size_t kTeamAt = 440;
constexpr size_t kSuspectsFiredAt = 448;
constexpr size_t kLeaderScoresAt = 450;
constexpr size_t kCountsAt = 452;
constexpr size_t kOfficersAt = 464;
constexpr size_t kElapsedAt = 472;
constexpr size_t kSumsAt = 476;
constexpr size_t kCareerScoreAt = 482;
constexpr size_t kCareerStatsAt = 484;
constexpr size_t kOutcomeAt = 500;

void PutCounts(uint8_t* p, const ResultCounts& counts) {
    p[0] = counts.secured;
    p[1] = counts.evacuated;
    p[2] = counts.shot;
    p[3] = counts.killed;
}

void GetCounts(const uint8_t* p, ResultCounts& counts) {
    counts.secured = p[0];
    counts.evacuated = p[1];
    counts.shot = p[2];
    counts.killed = p[3];
}

} // namespace

void MissionResults::Write(uint8_t (&out)[kMissionResultsSize]) const {
    // Clearing comes first because the fields below do not cover the whole block: each row leaves
    // its bytes 42 and 43 unwritten, and there are gaps between the groups.
    std::memset(out, 0, sizeof(out));
    for (int32_t i = 0; i < kResultRows; ++i) {
        uint8_t* p = out + kResultRowSize * static_cast<size_t>(i);
        const MissionResultRow& row = rows[i];
        PutText(p, kResultNameSize, row.name.Text());
        Put32(p + 32, row.awards);
        p[36] = row.firedAt;
        p[37] = row.flashbangs;
        p[38] = row.gas;
        p[39] = row.c2;
        p[40] = row.evidence;
        p[41] = row.health;
    }
    out[kTeamAt] = teamFiredAt;
    out[kTeamAt + 1] = teamFlashbangs;
    out[kTeamAt + 2] = teamGas;
    out[kTeamAt + 3] = teamC2;
    out[kTeamAt + 4] = teamEvidence;
    Put16(out + kSuspectsFiredAt, suspectsFiredAt);
    out[kLeaderScoresAt] = leaderScore[0];
    out[kLeaderScoresAt + 1] = leaderScore[1];
    PutCounts(out + kCountsAt, suspects);
    PutCounts(out + kCountsAt + 4, hostages);
    PutCounts(out + kCountsAt + 8, civilians);
    out[kOfficersAt] = officersDown;
    out[kOfficersAt + 1] = officersEvacuated;
    out[kOfficersAt + 2] = success;
    Put16(out + kElapsedAt, elapsedSeconds);
    Put16(out + kSumsAt, sumFiredAt);
    out[kSumsAt + 2] = sumFlashbangs;
    out[kSumsAt + 3] = sumGas;
    out[kSumsAt + 4] = sumC2;
    out[kSumsAt + 5] = sumEvidence;
    out[kCareerScoreAt] = careerScore;
    Put16(out + kCareerStatsAt, careerStat0);
    // These 14 bytes run from 486 to 499, right up to the outcome byte at 500; a longer array
    // would run into it.
    std::memcpy(out + kCareerStatsAt + 2, careerStats, sizeof(careerStats));
    out[kOutcomeAt] = campaignOutcome;
}

void MissionResults::Read(const uint8_t (&in)[kMissionResultsSize]) {
    for (int32_t i = 0; i < kResultRows; ++i) {
        const uint8_t* p = in + kResultRowSize * static_cast<size_t>(i);
        MissionResultRow& row = rows[i];
        // The text is a view into the block and need not end in a zero. The buffer is one byte
        // longer than the field and starts zeroed, so Assign gets a terminated string even if all
        // 32 bytes are used.
        const std::string_view text = GetText(p, kResultNameSize);
        char name[kResultNameSize + 1] = {};
        std::memcpy(name, text.data(), text.size());
        row.name.Assign(name);
        row.awards = Get32(p + 32);
        row.firedAt = p[36];
        row.flashbangs = p[37];
        row.gas = p[38];
        row.c2 = p[39];
        row.evidence = p[40];
        row.health = p[41];
    }
    teamFiredAt = in[kTeamAt];
    teamFlashbangs = in[kTeamAt + 1];
    teamGas = in[kTeamAt + 2];
    teamC2 = in[kTeamAt + 3];
    teamEvidence = in[kTeamAt + 4];
    suspectsFiredAt = Get16(in + kSuspectsFiredAt);
    leaderScore[0] = in[kLeaderScoresAt];
    leaderScore[1] = in[kLeaderScoresAt + 1];
    GetCounts(in + kCountsAt, suspects);
    GetCounts(in + kCountsAt + 4, hostages);
    GetCounts(in + kCountsAt + 8, civilians);
    officersDown = in[kOfficersAt];
    officersEvacuated = in[kOfficersAt + 1];
    success = in[kOfficersAt + 2];
    elapsedSeconds = Get16(in + kElapsedAt);
    sumFiredAt = Get16(in + kSumsAt);
    sumFlashbangs = in[kSumsAt + 2];
    sumGas = in[kSumsAt + 3];
    sumC2 = in[kSumsAt + 4];
    sumEvidence = in[kSumsAt + 5];
    careerScore = in[kCareerScoreAt];
    careerStat0 = Get16(in + kCareerStatsAt);
    std::memcpy(careerStats, in + kCareerStatsAt + 2, sizeof(careerStats));
    campaignOutcome = in[kOutcomeAt];
}

// One result byte, nine counters, four flags and a 16-bit time make exactly 16 bytes, so no
// clearing is needed beforehand.
void MissionSummaryHeader::Write(uint8_t (&out)[kMissionSummaryHeaderSize]) const {
    out[0] = result;
    std::memcpy(out + 1, counters, sizeof(counters));
    out[10] = allDown;
    out[11] = hostageKilled;
    out[12] = civilianKilled;
    out[13] = suspectKilled;
    Put16(out + 14, elapsedSeconds);
}

void MissionSummaryHeader::Read(const uint8_t (&in)[kMissionSummaryHeaderSize]) {
    result = in[0];
    std::memcpy(counters, in + 1, sizeof(counters));
    allDown = in[10];
    hostageKilled = in[11];
    civilianKilled = in[12];
    suspectKilled = in[13];
    elapsedSeconds = Get16(in + 14);
}

// The mission name comes from the caller because a block read from the wire does not carry it.
void MissionResults::NoteInDebugLog(const char* mission) const {
    DebugPrint("Results of '%s': success %d; suspects secured %d evacuated %d shot %d killed %d; hostages secured %d "
               "evacuated %d shot %d killed %d; civilians secured %d evacuated %d shot %d killed %d; officers down %d "
               "evacuated %d",
               mission, success, suspects.secured, suspects.evacuated, suspects.shot, suspects.killed, hostages.secured,
               hostages.evacuated, hostages.shot, hostages.killed, civilians.secured, civilians.evacuated,
               civilians.shot, civilians.killed, officersDown, officersEvacuated);
}
