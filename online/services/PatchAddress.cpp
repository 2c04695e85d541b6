/*
 * Splits a patch address into server text and path, and judges file names, by plain character
 * scans without any network or file access. Both outputs are filled only when the result is
 * Usable.
 */
#include "online/services/PatchAddress.h"

#include <cstdint>

namespace QenAPI {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass for
// control characters.
bool IsControlOrBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

} // namespace

PatchAddress ParsePatchAddress(std::string_view address, std::string& server, std::string& path) {
    server.clear();
    path.clear();
    // Cutting comes first, so the later checks see just the characters that can reach the outputs.
    address = address.substr(0, kMaxPatchAddress);
    constexpr std::string_view kScheme = "http://";
    if (address.substr(0, kScheme.size()) == kScheme) address.remove_prefix(kScheme.size());
    for (char c : address)
        if (IsControlOrBlank(c)) return PatchAddress::Unsafe;
    const size_t hostEnd = address.find_first_of("/:");
    if (hostEnd == std::string_view::npos || hostEnd == 0) return PatchAddress::HostOnly;
    const std::string_view host = address.substr(0, hostEnd);
    uint16_t port = 80;
    size_t pathStart = hostEnd;
    if (address[hostEnd] == ':') {
        pathStart = address.find('/', hostEnd + 1);
        const std::string_view digits = address.substr(
            hostEnd + 1, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - hostEnd - 1);
        // The decimal number as a 16-bit value; digits stop at the first other character.
        uint32_t value = 0;
        // Masking at each digit wraps large numbers: 65616 becomes 80. A ':' with no digit after
        // it gives port 0, not 80.
        for (char c : digits) {
            if (c < '0' || c > '9') break;
            value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
        }
        port = static_cast<uint16_t>(value);
    }
    server = std::string(host) + ":" + std::to_string(port);
    if (pathStart != std::string_view::npos) path = std::string(address.substr(pathStart));
    return PatchAddress::Usable;
}

// Unlike in an address, a space is allowed here.
bool IsPlainPatchName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPatchName || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace QenAPI
