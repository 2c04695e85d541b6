#pragma once
// Where the people of a mission begin. An officer start serves one roster
// position (its role) for one entry port; character starts of one name are
// alternative places for one character. Both live only until the server
// start's placement pass has read them, and never reach the clients.
#include <cstdint>

#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

// A "Position" above 0 has 7 subtracted: 8 to 16 are roles 1 to 9.
inline constexpr int32_t kStartPositionBase = 7;

class vsk_start : public GameEntity {
public:
    vsk_start();
    ENTITY_CLASS_OPERATIONS(sClass)

    void Init(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    GVector GetStartOrigin() const override { return mPos.value; }
    int32_t GetStartPosition() const override { return mRole.value; }
    int32_t GetStartEntryPort() const override { return mEntryPort.value; }
    void SetStartOrigin(const GVector& origin) override { mPos.value = origin; }

    NetVarVector mPos;
    NetVarInt mRole;
    NetVarInt mEntryPort;
    NetVarFloat mAngle;
    NetVarU8 mFriendlyToVESK;

    static inline EntityClass<5> sClass{"vsk_start", 1111, "GameEntity"};
};

// Bits of a character start's "spawnflags".
inline constexpr uint32_t kStartSkipIfKilled = 0x1;
inline constexpr uint32_t kStartModeExcludeShift = 1; // bits 1..6 exclude modes 0..5
inline constexpr uint32_t kStartHolstered = 0x80;
inline constexpr uint8_t kRandomStartMode = 6;

class char_start : public GameEntity {
public:
    char_start();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    GVector GetStartOrigin() const override { return mPos.value; }
    void SetStartOrigin(const GVector& origin) override { mPos.value = origin; }

    NetVarVector mPos;
    NetVarU8 mType;
    NetVarU8 mUsed;
    NetVarString mSkin;
    NetVarU8 mGunType1;
    NetVarU8 mAmmoPercent1;
    NetVarU8 mGunType2;
    NetVarU8 mAmmoPercent2;
    NetVarFloat mAngle;
    NetVarU8 mHealth;
    NetVarString mHidingLoc;
    NetVarU8 mFriendlyToVESK;
    NetVarU8 mImmuneToCSGas;
    NetVarU8 mStartMode;
    NetVarInt mFlags;

    // A start's own "aggression" key, used as written in place of the character table's; -1 without one.
    int32_t aggressionKey = -1;

    static inline EntityClass<15> sClass{"char_start", 1112, "GameEntity"};
};
