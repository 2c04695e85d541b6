#pragma once
// The lower-body machine. On the server it walks the character by the move
// vector that the move rows set; on clients it turns the walks' foot events
// into footsteps chosen by the surface underfoot, and leaves wet prints for a
// few steps after mud or liquid.
#include <cstdint>

#include "game/characters/CharAnimMachine.h"

inline constexpr int32_t kSurfaceMaterials = 12;
inline constexpr int32_t kFootstepVariants = 3;
// The fall speed that replaces the move vector's height while falling.
inline constexpr float kFallSpeed = -384.0f;

class CharLegs : public CharAnimMachine {
public:
    explicit CharLegs(CharBody& body);
    const char* GetTimerEvent() const override { return "timer"; }
    void Update(float dt) override;
    float GetMoveSpeed() const override;
    void ClientSetTables(const AnimDataTable* anims, const TransDataTable* trans) override;
    // Moves the owner by the move vector, turned by its wanted heading.
    virtual void MoveStep(float dt);
    // A foot's plant (1) or lift (0) from the walk's events.
    void Footstep(int32_t foot, int32_t planted);

    // Units per second in the character's own frame: x sideways, y up, z forward.
    int16_t move[3] = {0, 0, 0};
    bool IsMoveZero() const { return move[0] == 0 && move[1] == 0 && move[2] == 0; }
    void SetMove(int16_t x, int16_t y, int16_t z) {
        move[0] = x;
        move[1] = y;
        move[2] = z;
    }

    // Per foot (0 left, 1 right).
    NetVarArray<NetVarU8, 2> mPlanted;
    NetVarArray<NetVarU8, 2> mWetSteps;
    NetVarArray<NetVarU8, 2> mWetMaterial;
    NetVarArray<NetVarInt, 2> mFootBones;
    // Sound indices by gait (0 walk, 1 run), material and variant; 0 = none.
    int32_t footsteps[2][kSurfaceMaterials][kFootstepVariants] = {};
};
