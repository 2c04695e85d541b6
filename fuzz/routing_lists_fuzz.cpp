// Group lists and data-object lists kept inside data objects: arbitrary bytes
// to both readers; what they kept must be whole and agree with itself.
#include <cstddef>
#include <cstdint>

#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<uint32_t>(size);
    RoutingGetGroupListOp groups;
    groups.ParseGroupList(data, length);
    for (const auto& [id, group] : groups.Groups) {
        if (id != group->GroupId || group->Members.size() > group->MemberCount) __builtin_trap();
        for (const auto& [client, member] : group->Members)
            if (client != member->ClientId || member->Client) __builtin_trap();
    }
    RoutingReadDataObjectOp objects;
    objects.ParseObjects(data, length);
    uint32_t sum = 0;
    for (const auto& object : objects.Objects) {
        if (!object->Data || object->Data->GetLength() > length) __builtin_trap();
        for (uint32_t i = 0; i < object->Data->GetLength(); ++i)
            sum += object->Data->GetData()[i];
    }
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
