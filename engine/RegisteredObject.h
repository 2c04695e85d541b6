#pragma once
// Base of every object that receives posted messages. Such objects are known
// by their handle (registry index and serial), never by pointer.
#include <cstdint>

#include "engine/Memory.h"

class RegisteredObject : public TrackedObject {
public:
    // Registers with the engine's dispatcher; without one the object stays
    // unregistered (serial 0, which no registration hands out).
    RegisteredObject();
    // Leaves the registry when the dispatcher still exists; the serial becomes 0.
    virtual ~RegisteredObject();
    RegisteredObject(const RegisteredObject&) = delete;
    RegisteredObject& operator=(const RegisteredObject&) = delete;

    // Argument 1 is a value or a pointer to data, argument 2 a value or the data's size.
    virtual void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) = 0;

    uint32_t Serial() const { return serial_; }
    uint32_t RegistryIndex() const { return registryIndex_; }

private:
    uint32_t serial_ = 0;
    uint32_t registryIndex_ = 0;
};
