#pragma once
// Triggers that change one step of the plain trigger: a second class name for
// it, an on/off switch with a list for each way, a random choice between two
// lists shared by a group, and a device whose toolkit use fires a list of its own.
#include "game/level/Trigger.h"

class Info_Trigger : public trigger {
public:
    Info_Trigger();
    ENTITY_CLASS_OPERATIONS(sClass)

    NetVarU8 mNothing;

    static inline EntityClass<1> sClass{"Info_Trigger", 1028, "trigger"};
};

// A trigger whose firings alternate: mTarget when switching on, mTarget2 when switching off.
class trigger_switch : public trigger {
public:
    trigger_switch();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Fire() override;

    NetVarString mTarget2;
    NetVarU8 mSwitch;

    static inline EntityClass<2> sClass{"trigger_switch", 1021, "trigger"};
};

inline constexpr uint8_t kRandomPrimary = 0;
inline constexpr uint8_t kRandomSecondary = 1;
inline constexpr uint8_t kRandomNotChosen = 255;

// A trigger that fires one of two lists; the members of a group are chosen together.
class trigger_random : public trigger {
public:
    trigger_random();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void PostSpawn() override;
    void Fire() override;
    // Chooses the list of the next firing: by chance alone, or one primary for the whole group.
    virtual void PickTarget();

    NetVarU8 mSelection;
    NetVarString mTarget2;
    NetVarString mGroup;
    NetVarInt mChance;
    NetVarU8 mRandomize;

    static inline EntityClass<4> sClass{"trigger_random", 1024, "trigger"};
};

// A trigger worked with the toolkit fires mTarget2 at once; every other way fires mTarget after the delay.
class trigger_device : public trigger {
public:
    trigger_device();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void UseToolkit() override;

    NetVarString mTarget2;

    static inline EntityClass<1> sClass{"trigger_device", 1026, "trigger"};
};
