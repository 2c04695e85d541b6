#pragma once
// The byte string the crypto classes pass around by value.
#include <cstdint>
#include <vector>

namespace QenAPI {

using ByteString = std::vector<uint8_t>;

} // namespace QenAPI
