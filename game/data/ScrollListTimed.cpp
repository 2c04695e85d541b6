/*
 * Keeps each unpinned row until its entry has gone more than kExpiryMs without a refresh.
 * UpdateItem adds an entry or renews its stamp, and Update drops the stale ones. Both remove rows
 * through RemoveAt, which also repairs the selection, the hover and the scroll position.
 */
#include "game/data/ScrollListTimed.h"

#include "engine/EngineUtils.h"
#include "platform/clock.h"

const char* TimedScrollList::GetItemText(int32_t index) {
    if (index < 0 || index >= GetItemCount()) return "";
    return entries_[static_cast<size_t>(index)].name;
}

int32_t TimedScrollList::FindItem(uint32_t id) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

void TimedScrollList::UpdateItem(const TimedListRecord& record, uint32_t id) {
    const int32_t found = FindItem(id);
    if (record.removed) {
        if (found >= 0) RemoveAt(static_cast<size_t>(found));
        return;
    }
    if (found < 0) {
        entries_.emplace_back();
        entries_.back().id = id;
    }
    // Taken after the insertion, which may move the entries in memory; found still holds the
    // earlier search result, so a negative value means the new last entry.
    Entry& entry = found < 0 ? entries_.back() : entries_[static_cast<size_t>(found)];
    SafeStrCopy(entry.name, record.name ? record.name : "", sizeof entry.name);
    entry.stamp = plat::GetTickCount();
}

void TimedScrollList::SetPinned(uint32_t id, bool pinned) {
    const int32_t found = FindItem(id);
    if (found >= 0) entries_[static_cast<size_t>(found)].pinned = pinned;
}

void TimedScrollList::Update() {
    const uint32_t now = plat::GetTickCount();
    // Runs backwards so that an erase shifts only entries already checked.
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& entry = entries_[i];
        // Unsigned difference: the clock wraps.
        if (!entry.pinned && now - entry.stamp > kExpiryMs) RemoveAt(i);
    }
}

// The selection and the view stay on rows that exist.
void TimedScrollList::RemoveAt(size_t index) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    const auto removed = static_cast<int32_t>(index);
    // With row 3 selected, removing row 1 moves the selection to 2.
    if (selectedRow_ == removed)
        selectedRow_ = -1;
    else if (selectedRow_ > removed)
        --selectedRow_;
    if (hoverRow_ >= GetItemCount()) hoverRow_ = -1;
    // A zero step just clamps firstRow_ to the shorter list.
    ScrollBy(0);
}
