#pragma once
// Element 2: when the player goes down or dies the HUD turns into the death
// view. It strips the HUD to what still matters, flashes the screen red and
// flies a camera away from the body: behind it, from where the attacker is in
// sight, then in a slowly widening orbit. Then it ends a plain single mission
// or offers the quit prompt. In the tutorial the camera stays and the screen
// fades to black instead.
#include <cstdint>

#include "engine/math/GVector.h"
#include "ui/hud/HudElement.h"

class UIDeathView : public HudElement {
public:
    UIDeathView(HudRoot& root, int32_t id);

    void Update() override;
    void Draw() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;

    int32_t Stage() const { return stage_; }
    float Deadline() const { return deadline_; }
    float Speed() const { return speed_; }
    const GVector& Eye() const { return eye_; }
    const GVector& LookTarget() const { return lookTarget_; }
    const GVector& GoalTarget() const { return goalTarget_; }
    const GVector& GoalPosition() const { return goalPosition_; }
    bool AttackerSeen() const { return attackerSeen_ != 0; }
    bool Frozen() const { return frozen_ != 0; }

private:
    void Reduce();
    void AimAhead();
    void CameraSequence(float now, float dt);
    void TutorialSequence(float now);
    void End();
    void Move(const GVector& wanted, float dt);

    int32_t tutorial_ = 0;
    int32_t stage_ = 0;
    float deadline_ = 0.0f;
    GVector eye_{0, 0, 0};
    float speed_ = 0.0f;
    GameEntity* attacker_ = nullptr;
    GVector lookTarget_{0, 0, 0};
    GVector goalTarget_{0, 0, 0};
    GVector goalPosition_{0, 0, 0};
    GVector lastEye_{0, 0, 0};
    GVector startEye_{0, 0, 0};
    uint32_t frozen_ = 0;
    float startTime_ = 0.0f;
    float lastUpdate_ = 0.0f;
    uint32_t attackerSeen_ = 0;
    bool started_ = false;
};
