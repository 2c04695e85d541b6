#pragma once
// Profile fields of an account update, and the reference lists that go with
// profile data (countries, age ranges, states), loaded once per process from
// the library's files or, where a file is missing, from built-in copies.
#include <cstdint>
#include <map>
#include <string>

#include "online/core/ByteBuffer.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {

class ProfileData : public RefCount {
public:
    ProfileData();
    ~ProfileData() override = default;

    // The fields, each a u16 type and a u16 length; returns how many.
    uint16_t Pack(WriteBuffer& out, bool withValues) const;

    std::map<uint16_t, bool>& Flags() { return flags_; }
    void SetBlob(uint16_t id, SmartPtr<ByteBuffer> blob);

    static void LoadReferenceLists();
    static const std::map<uint16_t, std::string>& Countries();
    static const std::map<uint16_t, std::string>& AgeRanges();
    static const std::map<std::u16string, std::string>& States();

    // The readers of the three files, one entry a line: a number (or a word
    // for the states) and the rest of the line, which must not be empty.
    // Texts are cut at 1023 characters and the rest of their line skipped.
    static constexpr size_t kMaxText = 1023;
    static void ReadNumberedList(const char* data, size_t size, std::map<uint16_t, std::string>& out);
    static void ReadWordList(const char* data, size_t size, std::map<std::u16string, std::string>& out);

private:
    std::map<uint16_t, bool> flags_;
    uint16_t blobId_ = 0;
    SmartPtr<ByteBuffer> blob_;
    uint8_t fixed1_ = 0;
    uint8_t fixed2_ = 0;
    uint16_t fixed3_ = 0;
};

} // namespace QenAPI
