#pragma once
// INI profile strings with the Win32 profile semantics: sections and keys
// compare without regard to case, CR, LF and CR LF all end lines, values are
// trimmed. Writes replace the file through a temporary file.
#include <cstdint>

namespace plat {

// key null: the section's key names, each terminated, a second terminator at
// the end; section null: the section names in the same form. Otherwise the
// value or the default. Returns the characters copied (not counting the last
// terminator); the buffer always ends in a terminator when size > 0.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* fileName);
uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
// key null deletes the section; value null deletes the key.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

} // namespace plat
