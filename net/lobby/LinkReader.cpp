/*
 * Polls a borrowed stream socket without waiting and hands what arrives to the caller's inbox; the
 * open flag set in the constructor and cleared by Close decides whether Poll reads at all.
 */
#include "net/lobby/LinkReader.h"

#include "game/entity/NetInbox.h"
#include "game/entity/TcpClientTransport.h"

LinkReader::LinkReader(plat::SOCKET socket, uint32_t address, uint16_t port)
    : socket_(socket), address_(address), port_(port) {
    SetOpen(socket != plat::INVALID_SOCKET ? 1 : 0);
}

LinkReader::~LinkReader() {
    Close();
}

void LinkReader::Close() {
    socket_ = plat::INVALID_SOCKET;
    NetTransport::Close();
}

int LinkReader::Poll(NetInbox& target) {
    if (!IsOpen()) return 0;
    // The game thread polls: a read must never wait.
    SetStreamBlocking(socket_, false);
    std::unique_ptr<NetMessage> message;
    switch (reader_.ReadSocket(socket_, message)) {
    case StreamFrameReader::Result::Message:
        // Counted and stamped before the move, since the pointer is empty once the inbox has taken
        // the message.
        CountBytes(message->FrameSize());
        message->originAddress = address_;
        message->originPort = port_;
        message->viaStream = 1;
        target.Add(std::move(message));
        return 1;
    case StreamFrameReader::Result::Lost:
        Close();
        return 0;
    case StreamFrameReader::Result::None:
        break;
    }
    // A poll that brought no message still gives 1: the result tells whether the connection
    // stands, not whether something arrived.
    return 1;
}
