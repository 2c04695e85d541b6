#pragma once
// A set of names compared without regard to case, kept in the order they were
// added. The search-path loader shares one among all the managers it builds so
// that the first manager to supply a name wins.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"

class NameRecord : public TrackedObject {
public:
    explicit NameRecord(const char* text) { SetName(text); }
    virtual ~NameRecord();
    NameRecord(const NameRecord&) = delete;
    NameRecord& operator=(const NameRecord&) = delete;

    // Frees the old text and keeps a copy; null or empty text keeps null.
    void SetName(const char* text);
    // Null stands for the empty name.
    const char* Name() const { return name_; }

private:
    char* name_ = nullptr; // owned (TrackedNew)
};

inline IndexKey NameRecordKey(const NameRecord& record) {
    return IndexKey{record.Name(), nullptr, 0};
}

class NameSet {
public:
    NameSet() = default;

    bool Contains(const char* name) const { return index_.Find(name) >= 0; }
    // False when the name is already there or the set is full (kIndexMaxEntries).
    bool Add(const char* name);
    void Clear() { index_.Clear(); }

    int32_t Count() const { return index_.Count(); }
    // In the order added; "" for the empty name.
    const char* At(int32_t i) const;

private:
    EntryIndex<NameRecord, &NameRecordKey> index_{20};
};
