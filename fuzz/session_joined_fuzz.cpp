// Session messages from outside reaching the joined side: any type, length, origin and channel.
#include "FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    fuzz_session::Services services;
    {
        std::unique_ptr<SessionPrompt> session = fuzz_session::Start(services, false);
        fuzz_session::Feed(*session, data, size);
    }
    ReleasePendingSessionParams();
    SetSessionServices(nullptr);
    return 0;
}
