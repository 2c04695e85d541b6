// Directory replies: the input is a run of replies, each behind a u16 length,
// fed to a three-path multi-get (its cursor and failure count) and to the
// plain reply parser.
#include <cstddef>
#include <cstdint>

#include "online/core/ReadBuffer.h"
#include "online/services/GetDirOp.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(SmartPtr<ServerContext>(new ServerContext)));
    for (const char16_t* path : {u"/A", u"/B", u"/C"})
        op->AddPath(path);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        at += 2;
        SmartPtr<ByteBuffer> reply(new ByteBuffer(data + at, static_cast<uint32_t>(n), false));
        at += n;
        op->SetReply(reply);
        try {
            if (op->CheckResponse() != WS_ServerReq_Recv) break;
        } catch (const ReadBufferException&) {
            break;
        }
        DirEntityList list;
        try {
            ParseDirEntityReply(reply->GetData(), reply->GetLength(), list);
        } catch (const ReadBufferException&) {
        }
        for (const auto& entity : list)
            entity->GetNetAddress();
    }
    return 0;
}
