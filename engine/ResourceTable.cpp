/*
 * Owns named resources in two parallel arrays indexed by the same slot number: objects_ holds the
 * pointers and nodes_ a binary tree ordered by CompareNoCase, starting at root_. FindOrCreate
 * searches first, then Enter stores the object, resets its node and has Insert link it. Append
 * goes straight to Enter, so equal names can coexist. freeSlots_ counts the gaps left by
 * RemoveByName, which lets a failed search skip the scan for one when there is none.
 */
#include "engine/ResourceTable.h"

#include "engine/SortedIndex.h"

ResourceTable::ResourceTable(const char* typeName, int32_t growStep)
    : typeName_(typeName ? typeName : ""), nodes_(growStep), objects_(growStep) {
    objects_.SetOwnsElements(true);
}

ResourceTable::~ResourceTable() {
    Clear();
}

const char* ResourceTable::NameAt(uint16_t node) const {
    const GResource* resource = At(nodes_.At(node)->entry);
    return resource ? resource->name : "";
}

// A miss also has a result: outSlot receives the lowest empty slot, or -1 when there is no gap,
// which FindOrCreate takes as a request to append.
GResource* ResourceTable::FindByName(const char* name, int32_t* outSlot) const {
    uint16_t current = root_;
    while (!IsIndexNone(current) && current < nodes_.Count()) {
        const int c = CompareNoCase(NameAt(current), name);
        if (c == 0) {
            const int32_t slot = nodes_.At(current)->entry;
            if (outSlot) *outSlot = slot;
            return At(slot);
        }
        // Must choose sides exactly as Insert does: a node whose name compares below the wanted
        // one leads to greater, otherwise to lesserOrEqual.
        current = c < 0 ? nodes_.At(current)->greater : nodes_.At(current)->lesserOrEqual;
    }
    if (outSlot) {
        *outSlot = -1;
        const int32_t count = freeSlots_ > 0 ? objects_.Count() : 0;
        for (int32_t i = 0; i < count; ++i) {
            if (!objects_.At(i)) {
                *outSlot = i;
                break;
            }
        }
    }
    return nullptr;
}

void ResourceTable::Insert(int32_t slot) {
    if (slot < 0 || slot >= kMaxSlots || slot >= nodes_.Count() || !At(slot)) return;
    // Linking a node twice would make a cycle.
    if (SortedIndex::IsLinked(root_, nodes_, slot)) return;
    const auto n = static_cast<uint16_t>(slot);
    if (IsIndexNone(root_)) {
        // The node keeps kIndexNone as its parent, which is how ParentSlotOf recognises the root.
        root_ = n;
        return;
    }
    const char* name = NameAt(n);
    uint16_t current = root_;
    for (;;) {
        IndexNode* node = nodes_.At(current);
        // A reference, so that assigning child below writes the link inside the parent node. Equal
        // names go to the lesserOrEqual side.
        uint16_t& child = CompareNoCase(NameAt(current), name) < 0 ? node->greater : node->lesserOrEqual;
        if (IsIndexNone(child)) {
            child = n;
            nodes_.At(slot)->parent = current;
            return;
        }
        current = child;
    }
}

// Returns the address of the link that leads to the node, so a caller can redirect it without
// treating the root separately. The address may point into the node storage and is lost when
// nodes_ grows. An unlinked node has no parent either and also yields &root_.
uint16_t* ResourceTable::ParentSlotOf(int32_t node) {
    if (node < 0 || node >= nodes_.Count()) return nullptr;
    const uint16_t parent = nodes_.At(node)->parent;
    if (IsIndexNone(parent)) return &root_;
    IndexNode* p = nodes_.At(parent);
    return p->greater == node ? &p->greater : &p->lesserOrEqual;
}

void ResourceTable::RemoveByName(GResource* resource) {
    if (!resource) return;
    // The object itself when it is ours: with two resources of one name (made
    // without lookup) the name alone could take the other one.
    int32_t slot = objects_.IndexOf(resource);
    // For a resource that is not in the table, the entry of the same name is removed and deleted
    // instead; the argument itself is not.
    if (slot < 0 && !FindByName(resource->name, &slot)) return;
    GResource* doomed = objects_.At(slot);
    // The table is consistent before the destructor runs, in case it reaches back into the engine.
    if (slot < nodes_.Count()) {
        SortedIndex::Remove(root_, nodes_, slot);
        nodes_.SetAt(slot, IndexNode());
    }
    objects_.SetAt(slot, nullptr);
    if (doomed) ++freeSlots_;
    delete doomed;
}

void ResourceTable::Enter(int32_t slot, GResource* resource) {
    if (slot == objects_.Count()) {
        objects_.Add(resource);
    } else {
        // Filling a gap uses up one free slot; appending above does not touch the count.
        if (slot < objects_.Count() && !objects_.At(slot)) --freeSlots_;
        objects_.SetAt(slot, resource);
    }
    // A released node holds four zeros, which would read as links to slot 0, so its links are set
    // to kIndexNone before Insert.
    const IndexNode fresh = IndexNode::Unlinked(static_cast<uint16_t>(slot));
    if (slot == nodes_.Count()) {
        nodes_.Append(fresh);
    } else {
        nodes_.SetAt(slot, fresh);
    }
    // Comes last because Insert ignores a slot that lacks its object or its node.
    Insert(slot);
}

int32_t ResourceTable::FindOrCreate(const char* name, const std::function<GResource*(const char*)>& make) {
    int32_t slot = -1;
    if (FindByName(name, &slot)) return slot;
    if (slot < 0) {
        slot = objects_.Count();
        if (slot >= kMaxSlots) return -1;
    } else if (slot < nodes_.Count()) {
        // A slot freed without its node being unlinked.
        SortedIndex::Remove(root_, nodes_, slot);
    }
    // Made before anything is stored, so a null result adds no entry and the gap stays available.
    GResource* resource = make ? make(name) : nullptr;
    if (!resource) return -1;
    Enter(slot, resource);
    return slot;
}

int32_t ResourceTable::Append(GResource* resource) {
    if (!resource) return -1;
    const int32_t slot = objects_.Count();
    if (slot >= kMaxSlots) return -1;
    Enter(slot, resource);
    return slot;
}

GResource* ResourceTable::At(int32_t slot) const {
    return slot >= 0 && slot < objects_.Count() ? objects_.At(slot) : nullptr;
}

GResource* ResourceTable::AtHandle(ResourceHandle handle) const {
    // No serial is 0, so neither is any handle given out.
    if (HandleSerial(handle) == 0) return nullptr;
    return At(HandleSlot(handle));
}

ResourceHandle ResourceTable::HandleOf(int32_t slot) const {
    const GResource* resource = At(slot);
    // An empty or out-of-range slot gives 0, which AtHandle turns back into null.
    return resource ? MakeResourceHandle(resource->serial, slot) : 0;
}

void ResourceTable::Clear() {
    // The tree goes first and each slot is emptied before its resource is
    // deleted, so a destructor that looks into the table finds nothing stale.
    root_ = kIndexNone;
    nodes_.Clear(true);
    for (int32_t i = 0; i < objects_.Count(); ++i) {
        GResource* resource = objects_.At(i);
        objects_.SetAt(i, nullptr);
        delete resource;
    }
    // Reset is enough here, since the loop has already deleted the resources and nulled their
    // entries.
    objects_.Reset(true);
    freeSlots_ = 0;
}

// Returns the sum of the MemoryUsage results and overwrites secondBytes with the sum of their
// second figures; both add up in 64 bits.
uint64_t ResourceTable::MemorySum(uint64_t& secondBytes) const {
    uint64_t total = 0;
    secondBytes = 0;
    const int32_t count = objects_.Count();
    for (int32_t i = 0; i < count; ++i) {
        GResource* resource = objects_.At(i);
        if (!resource) continue;
        uint32_t second = 0;
        total += resource->MemoryUsage(second);
        secondBytes += second;
    }
    return total;
}
