// HTTP answers: the first line as the status line, every further line as a
// header, and each line as a date.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/services/HTTPGetOp.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    static SmartPtr<HTTPGetOp> op(new HTTPGetOp("127.0.0.1", "/"));
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        HTTPGetOp::ParseHTTPDate(line);
        if (first ? op->HandleStatusLine(line) : op->HandleHeaderLine(line)) break;
        first = false;
    }
    return 0;
}
