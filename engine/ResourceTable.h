#pragma once
// The resources of one type, kept by name: an unbalanced binary tree of
// 16-bit links over the slot array (node i names object slot i). Names compare
// without regard to case; equal names go to the lesser-or-equal side. The
// table owns its resources.
#include <cstdint>
#include <functional>

#include "engine/GResource.h"
#include "engine/IndexNodeArray.h"
#include "engine/PtrArray.h"

class ResourceTable {
public:
    // Slots 0..65534: slot 65535 would read as "none" in every link.
    static constexpr int32_t kMaxSlots = kIndexMaxEntries;

    // typeName names the table's type in reports ("sprite", "texture", ...).
    explicit ResourceTable(const char* typeName, int32_t growStep = 20);
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    // Not found: *outSlot receives the lowest free slot, or -1 when there is none.
    GResource* FindByName(const char* name, int32_t* outSlot = nullptr) const;
    // Links node slot, which the caller has stored unlinked, by the name of its
    // object. A free slot or a node already linked is left alone.
    void Insert(int32_t slot);
    // Deletes the resource, unlinks its node and frees its slot: the resource
    // itself when it is in the table, else the one of its name. Null, or a name
    // not in the table, removes nothing.
    void RemoveByName(GResource* resource);
    // The link that points at the node: the parent's child field, or the root;
    // null for a node outside the table.
    uint16_t* ParentSlotOf(int32_t node);

    // The resource of that name, or the one make(name) builds entered into the
    // lowest free slot. Returns the slot; -1 (make not called) when every slot
    // is taken.
    int32_t FindOrCreate(const char* name, const std::function<GResource*(const char*)>& make);
    // Enters a resource under a new slot without looking its name up; -1 (the
    // resource stays the caller's) when every slot is taken.
    int32_t Append(GResource* resource);

    // Null for a free slot or one outside the table.
    GResource* At(int32_t slot) const;
    // The resource of the handle's slot; null for handle 0 (no resource), a
    // free slot or one outside the table. The serial half is not compared.
    GResource* AtHandle(ResourceHandle handle) const;
    ResourceHandle HandleOf(int32_t slot) const;

    // Deletes every resource, locked ones included, and releases the node storage.
    void Clear();
    // Sum of MemoryUsage over the resources; secondBytes receives the sum of their second counts.
    uint64_t MemorySum(uint64_t& secondBytes) const;

    const char* TypeName() const { return typeName_; }
    int32_t SlotCount() const { return objects_.Count(); }
    uint16_t Root() const { return root_; }
    const IndexNodeArray& Nodes() const { return nodes_; }

private:
    const char* NameAt(uint16_t node) const;
    // Stores the resource and a fresh node at the slot and links it.
    void Enter(int32_t slot, GResource* resource);

    const char* typeName_;
    uint16_t root_ = kIndexNone;
    // Null slots below the count; spares the search for one when there is none.
    int32_t freeSlots_ = 0;
    IndexNodeArray nodes_;
    ObjectPtrArray<GResource> objects_;
};
