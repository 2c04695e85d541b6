#pragma once
// A scroll list of entries that expire unless refreshed: the games announced on the LAN.
#include <cstdint>
#include <vector>

#include "game/data/ScrollList.h"

// What an announcement tells the list about one entry.
struct TimedListRecord {
    const char* name = "";
    uint32_t removed = 0; // set: the entry goes
};

class TimedScrollList : public ScrollList {
public:
    static constexpr uint32_t kExpiryMs = 25000;
    static constexpr size_t kNameSize = 32;

    using ScrollList::ScrollList;

    int32_t GetItemCount() override { return static_cast<int32_t>(entries_.size()); }
    const char* GetItemText(int32_t index) override;
    void Update() override;

    // Adds the entry of the id or refreshes its name and time; a removal flag takes it out.
    void UpdateItem(const TimedListRecord& record, uint32_t id);
    // A pinned entry never expires.
    void SetPinned(uint32_t id, bool pinned);
    int32_t FindItem(uint32_t id) const;
    uint32_t ItemId(int32_t index) const { return entries_[static_cast<size_t>(index)].id; }

private:
    struct Entry {
        char name[kNameSize] = "";
        uint32_t id = 0;
        uint32_t stamp = 0;
        bool pinned = false;
    };
    void RemoveAt(size_t index);

    std::vector<Entry> entries_;
};
