/*
 * Keeps the room's state in replicated variables and answers the RoomView queries straight from
 * them, so server and clients read through the same methods. The one instance member declared here
 * outside replication is soundEnv_, which ClientStart and each render update derive from
 * mSoundEnv. The cleared flags can be set during play and go through SetByte, which reports the
 * change.
 */
#pragma once
// One room of the level: which world cell of the scene it is, its bounds,
// its music, ambient sound and acoustics, its background noise and light,
// and the flags the AI and the HUD read. Replicated to every client, where
// it keeps its sound environment definition at hand.
#include "game/characters/RoomView.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class cell : public GameEntity, public RoomView {
public:
    cell();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void ClientStart() override { UpdateSoundEnv(); }
    // Looks the definition up again on each call, so a newly received mSoundEnv takes effect
    // without a separate notice.
    void UpdateRenderObject(float) override { UpdateSoundEnv(); }
    // Same value as GetCellHandle: the cell index plus one, as ParseSpawnKeys stores it.
    int32_t GetCellNumber() const override { return mHandle.value; }
    int32_t GetAtmosphere() const override { return mAtmosphere.value; }

    int32_t GetCellHandle() const override { return mHandle.value; }
    void GetRoomBounds(GVector& corner1, GVector& corner2) const override {
        corner1 = mBoundBox1.value;
        corner2 = mBoundBox2.value;
    }
    bool SpansLevels() const override { return mMultiLevels.value != 0; }
    uint16_t GetStealthMusicIndex() const override { return mStealthMusicIndex.value; }
    uint16_t GetDynamicMusicIndex() const override { return mDynamicMusicIndex.value; }
    uint16_t GetAmbientIndex() const override { return mAmbientIndex.value; }
    uint8_t GetSoundEnvIndex() const override { return mSoundEnv.value; }
    // Null until the first UpdateSoundEnv, and afterwards when there is no table or the index is
    // out of its range, so callers must test it.
    const SoundEnvData* GetSoundEnv() const override { return soundEnv_; }
    bool IsGoodCleared() const override { return mGoodCleared.value != 0; }
    bool IsBadCleared() const override { return mBadCleared.value != 0; }
    void SetGoodCleared(bool cleared) override { SetByte(mGoodCleared, cleared ? 1 : 0); }
    void SetBadCleared(bool cleared) override { SetByte(mBadCleared, cleared ? 1 : 0); }
    // The text pointer may be null, which becomes an empty string here, so callers need no null
    // test.
    const char* GetAssociatedCell() const override {
        return mAssociatedCell.value.Text() ? mAssociatedCell.value.Text() : "";
    }
    bool IsOutside() const override { return mIsOutside.value != 0; }
    uint8_t GetAtmosphereValue() const override { return mAtmosphere.value; }
    uint8_t GetNoiseLevel() const override { return mNoiseLevel.value; }
    uint8_t GetLightLevel() const override { return mLightLevel.value; }
    bool UsesFlashlight() const override { return mUseFlashlight.value != 0; }
    bool MustCrouch() const override { return mMustCrouch.value != 0; }

    NetVarInt mHandle;
    NetVarVector mBoundBox1;
    NetVarVector mBoundBox2;
    NetVarU8 mMultiLevels;
    NetVarVector mPos;
    NetVarU16 mStealthMusicIndex;
    NetVarU16 mDynamicMusicIndex;
    NetVarU16 mAmbientIndex;
    NetVarU8 mSoundEnv;
    NetVarU8 mGoodCleared;
    NetVarU8 mBadCleared;
    NetVarString mBaseName;
    NetVarString mAssociatedCell;
    NetVarU8 mIsOutside;
    NetVarU8 mAtmosphere;
    NetVarU8 mNoiseLevel;
    NetVarU8 mLightLevel;
    NetVarU8 mUseFlashlight;
    NetVarU8 mMustCrouch;

    // Nineteen is the number of fields the constructor adds; the two change together.
    static inline EntityClass<19> sClass{"cell", 1020, "GameEntity"};

private:
    // Reports a change even when the value is the same as before.
    static void SetByte(NetVarU8& var, uint8_t value) {
        var.value = value;
        var.NoticeChange();
    }
    void UpdateSoundEnv();

    // Borrowed from the sound environment table, not owned, and not replicated.
    const SoundEnvData* soundEnv_ = nullptr;
};
