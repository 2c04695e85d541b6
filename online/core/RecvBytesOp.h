#pragma once
// Receiving a number of bytes, or everything until the peer closes the
// stream, into memory or into a file, with optional progress notices.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "online/core/ByteBuffer.h"
#include "online/core/Completion.h"
#include "online/core/SocketOp.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {

class RecvBytesOp : public SocketOp {
public:
    // Most bytes a receive without a count keeps in memory; a peer that sends more ends it
    // with WS_RecvMsg_InvalidMessageLength.
    static constexpr uint32_t kMaxUntilClose = 16u << 20;
    // Most bytes written to a file by default, so that its size fits nine digits.
    static constexpr uint32_t kMaxToFile = 999999999u;

    // byteCount 0: until the peer closes the stream.
    RecvBytesOp(uint32_t byteCount, SmartPtr<AsyncSocket> socket);
    ~RecvBytesOp() override;

    WSStatus Continue() override;
    SmartPtr<SocketOp> Clone() override;

    // Before the operation runs: the bytes go to this file ("a+b" to resume,
    // else "wb"), whose times are set to fileTime (seconds, 0 for none) when
    // it is closed. The caller checks where the name leads.
    void SetTargetFile(const std::string& name, bool append, uint32_t fileTime);
    // A RecvChunkOp reaches the completion each time more than chunkSize
    // bytes have come since the last notice.
    void SetChunkCompletion(SmartPtr<AsyncOpCompletion> completion, uint32_t chunkSize);
    // Bytes this receive may add to its file; more ends it with
    // WS_RecvMsg_InvalidMessageLength.
    void SetFileLimit(uint32_t maxBytes) { fileLimit_ = maxBytes; }

    // Null when the bytes went to a file, or before the receive has ended.
    SmartPtr<ByteBuffer> GetBytes() const { return result_; }
    uint32_t GetByteCount() const { return byteCount_.load(); }
    uint32_t GetBytesReceived() const { return bytesReceived_.load(); }

protected:
    WSStatus Start() override { return BeginRecv(); }
    void CleanupHook() override;

    WSStatus BeginRecv();
    WSStatus ContinueRecv();
    void SetByteCount(uint32_t count) { byteCount_ = count; }

private:
    WSStatus FinishRecv(WSStatus status);
    WSStatus CloseFile(WSStatus status);
    void NoteChunk(uint32_t received);

    WriteBuffer receive_{0, false};
    SmartPtr<ByteBuffer> result_;
    std::atomic<uint32_t> byteCount_;
    std::atomic<uint32_t> bytesReceived_{0};
    FILE* file_ = nullptr;
    std::string fileName_;
    bool append_ = false;
    bool openedHere_ = false;
    uint32_t fileTime_ = 0;
    uint32_t fileLimit_ = kMaxToFile;
    SmartPtr<AsyncOpCompletion> chunkCompletion_;
    uint32_t chunkSize_ = 1;
    uint32_t sinceNotice_ = 0;
};

// A progress notice of a receive: holds the receiving operation, whose byte
// count and bytes received tell how far it has come.
class RecvChunkOp : public AsyncOp {
public:
    explicit RecvChunkOp(SmartPtr<RecvBytesOp> receive) : receive_(std::move(receive)) {}
    const SmartPtr<RecvBytesOp>& GetRecvOp() const { return receive_; }

protected:
    void RunHook() override { Finish(WS_Success); }

private:
    SmartPtr<RecvBytesOp> receive_;
};

} // namespace QenAPI
