#pragma once
// Base of every loadable thing of the engine. Resources are created unloaded,
// load themselves on first use and are reached by the game through handles:
// the serial in the upper 16 bits, the table slot in the lower 16.
#include <cstdint>

#include "engine/Memory.h"

using ResourceHandle = uint32_t;

inline constexpr ResourceHandle MakeResourceHandle(uint16_t serial, int32_t slot) {
    return (static_cast<uint32_t>(serial) << 16) | (static_cast<uint32_t>(slot) & 0xFFFF);
}
inline constexpr int32_t HandleSlot(ResourceHandle handle) {
    return static_cast<int32_t>(handle & 0xFFFF);
}
inline constexpr uint16_t HandleSerial(ResourceHandle handle) {
    return static_cast<uint16_t>(handle >> 16);
}

class GResource : public TrackedObject {
public:
    // Longest name kept; longer names are cut.
    static constexpr int kMaxNameLength = 31;

    // Takes the next serial; a null name is "".
    explicit GResource(const char* name);
    // Leaves serial 0, the mark of a destroyed resource.
    virtual ~GResource();
    GResource(const GResource&) = delete;
    GResource& operator=(const GResource&) = delete;

    // An overriding Load returns at once when loaded, else calls this and reads its data.
    virtual void Load();
    // A locked resource stays loaded. An override frees its data only when
    // loaded and not locked (else flag and data disagree), and ends with this.
    virtual void Unload();
    virtual bool IsLoaded() const;
    // Loads when needed; returns the new lock count.
    virtual int32_t Lock();
    // Returns the new lock count; at 0 nothing changes. Never unloads.
    virtual int32_t Unlock();
    virtual const char* TypeName() const = 0;
    // Bytes held in main memory; secondBytes receives the bytes of surfaces or
    // buffers (0 for the base).
    virtual uint32_t MemoryUsage(uint32_t& secondBytes);

    // What every operation that needs the data does first.
    void EnsureLoaded();
    // Stamps the last use with the engine's current frame.
    void Touch();

    // The counter every resource class shares; serials run 1..65535 and wrap to 1.
    static uint16_t NextSerial();
    // Back to 1 (tests, and an engine started a second time).
    static void ResetSerialCounter();

    char name[kMaxNameLength + 1] = {};
    uint16_t serial = 0;
    uint16_t loaded = 0;
    int32_t lockCount = 0;
    uint32_t lastUsedFrame = 0;

protected:
    // For overriding destructors: drops every lock, then unloads (through the override).
    void ReleaseForDestruction();
};
