// Login replies on arbitrary bytes, in the key-block step and the login step.
// The first byte chooses: bit 0 the step, bit 1 whether the rest is
// plaintext sealed under the session key (so the inner items are reached),
// bit 2 a challenge rather than a login reply around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"
#include "online/services/GetCertOp.h"
#include "platform/platform.h"
#include "platform/secret.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SmartPtr<AuthContext> context = [] {
        plat::Initialise(plat::Backend::Headless);
        char name[] = "/tmp/login_reply_fuzz_XXXXXX";
        if (mkdtemp(name)) plat::SetSecretKeyFolder(name);
        return SmartPtr<AuthContext>(new AuthContext);
    }();
    if (size < 1 || size > 65536) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    BlowfishKey key;
    const uint8_t keyBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    key.SetKey(keyBytes, sizeof keyBytes);
    SmartPtr<GetCertOp> op(new GetCertOp(context));
    op->SetAttemptForTest(mode & 1 ? 2 : 1, key, SmartPtr<AuthPubKeyBlock>(new AuthPubKeyBlock(nullptr, 0)));
    WriteBuffer reply(0, false);
    if (mode & 2) {
        SmartPtr<ByteBuffer> sealed = key.Encrypt(data, static_cast<uint32_t>(size));
        reply.AppendByte(5);
        reply.AppendShort(12);
        if (mode & 4) {
            reply.AppendShort(4);
            reply.AppendBuffer(sealed.get(), 2);
        } else {
            reply.AppendShort(6);
            reply.AppendShort(0);
            reply.AppendByte(0);
            reply.AppendByte(0);
            reply.AppendBytes(sealed->GetData(), sealed->GetLength());
        }
    } else {
        reply.AppendBytes(data, static_cast<uint32_t>(size));
    }
    op->SetReply(reply.ToByteBuffer(true));
    try {
        op->CheckResponse();
    } catch (const ReadBufferException&) {
    }
    return 0;
}
