#pragma once
// A door that slides along its width instead of swinging: its scene solid
// moves in a straight line between the shut position and an open one that
// leaves a lip in the frame, at a constant speed. It keeps the hinged door's
// states, lock, target lists, commands, charges and client side; the server
// sends its position in a field of its own and clients glide toward it.
#include "game/level/Door.h"

inline constexpr int32_t kSlidingDoorClassId = 1016;

class slidingdoor : public door {
public:
    slidingdoor();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void UpdateRenderObject(float dt) override;
    void Open(int dynamic) override;
    void Close(int dynamic) override;
    void Breach() override;
    void SetState(uint8_t state) override;
    int GetSwingSide(const GVector& point, GVector* outPoint) const override;
    int GetSideOf(const GVector& point) const override;

    // How far along its slide the door is, 0 at the start of the current slide, 1 at its end.
    float SlideFraction() const;

    NetVarVector mClosedPos;
    NetVarVector mOpenPos;
    NetVarFloat mTotalMoveTime;
    NetVarFloat mCurMoveTime;
    NetVarFloat mMoveTimeDivisor;
    NetVarVector mUpdatePos;

    static inline EntityClass<7> sClass{"slidingdoor", kSlidingDoorClassId, "door"};

private:
    // Seconds for the current slide at its speed.
    float SlideTime() const;
    // Starts (or turns) a slide into the moving state, keeping where the door is.
    void StartSlide(uint8_t state, float divisor);
    // A door without speed never leaves its place.
    bool Stuck() const { return !(mCloseSpeed.value > 0.0f); }

    // Until the spawn has made the path, the state changes do not move the door.
    bool pathReady_ = false;
};
