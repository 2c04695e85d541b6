/*
 * Keeps the load flag, lock count, last-used frame and serial of a resource. Locking loads it and
 * holds off Unload, while each use stamps the frame that trimming compares.
 */
#include "engine/GResource.h"

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"

namespace {
uint16_t sNextSerial = 1;
} // namespace

uint16_t GResource::NextSerial() {
    return sNextSerial;
}

void GResource::ResetSerialCounter() {
    sNextSerial = 1;
}

GResource::GResource(const char* name_) {
    SafeStrCopy(name, name_, sizeof name);
    serial = sNextSerial++;
    // 0 marks a destroyed resource and a handle of no resource.
    if (sNextSerial == 0) sNextSerial = 1;
    lastUsedFrame = gEngineGlobals->frameNumber;
}

GResource::~GResource() {
    serial = 0;
}

void GResource::Load() {
    loaded = 1;
    Touch();
}

void GResource::Unload() {
    if (lockCount == 0 && loaded) loaded = 0;
}

bool GResource::IsLoaded() const {
    return loaded == 1;
}

int32_t GResource::Lock() {
    if (!IsLoaded()) Load();
    Touch();
    return ++lockCount;
}

int32_t GResource::Unlock() {
    if (lockCount < 1) return 0;
    return --lockCount;
}

uint32_t GResource::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    return 0;
}

void GResource::EnsureLoaded() {
    if (!IsLoaded()) Load();
    Touch();
}

void GResource::Touch() {
    lastUsedFrame = gEngineGlobals->frameNumber;
}

// Must run in the derived destructor, because in the base destructor the virtual Unload would no
// longer reach the override.
void GResource::ReleaseForDestruction() {
    lockCount = 0;
    Unload();
}
