#pragma once
// The game's text is bytes in code page 1252; the desktop speaks UTF-8.
#include <string>
#include <string_view>

namespace plat {

std::string Cp1252ToUtf8(std::string_view text);
// Characters that code page 1252 lacks become '?'.
std::string Utf8ToCp1252(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);
// One code point to its 1252 byte, or 0 when 1252 has none.
unsigned char CodePointToCp1252(char32_t cp);
char32_t Cp1252ToCodePoint(unsigned char c);

} // namespace plat
