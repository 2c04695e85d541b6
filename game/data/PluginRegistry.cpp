/*
 * Keeps a list of descriptors from which objects are created by class name or numeric ID within a
 * type. Descriptors are searched in the order of registration and the first match decides, both
 * when a new one is checked for conflicts and when an object is created. A name with "*" stands
 * for all names that share the part before it. The free functions at the end work on one shared
 * registry.
 */
#include "game/data/PluginRegistry.h"

#include "engine/SortedIndex.h"

#include <cstdio>
#include <cstring>

namespace {

const char* TypeWord(int32_t type) {
    switch (type) {
    case kPluginEntity:
        return "entity";
    case kPluginDataTable:
        return "data table";
    case kPluginEffect:
        return "effect";
    case kPluginCharItem:
        return "charitem";
    default:
        return "unknown";
    }
}

// "door*" gives 4. A name without a star, or with the star in first place, gives 0, which
// MatchesName treats as a plain whole-name comparison.
int32_t PrefixLength(const char* name) {
    if (!name) return 0;
    const char* star = std::strchr(name, '*');
    return star ? static_cast<int32_t>(star - name) : 0;
}

} // namespace

PluginDescriptor::PluginDescriptor(Factory factory_, int32_t type_, const char* className_, uint32_t classId_)
    : factory(factory_), type(type_), className(className_), classId(classId_), prefixLength(PrefixLength(className_)) {
}

bool PluginDescriptor::MatchesID(int32_t type_, uint32_t id) const {
    return type == type_ && classId == id;
}

bool PluginDescriptor::MatchesName(int32_t type_, const char* name) const {
    // A descriptor or a request without a name matches nothing by name; such a descriptor can
    // still be found by its ID.
    if (type != type_ || !className || !name) return false;
    if (prefixLength == 0) return CompareNoCase(className, name) == 0;
    return CompareNoCaseN(className, name, static_cast<size_t>(prefixLength)) == 0;
}

// Returns the new count on success, the unchanged count when the list is full or the descriptor is
// null, and 1 on a conflict. The first successful registration also returns 1, so the result alone
// does not prove a refusal.
int32_t PluginRegistry::Register(PluginDescriptor* descriptor) {
    if (count_ >= kMaxPlugins) return count_;
    if (!descriptor) return count_;
    // Printed before the conflict check, so refused descriptors show up in the output too.
    if (debugOutput_) {
        char line[256];
        std::snprintf(line, sizeof line, "Registering plugin: type=%d, class name='%s'\n",
                      static_cast<int>(descriptor->type), descriptor->className ? descriptor->className : "");
        debugOutput_(line);
    }
    // Order matters: "door1" followed by "door*" registers both, and "door1" keeps its own factory
    // because it is found first. The other way round "door1" is refused.
    for (int32_t i = 0; i < count_; ++i) {
        // The earlier descriptor compares, so a registered prefix refuses the names it covers.
        if (descriptors_[i]->MatchesName(descriptor->type, descriptor->className)) return 1;
        if (descriptors_[i]->MatchesID(descriptor->type, descriptor->classId)) return 1;
    }
    descriptors_[count_++] = descriptor;
    return count_;
}

// A non-null className selects by name and classId is then ignored; otherwise the ID decides. Once
// a descriptor matches, no later one is tried, even if it yields null.
void* PluginRegistry::Create(int32_t type, const char* className, uint32_t classId) const {
    for (int32_t i = 0; i < count_; ++i) {
        const PluginDescriptor* d = descriptors_[i];
        if (className) {
            if (!d->MatchesName(type, className)) continue;
            // ID 0 marks a descriptor that cannot be created by name.
            if (d->classId == 0) return nullptr;
        } else {
            if (!d->MatchesID(type, classId)) continue;
            if (!d->className) return nullptr;
        }
        return d->factory ? d->factory() : nullptr;
    }
    return nullptr;
}

uint32_t PluginRegistry::FindID(int32_t type, const char* className, int32_t* outIndex) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (descriptors_[i]->MatchesName(type, className)) {
            if (outIndex) *outIndex = i;
            return descriptors_[i]->classId;
        }
    }
    // The index tells a miss from a match whose ID is 0, as both return 0.
    if (outIndex) *outIndex = -1;
    return 0;
}

void PluginRegistry::List(PluginTextSink print) const {
    if (!print) return;
    char line[256];
    print("Loaded plugins:");
    for (int32_t i = 0; i < count_; ++i) {
        const PluginDescriptor* d = descriptors_[i];
        // A line too long for the buffer is cut, not overrun.
        std::snprintf(line, sizeof line, "  class type='%s', name='%s', ID=%u", TypeWord(d->type),
                      d->className ? d->className : "", static_cast<unsigned>(d->classId));
        print(line);
    }
    std::snprintf(line, sizeof line, "%d plugins total", static_cast<int>(count_));
    print(line);
}

PluginRegistry& ThePluginRegistry() {
    // Built on first use, so registrations from any static initialiser find it ready.
    static PluginRegistry registry;
    return registry;
}

int32_t RegisterPlugin(PluginDescriptor* descriptor) {
    return ThePluginRegistry().Register(descriptor);
}

void* CreatePlugin(int32_t type, const char* className, uint32_t classId) {
    return ThePluginRegistry().Create(type, className, classId);
}

uint32_t FindPluginID(int32_t type, const char* className, int32_t* outIndex) {
    return ThePluginRegistry().FindID(type, className, outIndex);
}

void ListPlugins() {
    ThePluginRegistry().List(&DebugPrintLine);
}
