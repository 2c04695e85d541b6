/*
 * Ties an object's lifetime to its dispatcher slot, so that messages still queued for its handle
 * find no target once it is destroyed.
 */
#include "engine/RegisteredObject.h"

#include "engine/EngineGlobals.h"
#include "engine/MessageDispatcher.h"

RegisteredObject::RegisteredObject() {
    if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher)
        registryIndex_ = dispatcher->RegisterObject(this, &serial_);
}

RegisteredObject::~RegisteredObject() {
    if (serial_ != 0) {
        if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher) dispatcher->UnregisterObject(this);
    }
    serial_ = 0;
}
