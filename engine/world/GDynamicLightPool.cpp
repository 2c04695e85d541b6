/*
 * Hands out light entries and chains them to faces through link words, from two fixed arrays that
 * simply stop giving when full.
 */
#include "engine/world/GDynamicLightPool.h"

GDynamicLightEntry* GDynamicLightPool::Take() {
    if (entriesUsed_ >= kEntries) return nullptr;
    GDynamicLightEntry* entry = &entries_[entriesUsed_++];
    *entry = GDynamicLightEntry{};
    return entry;
}

void GDynamicLightPool::Link(const GDynamicLightEntry* entry, uint32_t& faceWord) {
    if (linksUsed_ >= kLinks || !entry) return;
    const auto index = static_cast<uint32_t>(entry - entries_);
    if (faceWord == 0xFFFFFFFF) {
        faceWord = 0xFFFF0000 | index;
        return;
    }
    // A further light goes in just behind the first. If the word is 0xFFFF0003 and no links are
    // used, adding entry 7 stores 0xFFFF0007 in link 0 and leaves the word 0x00000003.
    links_[linksUsed_] = index | (faceWord & 0xFFFF0000);
    faceWord = (faceWord & 0xFFFF) | static_cast<uint32_t>(linksUsed_) << 16;
    ++linksUsed_;
}
