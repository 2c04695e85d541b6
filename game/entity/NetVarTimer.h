#pragma once
// A timer that sends a message to an entity when the game time reaches its
// expiry. Local only; its Update runs every frame.
#include <cstdint>

#include "game/data/Str.h"
#include "game/entity/NetVar.h"

class GameEntity;

class NetVarTimer : public NetVar {
public:
    // An idle timer has nothing to check each frame.
    explicit NetVarTimer(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetFrameIdle(kIdleOnBoth); }

    // Start, expiry and code, then the target's slot and magic (the parameter is not kept).
    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t*, uint32_t) override { return 0; }
    uint32_t GetTypeCode() const override { return kVarTimer; }
    // Fires once the game time reaches the expiry: idle again, then the message.
    void Update(float elapsed, bool serverSide) override;
    // "expires in %f sec" while running, "idle" otherwise.
    int ToText(char* buffer, size_t size) override;
    bool NeedsUpdate() const override { return true; }

    void Start(float delay, const GameEntity* target, uint32_t code, const char* parameter);
    // The parameter text stays.
    void Stop();
    bool IsRunning() const { return expiry != 0.0f; }

    float start = 0.0f;
    // 0 means idle. Written only through Start, Stop, Load and Update, which keep the frame-idle mark.
    float expiry = 0.0f;
    int16_t targetSlot = 0;
    uint16_t targetMagic = 0;
    uint32_t code = 0;
    Str parameter;
};
