/*
 * Keeps each name as a tracked heap copy owned by its record, and leaves it to the index to take
 * or refuse the record.
 */
#include "engine/resources/NameSet.h"

#include <cstring>

NameRecord::~NameRecord() {
    TrackedDelete(name_);
}

void NameRecord::SetName(const char* text) {
    TrackedDelete(name_);
    name_ = nullptr;
    if (!text || !*text) return;
    const size_t length = std::strlen(text);
    name_ = static_cast<char*>(TrackedNew(length + 1));
    std::memcpy(name_, text, length + 1);
}

bool NameSet::Add(const char* name) {
    if (Contains(name)) return false;
    auto* record = new NameRecord(name);
    if (index_.Add(record) >= 0) return true;
    // A refused record still belongs to this method, so it is freed here together with its text.
    delete record;
    return false;
}

const char* NameSet::At(int32_t i) const {
    const NameRecord* record = index_.EntryAt(i);
    return record && record->Name() ? record->Name() : "";
}
