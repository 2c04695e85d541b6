// The patch address and the file name from the directory: the split never
// lets a blank or control character into the request, and a name taken as
// plain never leaves the downloads folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/services/PatchAddress.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string server, path;
    if (ParsePatchAddress(text, server, path) == PatchAddress::Usable) {
        const size_t colon = server.rfind(':');
        if (colon == std::string::npos || colon == 0 || server.size() > kMaxPatchAddress + 6) std::abort();
        if (!path.empty() && path[0] != '/') std::abort();
        for (char c : server + path)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) std::abort();
    } else if (!server.empty() || !path.empty()) {
        std::abort();
    }
    if (IsPlainPatchName(text)) {
        if (text.empty() || text.size() > kMaxPatchName || text == "." || text == "..") std::abort();
        if (text.find_first_of("/\\:") != std::string_view::npos) std::abort();
        if (text.find('\0') != std::string_view::npos) std::abort();
    }
    return 0;
}
