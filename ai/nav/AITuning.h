#pragma once
// The AI's global tuning values from "config.dat": start values until the
// first load, then each key's value (or default) in its unit. Distances are
// grid units, delays seconds.
#include <cstdint>
#include <functional>

struct AITuningValues {
    int16_t MaxPathDepth = 20, MaxPathIterations = 2;
    float VeryRareSpeach = 3840, RareSpeach = 960, AverageSpeach = 360, OftenSpeach = 120, VeryOftenSpeach = 30;
    float CanEscapeNow = 600;
    float DelayedTime = 0.3f, DynamicEventBuffer = 1.0f, GasDelay = 2.0f, FlashbangDelay = 0.5f, StressDelay = 4.0f;
    float NotSeenDelay = 10.0f, SeenDelay = 5.0f, WarnDelay = 6.0f, StateChangeDelay = 10.0f, RestraintWait = 10.0f;
    float WaitForEvac = 20.0f, WarningDropDelay = 15.0f;
    int32_t MinThreatRange = 36, CharacterProximity = 24, CharacterClearance = 16, CoverDistance = 480;
    int32_t ClearingDistance = 120, MaxFollowRange = 144, MaxViewRange = 650, ThrowDistance = 200;
    int32_t CheckNodeRange = 100, MaxWaypointUseRange = 200, LeanDistance = 36, FiringBlindRange = 160;
    int32_t PositionRatingCheckDistance = 36, BangRoomThrow = 27, MinMoveDistance = 5, MaxReachDistance = 18;
    int32_t SuspectReactionRange_Short = 185, SuspectReactionRange_Med = 600;
    int32_t FloorToCrouch = 34, FloorToHead = 38, FloorToChest = 34;
    double Threat = 3.0, ThreatOpenDoor = 7.0, ThreatNode = 6.9, NonThreat = 2.0;
    int16_t StealthOpenDoor = 5, NormalOpenDoor = 10, DynamicOpenDoor = 25, BlowOpenDoor = 200, ShootOpenDoor = 120;
    int16_t Flashbang = 150, Gas = 30, YellAtSuspect = 45, Speak = 15, Walk = 3, Run = 10;
    int32_t UnitsPerSoundDecay = 50;
    int16_t DecayPerSecond = 5, RememberSound = -100;
    float Accuracy = 0.05f, BlindAccuracy = 0.2f;
    int16_t MinReloadExperience = 60;
    int32_t WarningStrength = 10, OfficerPresenceStrength = 20, PreviousActionInfluence = 200;
    int16_t CoverRadius = 3, ViewRadius = 4, ClearRadius = 5;
};

extern AITuningValues gAITuning;

// A key's integer, or the default when absent.
using ConfigIntLookup = std::function<int32_t(const char* key, int32_t defaultValue)>;

// Every key in the table's order; without a lookup, the running game's "config.dat".
void LoadAITuning(const ConfigIntLookup& lookup = {});
// Back to the start values.
void ResetAITuning();
