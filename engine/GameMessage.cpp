/*
 * Carries a code and two arguments to a receiver, holding its own byte copy of the pointed-to data
 * when asked, so that data stays readable until delivery.
 */
#include "engine/GameMessage.h"

#include <cstring>

GameMessage::GameMessage(uint32_t targetIndex_, uint32_t targetSerial_, uint32_t code_, uintptr_t argument1_,
                         uintptr_t argument2_, uint32_t copy_)
    : targetIndex(targetIndex_), targetSerial(targetSerial_), code(code_), argument1(argument1_), argument2(argument2_),
      copy(0) {
    if (copy_ != 0 && argument1_ != 0 && argument2_ != 0) {
        void* data = TrackedNew(argument2_);
        std::memcpy(data, reinterpret_cast<const void*>(argument1_), argument2_);
        argument1 = reinterpret_cast<uintptr_t>(data);
        // Set only once argument1 points at the copy, so the destructor never frees the caller's
        // memory.
        copy = 1;
    }
}

GameMessage::~GameMessage() {
    if (copy != 0) TrackedDelete(reinterpret_cast<void*>(argument1));
}
