/*
 * Shared base of the players: it keeps the animation locked for the player's lifetime, replaces
 * unusable speeds and ends a player, giving up its completion message at most once.
 */
#include "engine/anim/GAnimPlayer.h"

#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/anim/GSkelAnim.h"

GAnimPlayer::GAnimPlayer(GSkeleton* skeleton_, GSkelAnim* animation_, uint32_t regionFilter_, GameMessage* completion_)
    : regionFilter(regionFilter_), skeleton(skeleton_), completion(completion_), animation(animation_) {
    animation->Lock();
    animation->CheckSkeleton(*skeleton);
}

GAnimPlayer::~GAnimPlayer() {
    animation->Unlock();
    delete completion;
}

const char* GAnimPlayer::GetAnimName() const {
    return animation->name;
}

float GAnimPlayer::UsableSpeed(float speed) {
    return std::isfinite(speed) && speed > 0.0f ? speed : 1.0f;
}

int GAnimPlayer::FinishWhenDue(uint32_t time) {
    // The end time itself counts as finished: with an end of 1000, 999 returns 1 and 1000 returns
    // 0.
    if (time < endTime) return 1;
    startTime = 0;
    if (GameMessage* message = completion) {
        // Cleared first, so the destructor cannot delete a message that was handed on.
        completion = nullptr;
        if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher) {
            dispatcher->PostObjectMessage(message);
        } else {
            delete message;
        }
    }
    return 0;
}
