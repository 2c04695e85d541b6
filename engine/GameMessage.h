#pragma once
// A message posted to a registered object's handle, delivered once per frame.
#include <cstdint>

#include "engine/Memory.h"

class GameMessage : public TrackedObject {
public:
    // With the copy flag, a pointer and a size, argument 1 becomes an owned
    // copy of that many bytes; with a null pointer or a size of 0 nothing is
    // copied and the message owns nothing.
    GameMessage(uint32_t targetIndex, uint32_t targetSerial, uint32_t code, uintptr_t argument1, uintptr_t argument2,
                uint32_t copy);
    // Frees the owned copy.
    virtual ~GameMessage();
    GameMessage(const GameMessage&) = delete;
    GameMessage& operator=(const GameMessage&) = delete;

    uint32_t targetIndex;
    uint32_t targetSerial;
    uint32_t code;
    uintptr_t argument1;
    uintptr_t argument2;
    // Non-zero: argument 1 is an owned copy of argument 2 bytes.
    uint32_t copy;
};
