/*
 * Holds one key and its value as owned, tracked copies of text, and finds a pair by key in a list,
 * ignoring case.
 */
#include "game/entity/GKeyValue.h"

#include <cstring>

#include "engine/EngineUtils.h"

namespace {

char* CopyText(const char* text) {
    // Null text is copied as an empty string, one byte for the terminator.
    const size_t length = text ? std::strlen(text) : 0;
    char* block = static_cast<char*>(TrackedNew(length + 1));
    if (length) std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

} // namespace

GKeyValue::~GKeyValue() {
    TrackedDelete(key_);
    TrackedDelete(value_);
}

void GKeyValue::Set(const char* newKey, const char* newValue) {
    // Both copies are made before the old texts go, so Set may be given the pair's own key or
    // value.
    char* key = CopyText(newKey);
    char* value = CopyText(newValue);
    TrackedDelete(key_);
    TrackedDelete(value_);
    key_ = key;
    value_ = value;
}

GKeyValue* GKeyValue::Find(const PtrArray& pairs, const char* key) {
    const int32_t n = pairs.Count();
    for (int32_t i = 0; i < n; ++i) {
        auto* pair = static_cast<GKeyValue*>(pairs.At(i));
        if (pair && StrEqualNoCase(pair->Key(), key)) return pair;
    }
    return nullptr;
}
