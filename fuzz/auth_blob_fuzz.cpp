// The three blob parsers on arbitrary bytes, then the key block's
// certificate check over what parsed.
#include <cstddef>
#include <cstdint>

#include "online/services/AuthCertificate.h"
#include "online/services/AuthPubKeyBlock.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    if (size > 65535) return 0; // blobs travel behind a u16 length
    const auto length = static_cast<uint32_t>(size);
    SmartPtr<AuthCertificate> first(new AuthCertificate(data, length));
    SmartPtr<Auth2Certificate> second(new Auth2Certificate(data, length));
    SmartPtr<AuthPubKeyBlock> block(new AuthPubKeyBlock(data, length));
    first->UnpackRaw();
    second->UnpackRaw();
    block->UnpackRaw();
    block->VerifyCertificate(*first);
    block->VerifyCertificate(*second);
    first->Matches(0, 0, 1);
    second->Matches(0, 0, 1);
    second->IsExpired(0);
    return 0;
}
