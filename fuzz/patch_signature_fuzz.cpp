// The patch signature check over arbitrary signatures and key files: the
// first byte splits the rest into the signature and the key file. Nothing
// made up passes under the publisher's key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/services/PatchSignature.h"

using namespace QenAPI;

namespace {

// The test publisher's public key.
const char kPublisher[] = "-----BEGIN PUBLIC KEY-----\n"
                          "MCowBQYDK2VwAyEA9DlusSMoOzt+AHlbM8qbiU8ooXXkOr20uXcV2burkfI=\n"
                          "-----END PUBLIC KEY-----\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t split = std::min<size_t>(data[0] + (size > 300 ? data[0] : 0), size - 1);
    const uint8_t* signature = data + 1;
    const uint8_t* key = data + 1 + split;
    const size_t keyLength = size - 1 - split;
    static const uint8_t digest[kPatchDigestBytes] = {1, 2, 3, 4, 5, 6, 7, 8};
    VerifyPatchDigest(digest, "vesk-2.2.exe", signature, split, key, keyLength);
    if (VerifyPatchDigest(digest, "vesk-2.2.exe", signature, split, reinterpret_cast<const uint8_t*>(kPublisher),
                          sizeof kPublisher - 1))
        std::abort(); // a forgery
    return 0;
}
