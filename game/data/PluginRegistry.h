#pragma once
// Classes created by name or by number: data tables, entities, effects and
// character items register a static descriptor before the program starts.
// Class ids travel in network messages, so they never change.
#include <cstdint>

#include "engine/DebugPrint.h"

enum PluginType : int32_t {
    kPluginEntity = 0,
    kPluginDataTable = 1,
    kPluginEffect = 2,
    kPluginCharItem = 3,
};

inline constexpr int32_t kMaxPlugins = 200;

class PluginDescriptor {
public:
    // Returns a new object as a pointer to the base class of its type (see
    // CreatePluginAs below), so that the caller may cast it back.
    using Factory = void* (*)();

    // The prefix length is the position of the first '*' in the name (0 when
    // there is none or the name begins with it).
    PluginDescriptor(Factory factory, int32_t type, const char* className, uint32_t classId);
    virtual ~PluginDescriptor() = default;

    virtual bool MatchesID(int32_t type, uint32_t id) const;
    // Case-insensitive; with a prefix length only that many characters count,
    // so "light*" matches every name that begins with "light".
    virtual bool MatchesName(int32_t type, const char* name) const;

    Factory factory;
    int32_t type;
    const char* className;
    uint32_t classId;
    int32_t prefixLength;
};

// Factory body for a class: new Derived, handed out as its type's Base.
template <class Base, class Derived> void* CreatePluginAs() {
    return static_cast<Base*>(new Derived());
}

// Receives one finished line of debug text.
using PluginTextSink = void (*)(const char* line);

class PluginRegistry {
public:
    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // The new count; 1 when an earlier descriptor of the type matches the
    // name or id (the first stays); the count, with nothing printed, when full.
    int32_t Register(PluginDescriptor* descriptor);
    // By name when className is not null, else by id; null when nothing fits.
    void* Create(int32_t type, const char* className, uint32_t classId) const;
    // The class id, 0 when absent; outIndex (when given) gets the position or -1.
    uint32_t FindID(int32_t type, const char* className, int32_t* outIndex) const;
    void List(PluginTextSink print) const;

    // The registration lines, which go to the debug print (engine/DebugPrint.h). Null: nowhere.
    void SetDebugOutput(PluginTextSink sink) { debugOutput_ = sink; }

    int32_t Count() const { return count_; }
    const PluginDescriptor* At(int32_t i) const { return i >= 0 && i < count_ ? descriptors_[i] : nullptr; }

private:
    PluginDescriptor* descriptors_[kMaxPlugins] = {};
    int32_t count_ = 0;
    PluginTextSink debugOutput_ = &DebugPrintLine;
};

// The one registry of the process, ready before any static initialiser runs.
PluginRegistry& ThePluginRegistry();

int32_t RegisterPlugin(PluginDescriptor* descriptor);
void* CreatePlugin(int32_t type, const char* className, uint32_t classId);
uint32_t FindPluginID(int32_t type, const char* className, int32_t* outIndex);
// The list goes to the debug print.
void ListPlugins();

// A static object of this kind registers its class, e.g.
//   static PluginRegistration<DataTable, GunDataTable> gGunTable(kPluginDataTable, "GunDataTable", 1008);
template <class Base, class Derived> class PluginRegistration {
public:
    PluginRegistration(int32_t type, const char* className, uint32_t classId)
        : descriptor_(&CreatePluginAs<Base, Derived>, type, className, classId) {
        RegisterPlugin(&descriptor_);
    }
    PluginRegistration(const PluginRegistration&) = delete;
    PluginRegistration& operator=(const PluginRegistration&) = delete;

private:
    PluginDescriptor descriptor_;
};
