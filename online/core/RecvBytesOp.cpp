/*
 * Collects bytes from a stream over as many steps as it takes, keeping its progress in members so
 * that a step can time out and a later one go on. BeginRecv clears that progress and opens the
 * target file, and ContinueRecv loops until the count is reached, the stream ends or the time is
 * up. FinishRecv then closes the file or turns the collected bytes into the result.
 */
#include "online/core/RecvBytesOp.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace QenAPI {

namespace {

constexpr uint32_t kBlock = 1024;
// Room is made as bytes come, at most this much ahead: a count announced by
// the peer does not reserve memory the peer never sends.
constexpr uint32_t kMaxAhead = 256 * 1024;

void SetFileTime(const std::string& name, uint32_t seconds) {
    // Only the modification time can be set this way; the access time is left.
    const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
    // A time that cannot be set does not fail the receive; the file keeps the one it has.
    std::error_code ignored;
    std::filesystem::last_write_time(plat::ResolvePath(name), std::chrono::file_clock::from_sys(when), ignored);
}

} // namespace

RecvBytesOp::RecvBytesOp(uint32_t byteCount, SmartPtr<AsyncSocket> socket)
    : SocketOp(std::move(socket), true, false, false), byteCount_(byteCount) {}

RecvBytesOp::~RecvBytesOp() = default;

SmartPtr<SocketOp> RecvBytesOp::Clone() {
    return SmartPtr<SocketOp>(new RecvBytesOp(byteCount_, GetSocket()));
}

void RecvBytesOp::SetTargetFile(const std::string& name, bool append, uint32_t fileTime) {
    fileName_ = name;
    append_ = append;
    fileTime_ = fileTime;
}

void RecvBytesOp::SetChunkCompletion(SmartPtr<AsyncOpCompletion> completion, uint32_t chunkSize) {
    chunkCompletion_ = std::move(completion);
    // At least 1, because NoteChunk takes a remainder by this value.
    chunkSize_ = std::max<uint32_t>(chunkSize, 1);
}

WSStatus RecvBytesOp::BeginRecv() {
    // Everything is cleared here because one operation can begin more than once: RecvMsgOp does so
    // for the prefix and again for the body.
    bytesReceived_ = 0;
    sinceNotice_ = 0;
    openedHere_ = false;
    result_ = nullptr;
    receive_.Reset();
    if (!file_ && !fileName_.empty()) {
        file_ = plat::OpenFile(fileName_, append_ ? "a+b" : "wb");
        if (!file_) return WS_FailedToOpenFile;
        openedHere_ = true;
    }
    // A count of 1000 reserves 1000 bytes, a count of 1000000 only 262144; the rest is made room
    // for as it arrives.
    if (byteCount_ != 0 && !file_) receive_.Reserve(std::min(byteCount_.load(), kMaxAhead));
    return ContinueRecv();
}

WSStatus RecvBytesOp::Continue() {
    return ContinueRecv();
}

WSStatus RecvBytesOp::ContinueRecv() {
    const SmartPtr<AsyncSocket>& socket = GetSocket();
    const uint32_t count = byteCount_;
    for (;;) {
        socket->WaitForRead(TimeLeft());
        uint32_t received = 0;
        WSStatus status;
        // Never more than the bytes still missing: what follows belongs to
        // whoever reads next.
        const uint32_t missing = count != 0 ? count - bytesReceived_ : 0;
        // Bytes for a file, or without a known count, pass through a small stack block, so the
        // limits below are checked before anything is kept.
        if (count == 0 || file_) {
            uint8_t block[kBlock];
            const uint32_t want = count == 0 ? kBlock : std::min(missing, kBlock);
            status = socket->Recv(block, want, &received);
            if (received != 0) {
                if (file_) {
                    // Checked before the write, so a block that would cross the limit is not
                    // written, not even in part. What was written earlier stays in the file.
                    if (bytesReceived_ + received > fileLimit_) {
                        CloseFile(WS_Success);
                        return WS_RecvMsg_InvalidMessageLength;
                    }
                    if (std::fwrite(block, 1, received, file_) != received) {
                        CloseFile(WS_Success);
                        return WS_FailedToWriteToFile;
                    }
                } else if (receive_.GetLength() + received > kMaxUntilClose) {
                    // The peer decides how much comes; the cap keeps memory bounded.
                    receive_.Reset();
                    return WS_RecvMsg_InvalidMessageLength;
                } else {
                    receive_.AppendBytes(block, received);
                }
            }
        } else {
            const uint32_t want = std::min(missing, kMaxAhead);
            // The socket writes straight behind the bytes already held, so the room must exist
            // before the pointer is taken. With 300000 bytes missing, one pass asks for 262144 at
            // most.
            receive_.EnsureSpace(want);
            status = socket->Recv(receive_.GetData() + receive_.GetLength(), want, &received);
            receive_.SetLength(receive_.GetLength() + received);
        }
        bytesReceived_ += received;
        if (received != 0) NoteChunk(received);

        // A closed stream is a success only without a count. With one, the shutdown status is
        // returned below, as the bytes are incomplete.
        if ((count != 0 && bytesReceived_ == count) || (count == 0 && status == WS_AsyncSocket_Shutdown))
            return FinishRecv(WS_Success);
        if (status != WS_TimedOut && status != WS_Success) return status;
        // A time-out with time left goes round again. With none left, the progress stays in the
        // members for the next Continue.
        if (status == WS_TimedOut && TimeLeft() == 0) return WS_TimedOut;
    }
}

void RecvBytesOp::NoteChunk(uint32_t received) {
    if (!chunkCompletion_) return;
    sinceNotice_ += received;
    if (sinceNotice_ <= chunkSize_) return;
    SmartPtr<RecvChunkOp> notice(new RecvChunkOp(this));
    notice->SetCompletion(chunkCompletion_);
    notice->Run(GetMode(), 0);
    // The surplus counts toward the next notice. With a chunk size of 1000, receives of 900 and
    // 1024 bytes give one notice at 1924 and carry 924 over.
    sinceNotice_ %= chunkSize_;
}

WSStatus RecvBytesOp::FinishRecv(WSStatus status) {
    if (file_) return CloseFile(status);
    result_ = receive_.ToByteBuffer(true);
    return status;
}

WSStatus RecvBytesOp::CloseFile(WSStatus status) {
    if (!file_) return status;
    // Buffered bytes may reach the disk only at the close, so a failure here turns even a success
    // into a write error.
    if (openedHere_ && std::fclose(file_) != 0) status = WS_FailedToWriteToFile;
    file_ = nullptr;
    openedHere_ = false;
    // Set after the close, since flushing the last bytes would change the modification time again.
    if (fileTime_ != 0) SetFileTime(fileName_, fileTime_);
    return status;
}

void RecvBytesOp::CleanupHook() {
    SocketOp::CleanupHook();
    // Closes the file of a receive that ended early; after a normal finish file_ is already null
    // and nothing happens.
    CloseFile(GetStatus());
}

} // namespace QenAPI
