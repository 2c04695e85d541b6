#pragma once
// A bullet on the server: not an entity but a path traced at once through the
// level in straight segments. It loses energy with distance and with every
// surface it passes, tells what it reaches through `Shot`, and at its end is
// broadcast to the clients in one message and told to the character AI.
#include <cstdint>

#include "engine/math/GVector.h"

class Char;
class GameEntity;
class TraceRun;
struct AmmoData;
struct TraceResult;

inline constexpr float kShotRange = 7200.0f;
inline constexpr float kShotCloseRange = 60.0f;
inline constexpr int32_t kMaxShotHitRecords = 3;
inline constexpr uint32_t kShotHitRecordSize = 8;
inline constexpr uint32_t kShotFlightTraceFlags = 0x31009A;
inline constexpr uint32_t kShotProbeTraceFlags = 0x21009A;
// The body types the shots treat apart.
inline constexpr int32_t kVskClassId = 5001;
inline constexpr int32_t kKidClassId = 5008;
inline constexpr int32_t kTacClassId = 5010;

// A character hit, as the clients get it: mCharID, whether it was close (under
// 60 units and not paintball), then the hit point less the character's mPos,
// times 10, truncated.
struct ShotHitRecord {
    uint8_t charId = 0;
    uint8_t close = 0;
    int16_t offset[3] = {0, 0, 0};

    void Pack(uint8_t* out) const;
    // False when fewer than 8 bytes remain.
    bool Unpack(const uint8_t* in, uint32_t size);
};

class ShotPath {
public:
    // Inline: a gun makes one for every round.
    ShotPath(const GVector& start, const GVector& dir, float startEnergy, uint32_t ammo, uint32_t gunIndex,
             GameEntity* const* ignore, uint16_t ignored, Char* firer, uint32_t effects)
        : position(start), origin(start), direction(dir), energy(startEnergy), initialEnergy(startEnergy),
          ammoType(ammo), gun(gunIndex), shooter(firer), effectsFlag(effects), ignoreList(ignore),
          ignoreCount(ignored) {}

    // Runs the shot to its end: the Shot calls, the broadcast, the AI notices.
    void Run();
    // The passage through the surface the bullet has reached; also how solid
    // actors (doors) let a shot through.
    void Penetrate(const TraceResult& hit);

    GVector position;
    GVector origin;
    GVector direction;
    float energy;
    float initialEnergy;
    uint32_t ammoType;
    uint32_t gun;
    Char* shooter;
    uint32_t effectsFlag;
    GameEntity* const* ignoreList;
    uint16_t ignoreCount;

    // The ammunition table's entry of the shot's type, looked up once; null
    // without one.
    const AmmoData* Ammo() const { return ammoKnown_ ? ammo_ : LookUpAmmo(); }
    // A firer that holds the entry already hands it over (it must be the type's).
    void UseAmmo(const AmmoData* entry) {
        ammo_ = entry;
        ammoKnown_ = entry != nullptr;
    }

    // What the last Run sent: its hit records.
    ShotHitRecord records[kMaxShotHitRecords];
    int32_t recordCount = 0;

    // The game's answers while Run goes (nothing the shot reaches changes
    // them), so each hit need not ask again; null outside Run.
    struct GameAnswers {
        uint32_t cheats;
        int32_t gameType;
        bool paintball;
        bool lifeSupport;
    };
    const GameAnswers* Answers() const { return answersKnown_ ? &answers_ : nullptr; }

private:
    bool StillGoing() const { return energy >= initialEnergy * 0.5f; }
    const AmmoData* LookUpAmmo() const;
    // Penetrate with the game's answers and the back probe's trace at hand
    // (a call (result, from, to) that traces as Trace with the probe's flags).
    template <class Probe>
    void PassSurface(const TraceResult& hit, bool paintball, bool thickWalls, Probe& probe);
    mutable const AmmoData* ammo_ = nullptr;
    mutable bool ammoKnown_ = false;
    GameAnswers answers_{};
    bool answersKnown_ = false;
};

// The damage of a bullet reaching the character: its health and skill, the
// command "killed" or "downed", the shooter's health in a last-man-standing
// game, and the shot's energy: 0 when the bullet stops in the body, kept when
// it passes through.
void ApplyHitDamage(ShotPath& shot, const TraceResult& hit, Char& victim);

// The body location of a skin hit's 24-bit location code: index 12 to 32,
// its name ("" for a code the table lacks) and whether it is vital.
struct HitLocation {
    int32_t index;
    const char* name;
    bool vital;
};
HitLocation FindHitLocation(uint32_t code);
