/*
 * Turns the whole numbers of the config into the one global set of AI tuning values. A load asks a
 * lookup for each key in turn, passes the integer or its default through a small converter for the
 * unit of the field, and writes the result straight into the global. Since a load assigns every
 * field, nothing of an earlier load survives it, while a reset needs no config at all. The
 * defaults given here are in config units, so they must be converted before they are compared with
 * the start values.
 */
#include "ai/nav/AITuning.h"

#include <cmath>

#include "game/data/ConfigLookup.h"

// Start values and loaded values can differ even when a key is absent: MinThreatRange is 36 before
// a load and 81 * 2 / 3 = 54 after one that falls back to the default.
AITuningValues gAITuning;

namespace {

// Holds only a reference to the lookup, so it must not outlive the function object it was built
// on.
struct Reader {
    const ConfigIntLookup& get;
    int32_t Int(const char* key, int32_t def) { return get(key, def); }
    // Milliseconds to seconds: 300 gives 0.3.
    float Ms(const char* key, int32_t def) { return static_cast<float>(Int(key, def) * 0.001); }
    float Sec(const char* key, int32_t def) { return static_cast<float>(Int(key, def)); }
    // World units to grid units, 1.5 to 1, cut toward zero: 250 gives 166. Working in double keeps
    // a large value from overflowing when it is doubled.
    int32_t World(const char* key, int32_t def) {
        return static_cast<int32_t>(std::trunc(double(Int(key, def)) * 2.0 / 3.0));
    }
    // Config values are in tenths, so 69 gives 6.9.
    double Tenth(const char* key, int32_t def) { return Int(key, def) * 0.1; }
    float Milli(const char* key, int32_t def) { return static_cast<float>(Int(key, def) / 1000.0); }
    // Keeps the low 16 bits without a range check: 40000 would arrive as -25536.
    int16_t Raw16(const char* key, int32_t def) { return static_cast<int16_t>(Int(key, def)); }
    // Clamps to 2 to 7, so a 1 gives 2 and a 9 gives 7.
    int16_t Radius(const char* key, int32_t def) {
        int32_t v = Int(key, def);
        return static_cast<int16_t>(v < 2 ? 2 : v > 7 ? 7 : v);
    }
};

} // namespace

void ResetAITuning() { gAITuning = AITuningValues{}; }

void LoadAITuning(const ConfigIntLookup& lookup) {
    // Calling an empty std::function throws, so a missing lookup is replaced before the reader is
    // built on it.
    ConfigIntLookup get = lookup ? lookup : ConfigIntLookup([](const char* key, int32_t def) {
        return GetConfigInt(key, def);
    });
    Reader r{get};
    AITuningValues& t = gAITuning;
    t.MaxPathDepth = r.Raw16("MaxPathDepth", 20);
    t.MaxPathIterations = r.Raw16("MaxPathIterations", 2);
    t.VeryRareSpeach = r.Sec("VeryRareSpeach", 3840);
    t.RareSpeach = r.Sec("RareSpeach", 960);
    t.AverageSpeach = r.Sec("AverageSpeach", 360);
    t.OftenSpeach = r.Sec("OftenSpeach", 120);
    t.VeryOftenSpeach = r.Sec("VeryOftenSpeach", 30);
    t.CanEscapeNow = r.Sec("CanEscapeNow", 600);
    t.DelayedTime = r.Ms("DelayedTime", 300);
    t.DynamicEventBuffer = r.Ms("DynamicEventBuffer", 1000);
    t.GasDelay = r.Ms("GasDelay", 2000);
    t.FlashbangDelay = r.Ms("FlashbangDelay", 500);
    t.StressDelay = r.Ms("StressDelay", 4000);
    t.NotSeenDelay = r.Ms("NotSeenDelay", 10000);
    t.SeenDelay = r.Ms("SeenDelay", 2000);
    t.WarnDelay = r.Ms("WarnDelay", 6000);
    t.StateChangeDelay = r.Ms("StateChangeDelay", 10000);
    t.RestraintWait = r.Ms("RestraintWait", 10000);
    t.WaitForEvac = r.Ms("WaitForEvac", 20000);
    t.WarningDropDelay = r.Ms("WarningDropDelay", 15000);
    t.MinThreatRange = r.World("MinThreatRange", 81);
    t.CharacterProximity = r.World("CharacterProximity", 54);
    t.CharacterClearance = r.World("CharacterClearance", 36);
    t.CoverDistance = r.World("CoverDistance", 1200);
    t.ClearingDistance = r.World("ClearingDistance", 270);
    t.MaxFollowRange = r.World("MaxFollowRange", 324);
    t.MaxViewRange = r.World("MaxViewRange", 1000);
    t.ThrowDistance = r.World("ThrowDistance", 300);
    t.CheckNodeRange = r.World("CheckNodeRange", 150);
    t.MaxWaypointUseRange = r.World("MaxWaypointUseRange", 300);
    t.LeanDistance = r.World("LeanDistance", 81);
    t.FiringBlindRange = r.World("FiringBlindRange", 240);
    t.PositionRatingCheckDistance = r.World("PositionRatingCheckDistance", 54);
    t.BangRoomThrow = r.World("BangRoomThrow", 40);
    t.MinMoveDistance = r.World("MinMoveDistance", 8);
    t.MaxReachDistance = r.World("MaxReachDistance", 23);
    t.SuspectReactionRange_Short = r.World("SuspectReactionRange_Short", 250);
    t.SuspectReactionRange_Med = r.World("SuspectReactionRange_Med", 750);
    t.FloorToCrouch = r.World("FloorToCrouch", 52);
    t.FloorToHead = r.World("FloorToHead", 57);
    t.FloorToChest = r.World("FloorToChest", 52);
    t.Threat = r.Tenth("Threat", 30);
    t.ThreatOpenDoor = r.Tenth("ThreatOpenDoor", 70);
    t.ThreatNode = r.Tenth("ThreatNode", 69);
    t.NonThreat = r.Tenth("NonThreat", 20);
    t.StealthOpenDoor = r.Raw16("StealthOpenDoor", 5);
    t.NormalOpenDoor = r.Raw16("NormalOpenDoor", 10);
    t.DynamicOpenDoor = r.Raw16("DynamicOpenDoor", 25);
    t.BlowOpenDoor = r.Raw16("BlowOpenDoor", 200);
    t.ShootOpenDoor = r.Raw16("ShootOpenDoor", 120);
    t.Flashbang = r.Raw16("Flashbang", 150);
    t.Gas = r.Raw16("Gas", 30);
    t.YellAtSuspect = r.Raw16("YellAtSuspect", 45);
    t.Speak = r.Raw16("Speak", 15);
    t.Walk = r.Raw16("Walk", 3);
    t.Run = r.Raw16("Run", 10);
    t.UnitsPerSoundDecay = r.World("UnitsPerSoundDecay", 75);
    t.DecayPerSecond = r.Raw16("DecayPerSecond", 5);
    t.RememberSound = r.Raw16("RememberSound", -100);
    t.Accuracy = r.Milli("Accuracy", 50);
    t.BlindAccuracy = r.Milli("BlindAccuracy", 200);
    t.MinReloadExperience = r.Raw16("MinReloadExperience", 60);
    t.WarningStrength = r.Int("WarningStrength", 10);
    t.OfficerPresenceStrength = r.Int("OfficerPresenceStrength", 20);
    t.PreviousActionInfluence = r.Int("PreviousActionInfluence", 200);
    t.CoverRadius = r.Radius("CoverRadius", 3);
    t.ViewRadius = r.Radius("ViewRadius", 4);
    t.ClearRadius = r.Radius("ClearRadius", 5);
}
