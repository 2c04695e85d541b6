// The three reference-list readers on arbitrary file contents.
#include <cstddef>
#include <cstdint>

#include "online/services/ProfileData.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input has no terminating zero, so both readers must stop at the size passed with it.
    const char* text = reinterpret_cast<const char*>(data);
    std::map<uint16_t, std::string> numbered;
    ProfileData::ReadNumberedList(text, size, numbered);
    std::map<std::u16string, std::string> words;
    ProfileData::ReadWordList(text, size, words);
    // A text of exactly kMaxText passes; one longer traps, which the fuzzer records as a crash.
    for (const auto& [code, name] : numbered)
        if (name.size() > ProfileData::kMaxText) __builtin_trap();
    // Here the key is text too, so it has the same limit, counted in UTF-16 units where the name
    // counts bytes.
    for (const auto& [word, name] : words)
        if (word.size() > ProfileData::kMaxText || name.size() > ProfileData::kMaxText) __builtin_trap();
    return 0;
}
