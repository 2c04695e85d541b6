// The AI manager's text commands for debugging and testing: where the viewer
// stands on the grid, checks and dumps of the navigation data, the AI off and
// on, an alarm at a trigger and a suspect sent to set one off. None reports an
// error: a wrong count or an unknown name ends the command without effect.
#include <algorithm>
#include <cstdlib>

#include "ai/core/AI_Entity.h"
#include "ai/nav/AIDebugLog.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "game/characters/Char.h"
#include "game/entity/EntityHandle.h"

namespace {

constexpr int32_t kAlarmStrength = 500;
constexpr int16_t kAlarmNoiseKind = 3;
// The starting bound for BombTime's search: a free suspect must be nearer than this squared
// distance to be picked at all.
constexpr int64_t kFarAway = 256447233;
constexpr int kCellNameChars = 40;

using Words = const char* const*;
using Handler = void (*)(AI_Entity& ai, Words words, int count);

// The eye of the current view, null without a camera.
const GVector* ViewerEye() {
    const GEngine* engine = gEngineGlobals->game;
    return engine ? engine->GetCameraEye() : nullptr;
}

// The cursor is new for each call, so no earlier search affects this one. The result can be null,
// and ShowShots tests it before use.
AICharacter* BrainNamed(AI_Entity& ai, const char* name) {
    EntityHandle cursor;
    return ai.FindAICharacter(cursor.NextActorOfClassNamed("Char", name));
}

GameEntity* TriggerNamed(const char* name) {
    EntityHandle cursor;
    return cursor.NextEntityOfClassNamed("Trigger", name);
}

GridPoint GridOf(const GVector& w) {
    GridPoint g;
    WorldToGrid(w, g);
    return g;
}

// A decimal strength kept within a 16-bit word; a word that is no number gives 0.
int16_t ReadStrength(const char* text) {
    // strtoll stops at the first character it can't use, so "12abc" reads as 12, while "abc"
    // leaves end at text. A number too long for long long comes back as that type's limit.
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    // Clamping before the cast keeps large values from wrapping: 40000 becomes 32767, not a
    // negative strength.
    return static_cast<int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

// With a camera the line is printed even when no cell is found; index -1 and the name "None" then
// stand for the missing cell.
void ShowPos(AI_Entity&, Words, int) {
    const GVector* eye = ViewerEye();
    if (!eye) return;
    const GVector v = *eye;
    const GridPoint g = GridOf(v);
    int index = -1;
    char name[kCellNameChars + 1] = "None";
    if (gCubeCellMap && IsGridPointSet(g)) {
        GVector at;
        // The lookup uses the world position of the grid point, not the eye itself, so the cell
        // printed belongs to the grid location shown beside it.
        GridToWorld(g, at);
        const uint16_t cell = gCubeCellMap->FindCellForPoint(at.x, at.y, at.z);
        if (cell != kNoCell) {
            index = cell;
            SafeStrCopy(name, gCubeCellMap->GetCubeCell(cell).PrimaryName(), sizeof name);
        }
    }
    // Location is the grid point and Point is the eye in world units, cut towards zero: -3.7
    // prints as -3.
    DebugPrint("Index %d, Cell %s, Location x=%d, y=%d, z=%d, Point x=%d y=%d, z=%d", index, name,
               static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z), static_cast<int>(v.x),
               static_cast<int>(v.y), static_cast<int>(v.z));
}

void CheckNodes(AI_Entity&, Words, int) {
    if (gCubeCellMap) ValidateWaypointNodes(true);
}

// Picks one suspect for the named trigger. A suspect already bound to this trigger comes first;
// otherwise the nearest one without a bomb target is taken, and one busy with another trigger is
// passed over.
void BombTime(AI_Entity& ai, Words words, int count) {
    if (count != 1) return;
    GameEntity* trigger = TriggerNamed(words[0]);
    if (!trigger) return;
    GridPoint t = GridOf(trigger->GetPos());
    int64_t best = kFarAway;
    AISuspect* chosen = nullptr;
    for (int i = 0; i < ai.suspectCount; ++i) {
        AISuspect& s = ai.suspects[i];
        if (!s.IsPresent() || s.Condition() != kCharStanding || s.character->mAIFriendly.value == 1) continue;
        // The distance is written into t.distSq, which is why t isn't const and is read again for
        // each suspect.
        UpdateDistanceSq(t, s.position);
        const int64_t d = t.distSq;
        GameEntity* working = s.bombTarget.magic != 0 ? s.bombTarget.GetServerEntity() : nullptr;
        if (working == trigger) {
            chosen = &s;
            // With best at 0 no squared distance can be smaller, so a free suspect later in the
            // list can't take the place of this one.
            best = 0;
        } else if (d < Squared64(TruncatedRoot64(best)) && !working) {
            chosen = &s;
            best = d;
        }
    }
    if (chosen) chosen->RunBomb(ai.now, trigger);
}

void Stats(AI_Entity& ai, Words words, int count) {
    // The statistics of one character are empty: only the lookup is done.
    if (count == 1)
        BrainNamed(ai, words[0]);
    else
        ai.statistics = ai.statistics ? 0 : 1;
}

void Stop(AI_Entity& ai, Words, int) {
    ai.enabled = 0;
}

void Start(AI_Entity& ai, Words, int) {
    ai.enabled = 1;
}

void Alarm(AI_Entity& ai, Words words, int count) {
    if (count != 1 && count != 2) return;
    // "alarm name" uses 500, "alarm name 200" uses 200, and a second word that is no number gives
    // strength 0, with which the noise is still sent.
    const int16_t strength = count == 2 ? ReadStrength(words[1]) : static_cast<int16_t>(kAlarmStrength);
    GameEntity* trigger = TriggerNamed(words[0]);
    if (!trigger) return;
    ai.PropagateNoise(GridOf(trigger->GetPos()), nullptr, kAlarmNoiseKind, strength, 0, 0);
}

// The map is tested before the log is opened, so the command leaves the log alone when there is
// nothing to dump.
void PrintCellMap(AI_Entity&, Words, int) {
    if (!gCubeCellMap) return;
    AIDebugLog::Open();
    gCubeCellMap->DumpAll(0);
    gCubeCellMap->DumpAll(1);
    AIDebugLog::Close();
}

// The help has always named only these eight of the twelve commands.
void Help(AI_Entity&, Words, int) {
    DebugPrint("Valid AI Commands are:  showpos, checknodes, stats, stop, start, paths, checkpaths, and printccm.");
}

void Paths(AI_Entity&, Words, int) {
    const GVector* eye = ViewerEye();
    if (gCubeCellMap && eye) gCubeCellMap->ShowNodePaths(GridOf(*eye));
}

void CheckPaths(AI_Entity&, Words, int) {
    if (gCubeCellMap) ValidateCubePaths(*gCubeCellMap);
}

// Any word count but one turns the display on. One name turns the manager's flag off, whether or
// not the name is found, and also clears the lines of that character.
void ShowShots(AI_Entity& ai, Words words, int count) {
    if (count != 1) {
        ai.showShots = 1;
        return;
    }
    ai.showShots = 0;
    if (AICharacter* brain = BrainNamed(ai, words[0])) brain->ShowAimLines(0);
}

struct Command {
    const char* name;
    Handler handler;
};

// HandleCommand walks this table in order and takes the first match, so a new command needs only a
// handler and a unique name here.
constexpr Command kCommands[] = {
    {"showpos", ShowPos}, {"checknodes", CheckNodes}, {"bombtime", BombTime},  {"stats", Stats},
    {"stop", Stop},       {"start", Start},           {"alarm", Alarm},        {"printccm", PrintCellMap},
    {"help", Help},       {"paths", Paths},           {"checkpaths", CheckPaths}, {"showshots", ShowShots},
};

} // namespace

// A match returns 1 even if the handler found nothing to do. An empty list, a null first word or
// an unknown command goes to GameEntity, the only place where reply is used.
int AI_Entity::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && words[0])
        for (const Command& c : kCommands)
            if (StrEqualNoCase(words[0], c.name)) {
                // Handlers see only the words after the command name, so words[0] is their first
                // argument and count may be 0.
                c.handler(*this, words + 1, count - 1);
                return 1;
            }
    return GameEntity::HandleCommand(words, count, reply);
}
