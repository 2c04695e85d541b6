#pragma once
// The three date forms of HTTP/1.1, written from seconds since 1970 (UTC).
#include <cstdint>
#include <string>

namespace testservice {

enum class HttpDateForm { Rfc1123, Rfc850, Asctime };

std::string FormatHttpDate(int64_t seconds, HttpDateForm form);

} // namespace testservice
