#pragma once
// A room of the level as the characters read it. The level's room entities
// implement it; characters never see the room class itself.
#include <cstdint>

#include "engine/math/GVector.h"

class GameEntity;
struct SoundEnvData;

class RoomView {
public:
    virtual ~RoomView() = default;
    // The room's world cell, counted from 1; 0 when not given.
    virtual int32_t GetCellHandle() const = 0;
    virtual void GetRoomBounds(GVector& corner1, GVector& corner2) const = 0;
    virtual bool SpansLevels() const = 0;
    virtual uint16_t GetStealthMusicIndex() const = 0;
    virtual uint16_t GetDynamicMusicIndex() const = 0;
    virtual uint16_t GetAmbientIndex() const = 0;
    virtual uint8_t GetSoundEnvIndex() const = 0;
    // The definition the client keeps for the room; null until it has one.
    virtual const SoundEnvData* GetSoundEnv() const = 0;
    virtual bool IsGoodCleared() const = 0;
    virtual bool IsBadCleared() const = 0;
    virtual void SetGoodCleared(bool cleared) = 0;
    virtual void SetBadCleared(bool cleared) = 0;
    virtual const char* GetAssociatedCell() const = 0;
    virtual bool IsOutside() const = 0;
    virtual uint8_t GetAtmosphereValue() const = 0;
    // 0 to 100.
    virtual uint8_t GetNoiseLevel() const = 0;
    virtual uint8_t GetLightLevel() const = 0;
    virtual bool UsesFlashlight() const = 0;
    virtual bool MustCrouch() const = 0;
};

// The room view of an entity; null for an entity that is not a room.
RoomView* AsRoomView(GameEntity* entity);
