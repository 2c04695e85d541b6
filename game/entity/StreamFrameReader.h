#pragma once
// Reads framed messages off a stream connection: the 10-byte header, then the
// payload it declares. A frame that arrives in pieces is collected across
// polls, so a peer that stops half-way never holds the game thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "game/entity/NetMessage.h"
#include "platform/sockets.h"

class StreamFrameReader {
public:
    enum class Result {
        None,    // no complete frame yet
        Message, // a frame is complete
        Lost,    // the connection closed, failed or sent what cannot be a frame
    };
    // What a read gives: bytes (> 0), 0 for a closed connection, kWouldBlock, or kFailed.
    static constexpr int kWouldBlock = -1;
    static constexpr int kFailed = -2;
    using Source = std::function<int(uint8_t* buffer, uint32_t wanted)>;

    // Reads until a frame is complete or the source has nothing more now. The
    // message has sequence 65535 (stream messages skip the sequence window) and no origin.
    Result Read(const Source& source, std::unique_ptr<NetMessage>& message);
    // The same from a non-blocking stream socket.
    Result ReadSocket(plat::SOCKET socket, std::unique_ptr<NetMessage>& message);

    bool InFrame() const { return headerHave_ > 0; }

private:
    void Restart();

    uint8_t header_[kFrameHeaderSize] = {};
    uint32_t headerHave_ = 0;
    FrameHeader frame_;
    std::unique_ptr<NetMessage> pending_;
    uint32_t payloadHave_ = 0;
};
