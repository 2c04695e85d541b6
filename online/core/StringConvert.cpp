/*
 * Converts between code page 1252 and UTF-16 in two layers: the buffer functions write at most
 * count units, and the string functions call them with a buffer one unit larger, then read the
 * result up to its first NUL.
 */
#include "online/core/StringConvert.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace QenAPI {

namespace {

template <class Out> size_t CopyInto(Out* out, const std::basic_string<Out>& converted, size_t count) {
    const size_t n = std::min(converted.size(), count);
    std::copy_n(converted.data(), n, out);
    // With count 4, "ab" is followed by a NUL; with count 2 it fills out and gets none.
    if (n < count) out[n] = 0;
    return n;
}

} // namespace

char16_t* MultiByteToWide(char16_t* out, const char* text, size_t count) {
    if (!out) return nullptr;
    out[0] = 0;
    if (text && count != 0) CopyInto(out, plat::Cp1252ToUtf16(std::string_view(text, count)), count);
    return out;
}

char* WideToMultiByte(char* out, const char16_t* text, size_t count) {
    if (!out) return nullptr;
    out[0] = 0;
    if (text && count != 0) CopyInto(out, plat::Utf16ToCp1252(std::u16string_view(text, count)), count);
    return out;
}

std::u16string StringToWString(const std::string& text) {
    if (text.empty()) return {};
    // The extra zero unit ends the result even when the conversion fills all text.size() units.
    std::vector<char16_t> buffer(text.size() + 1, u'\0');
    MultiByteToWide(buffer.data(), text.data(), text.size());
    return std::u16string(buffer.data()); // up to the first NUL
}

std::string WStringToString(const std::u16string& text) {
    if (text.empty()) return {};
    std::vector<char> buffer(text.size() + 1, '\0');
    WideToMultiByte(buffer.data(), text.data(), text.size());
    return std::string(buffer.data());
}

} // namespace QenAPI
