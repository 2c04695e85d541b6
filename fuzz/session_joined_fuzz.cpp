// Session messages from outside reaching the joined side: any type, length, origin and channel.
#include "FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_session::RunOne(data, size, false);
}
