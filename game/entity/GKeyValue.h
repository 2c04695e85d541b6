#pragma once
// A key/value pair of texts, the unit of an entity's spawn keys, and the
// owning list of pairs that scenes and entity creation build.
#include <cstdint>

#include "engine/PtrArray.h"

class GKeyValue : public TrackedObject {
public:
    GKeyValue() = default;
    GKeyValue(const char* key, const char* value) { Set(key, value); }
    ~GKeyValue();
    GKeyValue(const GKeyValue&) = delete;
    GKeyValue& operator=(const GKeyValue&) = delete;

    // Replaces both with copies; null becomes the empty text.
    void Set(const char* newKey, const char* newValue);
    const char* Key() const { return key_ ? key_ : ""; }
    const char* Value() const { return value_ ? value_ : ""; }

    // The first pair in list order whose key equals the given one without regard to case.
    static GKeyValue* Find(const PtrArray& pairs, const char* key);

private:
    char* key_ = nullptr;   // owned (TrackedNew)
    char* value_ = nullptr; // owned (TrackedNew)
};

// Pointer array (grow step 20) that deletes its pairs.
class KeyValueList : public PtrArray {
public:
    KeyValueList() : PtrArray(20) {}
    ~KeyValueList() override { Clear(true); }
    void DeleteElement(void* element) override { delete static_cast<GKeyValue*>(element); }
    GKeyValue* At(int32_t i) const { return static_cast<GKeyValue*>(PtrArray::At(i)); }
    void Append(const char* key, const char* value) { Add(new GKeyValue(key, value)); }
};
