#pragma once
// Walks a computer-controlled character to a point on the server without a
// path: every update it writes movement, stance and lean bits into the
// character's actions as a player's input would, turns the wanted heading
// toward the point, and answers the caller's record on arrival. With an aim
// point it picks a forward, backward or sideways gait to face the aim.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityMessage.h"

class Char;

class CharMoveTo {
public:
    enum Mode : uint16_t { kIdle = 0, kWalking = 1, kArrived = 2 };

    explicit CharMoveTo(Char& owner) : owner_(owner) {}
    // Speed 0 walk, 1 fast, 2 faster; stance 1 crouched; lean 0 none, 1 left, 2 right.
    // A character that is secured, downed, dead or hiding answers -1 at once.
    void Start(const GVector& target, int32_t speed, int32_t stance, const GVector* aimPoint, int32_t aimWhileWalking,
               const EntityMessage* notify, uint8_t lean, int32_t unused = 0);
    // Back to idle; the record is dropped unanswered.
    void Stop();
    void Update(float dt);
    void OnLowerDone();
    void OnUpperDone();

    bool IsActive() const { return mode_ != kIdle; }
    uint16_t GetMode() const { return mode_; }
    uint16_t GetGait() const { return gait_; }
    const GVector& GetDirection() const { return direction_; }

private:
    void EventStep(int32_t event);
    void WalkStep();
    void ChooseGait();
    void Arrive();
    void AddStop();
    void Answer(uint32_t code);
    bool HasAimAnimation() const;

    Char& owner_;
    uint16_t mode_ = kIdle;
    GVector start_{0, 0, 0};
    GVector direction_{0, 0, 1};
    GVector target_{0, 0, 0};
    uint16_t speed_ = 0;
    uint16_t stance_ = 0;
    uint16_t gait_ = 0;
    uint8_t lean_ = 0;
    GVector aimPoint_{0, 0, 0};
    uint8_t hasAimPoint_ = 0;
    uint8_t aimWhileWalking_ = 0;
    EntityMessage notify_;
    uint8_t leanPending_ = 0;
    float deadline_ = 0.0f;
    float startTime_ = 0.0f;
    uint8_t noAimAnimation_ = 0;
    uint8_t startedClose_ = 0;
};
