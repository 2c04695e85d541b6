#pragma once
// A skin variable: the skinned model an entity owns, loaded from a row of the
// skin table, with its skeleton and instances kept locked; placed in the
// world, reached into by bone, grip and material, and handed to the renderer.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/math/GBounds.h"
#include "engine/math/GTransform.h"
#include "game/entity/NetVar.h"

class GameEntity;
class GRenderable;
class GSkeleton;
class GSkin;
class GSkinRes;
struct GSkinHit;

class NetVarSkin : public NetVar {
public:
    static constexpr uint32_t kAllParts = 0xFFFFFF;

    explicit NetVarSkin(uint8_t mode = 0, uint8_t flag = 0);
    ~NetVarSkin() override;

    uint32_t GetTypeCode() const override { return kVarSkin; }
    // Render flags, slot, instance number and skin index, 4 bytes each.
    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    int ToText(char* buffer, size_t size) override;

    int SetSkinByName(const char* name, uint32_t instance);
    int SetSkinIndex(int32_t row, uint32_t instance);
    void ReleaseInstances();
    void ReleaseResources();
    void SetTransform(const GTransform& transform);
    void SetPlacement(const GVector& position, const GVector& pivot, const GVector& axis, float angle);
    void SetPlacementAngles(const GVector& position, const GVector& pivot, float angleY, float angleX, float angleZ);
    // bone from 1.
    void RotateBone(int32_t bone, const GVector& angles, bool xFirst);
    int SetBoneValue(const char* bone, uint16_t value);
    void SetAllBonesValue(uint16_t value);
    int32_t FindBone(const char* bone) const;
    void GetBonePosition(int32_t bone, GVector& out) const;
    int32_t FindGrip(const char* grip) const;
    void GetGripTransform(int32_t grip, GVector* position, GVector* direction) const;
    void AttachToGrip(NetVarSkin& other, const char* name);
    int32_t GetSkinObject(GRenderable** out, int32_t room);
    void SetRenderFlag24(bool on);
    void SetPartMask(uint32_t mask) { renderFlags = (renderFlags & ~kAllParts) | (mask & kAllParts); }
    uint32_t GetPartMask() const { return renderFlags & kAllParts; }
    void SetCellMode(int32_t mode);
    void SetPartFlag(const char* material, bool on);
    uint32_t GetPartFlag(const char* material, int* found) const;
    void SetPartTexture(const char* material, ResourceHandle texture);
    ResourceHandle GetPartTexture(const char* material) const;
    void ApplyCamo(const char* camo);
    // A hit nearer than the record's replaces all of it.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, GSkinHit& hit) const;
    void Deform();
    GBounds& GetBounds(GBounds& out) const;
    float GetLastRenderTime() const;
    // slot -1: the current one.
    ResourceHandle GetSkinHandle(int32_t slot) const;
    GameEntity* GetCellEntity() const;

    GSkin* Skin(int32_t slot = -1) const;
    GSkinRes* Data() const;
    GSkeleton* Skeleton() const;

    ResourceHandle instances[2] = {0, 0};
    ResourceHandle data[2] = {0, 0};
    ResourceHandle skeleton = 0;
    uint32_t renderFlags = 0x3FFFFFF;
    int32_t slot = 0;
    int32_t skinIndex = -1;
    uint32_t instanceNumber = 0;
    bool lowDetail = false;

private:
    void StorePlacement(const GTransform& placement);
};

class GAnimController;

// An animation variable: drives the skeleton of a skin variable with the engine's controller.
class NetVarAnim : public NetVar {
public:
    NetVarAnim(NetVarSkin& skin, uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag), skin_(skin) {}
    ~NetVarAnim() override;

    uint32_t GetTypeCode() const override { return kVarAnimation; }
    bool NeedsUpdate() const override { return true; }
    void Update(float elapsed, bool serverSide) override;

    void Play(const char* name, int32_t firstKey, int32_t lastKey, uint32_t filter);
    void PlayBlend(const char* name, uint32_t filter, const int32_t keys[4], float u, float v, float seconds,
                   uint32_t flags);
    void PlayTimed(const char* name, int32_t targetKey, float seconds, uint32_t flags);
    void Stop();
    int32_t GetPlayerCount() const;
    const char* GetCurrentAnimName() const;
    float GetCurrentTime() const;
    uint32_t GetCurrentDistance() const;
    uint32_t GetCurrentDuration() const;
    uint32_t GetEventCount() const;
    const char* GetEvent(uint32_t n) const;

    GVector rootMotion{0, 0, 0};
    float speed = 1.0f;

private:
    // Makes the controller on first use; null without a skeleton.
    GAnimController* Controller();
    void UpdateNow();

    NetVarSkin& skin_;
    GAnimController* controller_ = nullptr;
};
