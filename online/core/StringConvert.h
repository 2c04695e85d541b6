#pragma once
// Narrow text (the game's code page 1252) to the service's UTF-16 and back.
#include <cstddef>
#include <string>

namespace QenAPI {

// The text up to its first NUL, converted; a failure gives an empty string.
std::u16string StringToWString(const std::string& text);
std::string WStringToString(const std::u16string& text);

// Convert count units of text into out, which holds count units (at least
// one). A null out does nothing and gives null; a null text leaves out empty.
// Not terminated unless the text gives fewer units than count.
char16_t* MultiByteToWide(char16_t* out, const char* text, size_t count);
char* WideToMultiByte(char* out, const char16_t* text, size_t count);

} // namespace QenAPI
