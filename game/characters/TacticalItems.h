#pragma once
// The items that are not guns: the lock-picking toolkit and the C2 charge,
// whose use runs for a set time while the character keeps at the target; the
// three thrown items, which release an entity from a template; the optical
// wand; and the handcuffs. They act on the world only on the server.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/characters/CharItem.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"

inline constexpr uint8_t kUseProgressPlaced = 100;
// With this cheat a use lowers no count.
inline constexpr uint32_t kCheatEndlessItems = 0x10;

class TimedUseItem : public CharItem {
public:
    TimedUseItem();
    int Use(uint8_t strength, const EntityHandle& target) override;
    void OnTime() override;
    void Done() override;
    void Canceled() override;
    void SetOwnerClient(int32_t client) override;
    int32_t GetUseProgress() const override { return mProgress.value; }
    int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) override;
    void Link() override;
    void Unlink() override;
    // Seconds the use on that target takes.
    virtual float GetUseTime(const EntityHandle& target) = 0;

    NetVarU8 mProgress;
    NetVarFloat mDuration;
    NetVarFloat mStartTime;

protected:
    bool Running() const { return mProgress.value >= 1 && mProgress.value <= 99; }
    // The shared refusals and the timed start; 1 when the use runs.
    int StartTimedUse(const EntityHandle& target);
    void FinishUpperBody();
    // Trace flags the use target is looked for with.
    virtual uint32_t UseTraceFlags() const { return 0; }
};

class ToolkitItem : public TimedUseItem {
public:
    static constexpr const char* kClassName = "Toolkit";
    const char* GetName() const override { return kClassName; }
    const char* GetUseCommand() const override { return "UseToolkit"; }
    int CanReload() const override { return 0; }
    int CanUseOn(GameEntity* entity) const override;
    int Use(uint8_t strength, const EntityHandle& target) override;
    void Link() override;
    float GetUseTime(const EntityHandle& target) override;

private:
    float toolkitTime_ = 5.0f;
};

class SemtexItem : public TimedUseItem {
public:
    static constexpr const char* kClassName = "Semtex";
    SemtexItem();
    const char* GetName() const override { return kClassName; }
    const char* GetUseCommand() const override { return "PlaceSemtex"; }
    int CanUseOn(GameEntity* entity) const override;
    int IsLinked() const override;
    int Use(uint8_t strength, const EntityHandle& target) override;
    void Done() override;
    float GetUseTime(const EntityHandle&) override { return applyTime_; }

    EntityHandle mPlacedDoor;

private:
    float applyTime_;
};

class ThrowableItem : public CharItem {
public:
    ThrowableItem();
    int Use(uint8_t strength, const EntityHandle& target) override;
    void Trigger() override;
    void Done() override;
    void Link() override;
    void Unlink() override;
    void ReloadLink() override;
    int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) override;
    // Makes the thrown entity of the item's template at the point and throws it.
    virtual void SpawnThrown(const GVector& position, const GVector& velocity, const EntityHandle& thrower);
    // The template in "EntTemplates.dat"; whether the entity made is armed as a grenade.
    virtual const char* TemplateName() const = 0;
    virtual bool IsGrenade() const { return true; }

    NetVarInt mStrength;
};

class FlashbangItem : public ThrowableItem {
public:
    const char* GetName() const override { return "Flashbang"; }
    const char* TemplateName() const override { return "Flashbang"; }
};

class CSGasItem : public ThrowableItem {
public:
    const char* GetName() const override { return "CSGas"; }
    const char* TemplateName() const override { return "CSGrenade"; }
};

class ChemliteItem : public ThrowableItem {
public:
    const char* GetName() const override { return "Chemlite"; }
    const char* TemplateName() const override { return "Chemlite"; }
    bool IsGrenade() const override { return false; }
};

class OptiWandItem : public CharItem {
public:
    const char* GetName() const override { return "OptiWand"; }
    int Use(uint8_t strength, const EntityHandle& target) override;
    void Done() override;
    void Link() override;
    void Unlink() override;
    void ReloadLink() override;
    int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) override;
};

class HandcuffsItem : public TimedUseItem {
public:
    const char* GetName() const override { return "handcuffs"; }
    int CanUseOn(GameEntity* entity) const override;
    int Use(uint8_t strength, const EntityHandle& target) override;
    // Cuffing is not timed: nothing ticks or is cancelled.
    void OnTime() override {}
    void Canceled() override {}
    void Done() override;
    void ReloadLink() override;
    float GetUseTime(const EntityHandle&) override { return 0.0f; }

protected:
    uint32_t UseTraceFlags() const override { return 0x100000; }
};
