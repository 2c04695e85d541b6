// The officer's radio and spoken lines: the team and mode words that pick the
// recording, the shout the AI hears, and the speech timer held until the line
// has ended.
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"

namespace {

// The pause after every line.
constexpr float kAfterLine = 0.3f;

// The switch settles the teams it names, whatever the channel. For any other team value channel 2
// gives ELEMENT; on other channels roles 1, 2, 6 and 7 speak as red and the rest, 0 and 5
// included, as blue.
const char* TeamWord(uint8_t team, int32_t channel, int32_t role) {
    switch (team) {
    case kNoTeam:
        return "PLAYER";
    case kTeamRed:
    case kTeamOrange:
        return "RED_TEAM";
    case kTeamBlue:
    case kTeamGreen:
        return "BLUE_TEAM";
    default:
        break;
    }
    if (channel == 2) return "ELEMENT";
    return role == 1 || role == 2 || role == 6 || role == 7 ? "RED_TEAM" : "BLUE_TEAM";
}

} // namespace

// Of the four numbers only a2 counts, as the noise flag. The mode is left null, so the full
// overload derives it.
bool AIOfficer::Say(const char* key, float now, int32_t a2, int32_t, int32_t, int32_t) {
    return Say(now, key, a2 != 0 ? 1 : 0, nullptr, nullptr, 2);
}

bool AIOfficer::Say(float now, const char* key, uint8_t noise, const char* mode, AICharacter* target, int32_t channel) {
    if (!character || character->mIsClientControlled.value || !speechTimer.IsOver(now)) return false;
    const int32_t role = character->mCurCharRole.value;
    const char* teamWord = TeamWord(team, channel, role);
    if (!mode) {
        const AI_Entity* manager = TheAIManager();
        const bool dynamic = manager && manager->sideDynamic[role >= 5 ? 1 : 0];
        mode = IsTeamGameType() && !dynamic ? "STEALTH" : "DYNAMIC";
    }
    if (noise) PropagateNoise(gAITuning.YellAtSuspect, now);
    if (channel == 2 && role >= 5) channel = 7;
    // At time zero or below the call still succeeds and any noise has gone out, but no recording
    // plays and the timer stays as it was.
    if (!(now > 0.0f)) return true;
    const float end =
        PlayDialog(teamWord, key ? key : "", mode, character->mCharID.value, target ? target->character : nullptr, 0,
                   static_cast<uint8_t>(channel), character->mAIFriendly.value == 1 ? 1 : 0);
    // A line ending at 12.0 blocks further lines until 12.3.
    speechTimer.SetUntil(end + kAfterLine);
    speechTimer.lineCounter = noise ? static_cast<uint16_t>(gAITuning.YellAtSuspect) : 0;
    return true;
}
