#pragma once
// What a patch download takes from the unauthenticated directory, checked
// before anything is fetched: the address, split into the server text and the
// path, and the name the file is saved under.
#include <cstddef>
#include <string>
#include <string_view>

namespace QenAPI {

inline constexpr size_t kMaxPatchAddress = 255;
inline constexpr size_t kMaxPatchName = 255;

enum class PatchAddress { Usable, HostOnly, Unsafe };

// At most 255 characters of the address, without a leading "http://": the host up to the first
// '/' or ':', the port after a ':' (16 bits, 80 without one), the server text "host:port" and the
// path from its '/' on (empty without one). HostOnly when nothing follows the host or the host is
// empty; Unsafe when a blank or control character would reach the request.
PatchAddress ParsePatchAddress(std::string_view address, std::string& server, std::string& path);

// A plain file name: not empty, at most 255 characters, no separator, no drive, not "." or "..",
// no control character.
bool IsPlainPatchName(std::string_view name);

} // namespace QenAPI
