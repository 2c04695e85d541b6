/*
 * Assembles one message at a time from a source that may deliver its bytes in pieces of any size.
 * Read completes the header, creates the pending message from it, fills the payload and hands the
 * message over. Progress is kept in members, so a call that ends in None is resumed by the next
 * one, while a loss discards the partial frame.
 */
#include "game/entity/StreamFrameReader.h"

#include "game/entity/GameError.h"

// frame_ may keep old values, since it is read only after a full header has overwritten it.
void StreamFrameReader::Restart() {
    headerHave_ = 0;
    payloadHave_ = 0;
    pending_.reset();
}

StreamFrameReader::Result StreamFrameReader::Read(const Source& source, std::unique_ptr<NetMessage>& message) {
    while (headerHave_ < kFrameHeaderSize) {
        const int got = source(header_ + headerHave_, kFrameHeaderSize - headerHave_);
        if (got == kWouldBlock) return Result::None;
        if (got <= 0 || static_cast<uint32_t>(got) > kFrameHeaderSize - headerHave_) {
            Restart();
            return Result::Lost;
        }
        headerHave_ += static_cast<uint32_t>(got);
        if (headerHave_ < kFrameHeaderSize) continue;
        frame_ = ReadFrameHeader(header_);
        // Checked before Extend, so a bogus length never sizes the payload.
        if (frame_.length > kMaxStreamFrame) {
            // The rest of the stream cannot be told apart from frames any more.
            EntityDebugPrint("Dropping message -- bogus length %08x", frame_.length);
            Restart();
            return Result::Lost;
        }
        pending_ = std::make_unique<NetMessage>();
        pending_->Set(kUnsequenced, frame_.target, frame_.sender, frame_.type, nullptr, 0);
        pending_->payload.Extend(frame_.length);
        payloadHave_ = 0;
    }
    // With a length of 0 the loop is skipped and the header alone completes the message.
    while (payloadHave_ < frame_.length) {
        const int got = source(pending_->payload.Data() + payloadHave_, frame_.length - payloadHave_);
        if (got == kWouldBlock) return Result::None;
        // A source that claims more bytes than were asked for counts as lost, which keeps
        // payloadHave_ within the length.
        if (got <= 0 || static_cast<uint32_t>(got) > frame_.length - payloadHave_) {
            EntityDebugPrint("Dropping message -- bogus length %08x", frame_.length);
            Restart();
            return Result::Lost;
        }
        payloadHave_ += static_cast<uint32_t>(got);
    }
    message = std::move(pending_);
    Restart();
    return Result::Message;
}

StreamFrameReader::Result StreamFrameReader::ReadSocket(plat::SOCKET socket, std::unique_ptr<NetMessage>& message) {
    return Read(
        [socket](uint8_t* buffer, uint32_t wanted) {
            // A result of 0 means the peer closed the connection, and Read turns it into Lost.
            const int got = plat::recv(socket, reinterpret_cast<char*>(buffer), static_cast<int>(wanted), 0);
            if (got >= 0) return got;
            return plat::WSAGetLastError() == plat::WSAEWOULDBLOCK ? kWouldBlock : kFailed;
        },
        message);
}
