#pragma once
// The per-view pools through which dynamic lights reach faces: up to 250
// light entries and 5000 further links, emptied after every rendered view. A
// face's link word holds an entry index in its low half and the next link in
// its high half (0xFFFF ends the chain; all ones: no light).
#include <cstdint>

#include "engine/math/GVector.h"

class GWorldLight;

struct GDynamicLightEntry {
    GVector origin{0, 0, 0};
    GVector aim{0, 0, 0};
    GVector boxMin{0, 0, 0};
    GVector boxMax{0, 0, 0};
    GWorldLight* light = nullptr;
};

class GDynamicLightPool {
public:
    static constexpr int32_t kEntries = 250;
    static constexpr int32_t kLinks = 5000;
    static constexpr uint16_t kEndOfChain = 0xFFFF;

    // The next free entry, or null when every one is used this view.
    GDynamicLightEntry* Take();
    // Puts the entry at the head of the face's chain; nothing once the links run out.
    void Link(const GDynamicLightEntry* entry, uint32_t& faceWord);
    void Reset() { entriesUsed_ = 0, linksUsed_ = 0; }

    GDynamicLightEntry& Entry(uint32_t index) { return entries_[index % kEntries]; }
    uint32_t LinkAt(uint32_t index) const { return links_[index % kLinks]; }
    int32_t EntriesUsed() const { return entriesUsed_; }
    int32_t LinksUsed() const { return linksUsed_; }

    // Calls visit(entry) for each light of a face's chain, first to last.
    template <typename Visit> void ForEachInChain(uint32_t faceWord, Visit visit) {
        if (faceWord == 0xFFFFFFFF) return;
        uint32_t word = faceWord;
        // A chain never holds more links than the pool, which also ends a corrupt one.
        for (int32_t steps = 0; steps <= kLinks; ++steps) {
            visit(Entry(word & 0xFFFF));
            const uint32_t next = word >> 16;
            if (next == kEndOfChain || next >= static_cast<uint32_t>(linksUsed_)) return;
            word = links_[next];
        }
    }

private:
    GDynamicLightEntry entries_[kEntries];
    uint32_t links_[kLinks] = {};
    int32_t entriesUsed_ = 0;
    int32_t linksUsed_ = 0;
};
