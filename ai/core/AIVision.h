#pragma once
// A brain's perception tables: for every other character of the mission,
// whether it is known (seen within SeenDelay) and whether it was in view at
// the latest update, with the time it was last seen. The manager's sight pass
// refreshes one looker and one kind at a time; behaviours ask counts,
// membership and the most pressing known character. The record also keeps the
// looker's point of interest and the time anybody last saw its owner.
#include <cstdint>

#include "ai/nav/GridPoint.h"

class AICharacter;

// Character kinds 1 hostage or civilian, 2 suspect, 3 officer.
inline constexpr int kVisionKinds = 3;
inline constexpr float kNeverSeen = -9999.9f;

struct AIVisionEntry {
    AICharacter* brain = nullptr;
    float time = kNeverSeen;
};

class AIVision {
public:
    AIVision() = default;
    ~AIVision();
    AIVision(const AIVision&) = delete;
    AIVision& operator=(const AIVision&) = delete;

    // One table per kind, sized by the counts at this moment; a kind without
    // characters gets none. Characters added later are never tracked.
    void Allocate(int civilians, int suspects, int officers);
    void Free();

    // False for a kind outside 1..3 or an empty entry; with now, only an entry
    // seen at the latest update.
    bool CanSee(const AICharacter* target, bool now) const;
    // The known count, or with now the in-view count; 0 for another kind.
    int32_t CountSeen(int kind, bool now) const;
    // The most pressing known character of the kind for the searcher (the
    // owner of this record) at p: free before complying, secured, downed and
    // dead, then the nearest with the searcher's penalties.
    AICharacter* FindNearest(const AICharacter& searcher, const GridPoint& p, int kind) const;
    // An event revealed the target: its entry is written directly.
    void Note(AICharacter* target, float time);
    // Sets `reported` on every character held in the kind's table.
    void MarkReported(int kind);
    // The point of interest: the nearest visible trigger that officers watch,
    // while the looker (the owner) knows no suspect and no civilian.
    void FindTrigger(AICharacter& looker);

    // The kind's table and its size (null and 0 without one).
    AIVisionEntry* Table(int kind) const;
    int32_t TableSize(int kind) const;

    AIVisionEntry* tables[kVisionKinds] = {};
    GridPoint pointOfInterest;
    uint8_t newSighting[kVisionKinds] = {};
    uint8_t knownCount[kVisionKinds] = {};
    uint8_t inViewCount[kVisionKinds] = {};
    // A property of the owner: the time any looker last had a clear line to it.
    float lastSeenByAnyone = -1000.0f;
    float updateTime = 0.0f;

private:
    int32_t sizes_[kVisionKinds] = {};
};

// The game's rules that sight depends on: the game type and the cheat that
// hides players. They hold for a whole pass, so one read serves every looker.
struct SightGame {
    bool deathmatch = false;
    bool teamGame = false;
    bool coop = false;
    bool hideClients = false;
    static SightGame Current();
};

// Refreshes the looker's table of one kind at time t.
void UpdateSight(AIVision& vision, AICharacter& looker, int kind, float t);
void UpdateSight(AIVision& vision, AICharacter& looker, int kind, float t, const SightGame& game);
