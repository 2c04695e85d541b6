/*
 * Listens for stream connections one port above the game port and turns what they send into
 * messages in the game's inbox. Poll drives it all: an online client reads its one adopted socket,
 * while a host or LAN machine accepts a connection, then reads the pending list and then the
 * identified list. A connection accepted by an online host stays pending until its first useful
 * message either moves it to the identified list or gets it answered and closed. Lost links reach
 * the game through the same inbox, as messages made locally. A 0 from Poll means that the
 * transport is closed or its listening socket failed.
 */
#include "game/entity/TcpListenTransport.h"

#include <algorithm>
#include <string>

#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/NetWinsock.h"
#include "game/entity/TcpClientTransport.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"

namespace {

// Accept failures that a far machine can cause; they never end the game.
bool IsPeerCausedAcceptError(int error) {
    // The last two codes mean that handles or buffers ran out, which many open connections can
    // bring about. The listener is kept and accept is tried again on the next poll.
    return error == plat::WSAECONNABORTED || error == plat::WSAECONNRESET || error == plat::WSAEMFILE ||
           error == plat::WSAENOBUFS;
}

// inet_ntoa hands back a buffer that its next call overwrites, so the text is copied into a string
// here.
std::string AddressText(uint32_t address) {
    plat::in_addr in{};
    in.s_addr = address;
    return plat::inet_ntoa(in);
}

void CloseConnection(StreamConnection& connection) {
    CloseStreamSocket(connection.socket);
}

} // namespace

std::unique_ptr<NetMessage> MakeLocalLinkMessage(int32_t type, const void* data, uint32_t length) {
    auto message = std::make_unique<NetMessage>();
    message->Set(kUnsequenced, kServerPeerId, kServerPeerId, type, data, length);
    return message;
}

TcpListenTransport::TcpListenTransport() {
    WinsockAcquire();
}

TcpListenTransport::~TcpListenTransport() {
    // Closing sockets needs Winsock, so this must come before the release, which may be the last
    // one.
    Close();
    WinsockRelease();
}

// Any earlier listener and its connections are dropped first. The socket listens one above the
// given port, 7777 becoming 7778, while name_ keeps the port as given. If a step after the
// socket's creation fails, the handle stays in socket_ until the next Close.
int TcpListenTransport::Open(uint16_t port) {
    Close();
    port_ = static_cast<uint16_t>(port + 1);
    FormatAddressName(name_, sizeof name_, 0, port);
    socket_ = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
    if (socket_ == plat::INVALID_SOCKET) {
        ReportNoSockets();
        return 0;
    }
    // Address reuse affects only a bind that comes after it.
    SetAddressReuse(socket_);
    // Poll calls accept whether or not anyone is waiting; on a blocking socket that call would
    // stop the game until somebody connected.
    if (!SetStreamBlocking(socket_, false)) {
        ReportSocketError("ioctlsocket", name_);
        return 0;
    }
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_port = plat::htons(port_);
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_ANY);
    if (plat::bind(socket_, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0) {
        ReportSocketError("bind", name_);
        return 0;
    }
    if (plat::listen(socket_, kBacklog) != 0) {
        ReportSocketError("listen", name_);
        return 0;
    }
    SetOpen(1);
    return 1;
}

void TcpListenTransport::SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t) {
    socket_ = socket;
    address_ = address;
    port_ = static_cast<uint16_t>(port + 1);
    // A fresh reader, so that part of a frame left from an earlier stream is not joined to the
    // first bytes of this one.
    adoptedReader_ = StreamFrameReader();
    borrowed_ = false;
}

void TcpListenTransport::BorrowSocket(plat::SOCKET socket, uint32_t address, uint16_t port) {
    SetSocket(socket, address, port, 0);
    // Must follow SetSocket, which marks the socket as owned.
    borrowed_ = true;
}

void TcpListenTransport::Close() {
    // A borrowed handle is only forgotten, since its owner closes it; an owned one is really
    // closed.
    if (borrowed_)
        socket_ = plat::INVALID_SOCKET;
    else
        CloseStreamSocket(socket_);
    // Back to the default, so that a socket made by a later Open is closed by this transport.
    borrowed_ = false;
    for (auto& connection : identified_)
        CloseConnection(*connection);
    for (auto& connection : pending_)
        CloseConnection(*connection);
    identified_.clear();
    pending_.clear();
    NetTransport::Close();
}

// Sending through this transport is reported as an error. The one thing it writes, the answer to a
// probe, goes straight to that connection's socket in AnswerProbe.
int TcpListenTransport::Send(const NetMessage&, int) {
    GameError("Cannot send from socket %s (port %d)", name_, port_);
    return 0;
}

// Only a whole message sets heard and heardAt, so the silence limits keep running on any other
// result. The origin comes from the address accept gave, not from anything the sender wrote in the
// frame.
TcpListenTransport::Result TcpListenTransport::ReadOne(StreamConnection& connection,
                                                       std::unique_ptr<NetMessage>& message) {
    const Result result = connection.reader.ReadSocket(connection.socket, message);
    if (result == Result::Message) {
        connection.heard = true;
        connection.heardAt = plat::timeGetTime();
        CountBytes(message->FrameSize());
        message->originAddress = connection.address;
        message->originPort = connection.port;
        message->viaStream = 1;
    }
    return result;
}

int TcpListenTransport::Poll(NetInbox& target) {
    if (!IsOpen()) return 0;
    NetSetup& setup = TheNetSetup();
    const bool online = !setup.IsLanGame();
    const bool host = setup.IsHost();
    // The adopted socket was made elsewhere and SetSocket leaves its mode alone; if it were
    // blocking, reading it would hold up the poll.
    if (online) SetStreamBlocking(socket_, false);
    if (online && !host) return PollAdopted(target);
    if (!AcceptOne(host, online)) return 0;
    // Pending goes before identified, so a connection that names its client in this poll is
    // already read as an identified one in the same poll.
    PollPending(target);
    return PollIdentified(target, host);
}

int TcpListenTransport::PollAdopted(NetInbox& target) {
    std::unique_ptr<NetMessage> message;
    const Result result = adoptedReader_.ReadSocket(socket_, message);
    if (result == Result::Message) {
        CountBytes(message->FrameSize());
        message->originAddress = address_;
        message->originPort = port_;
        message->viaStream = 1;
        target.Add(std::move(message));
    } else if (result == Result::Lost) {
        // Closed before the report is queued, so whoever handles the message finds the transport
        // already shut. The 0 tells the caller the same.
        Close();
        target.Add(MakeLocalLinkMessage(kMsgConnectionLost, nullptr, 0));
        return 0;
    }
    return 1;
}

int TcpListenTransport::AcceptOne(bool host, bool online) {
    plat::sockaddr_in from{};
    int size = sizeof from;
    plat::SOCKET accepted = plat::accept(socket_, reinterpret_cast<plat::sockaddr*>(&from), &size);
    if (accepted == plat::INVALID_SOCKET) {
        const int error = plat::WSAGetLastError();
        // Nobody is waiting, which is the usual outcome of a poll.
        if (error == plat::WSAEWOULDBLOCK) return 1;
        if (IsPeerCausedAcceptError(error)) {
            char unknown[32];
            TheEntityApp().ConsoleText(SocketErrorText(error, unknown, sizeof unknown));
            return 1;
        }
        ReportSocketError("accept", name_);
        return 0;
    }
    const uint32_t address = from.sin_addr.s_addr;
    // Compares addresses without ports, so all programs on one machine, or behind one shared
    // address, count together.
    const auto fromThere = [address](const auto& held) { return held->address == address; };
    const size_t held = identified_.size() + pending_.size();
    const auto heldThere = static_cast<size_t>(std::count_if(identified_.begin(), identified_.end(), fromThere) +
                                               std::count_if(pending_.begin(), pending_.end(), fromThere));
    // The far address is known only after accept, so a refused connection is taken and closed at
    // once. Both lists count: with 10 of 64 places held, a fifth connection from an address that
    // already has 4 is still refused.
    if (held >= kMaxConnections || heldThere >= kMaxConnectionsPerMachine) {
        EntityDebugPrint("Connection from %s refused: %s", AddressText(address).c_str(),
                         held >= kMaxConnections ? "every place is held" : "that machine holds its share");
        CloseStreamSocket(accepted);
        return 1;
    }
    SetStreamBlocking(accepted, false);
    SetAddressReuse(accepted);
    auto connection = std::make_unique<StreamConnection>();
    connection->address = from.sin_addr.s_addr;
    connection->port = plat::ntohs(from.sin_port);
    connection->socket = accepted;
    connection->acceptedAt = plat::timeGetTime();
    // Poll sends online clients elsewhere, so the else branch is a LAN game, where a connection
    // counts as identified without having to say anything.
    if (host && online)
        pending_.push_back(std::move(connection));
    else
        identified_.push_back(std::move(connection));
    return 1;
}

// Unsigned subtraction stays right when the millisecond clock wraps to 0 after about 49.7 days:
// accepted at 4294967000 and checked at 500, the wait comes out as 796 ms.
bool TcpListenTransport::HasWaitedTooLong(const StreamConnection& connection, uint32_t limit) {
    return plat::timeGetTime() - connection.acceptedAt >= limit;
}

bool TcpListenTransport::IsIdleTooLong(const StreamConnection& connection) {
    // One that never spoke falls under the first-message limit instead, and a client's direct link
    // may rest as long as it likes.
    if (!connection.heard || connection.clientLink) return false;
    if (plat::timeGetTime() - connection.heardAt < kIdleLimitMs) return false;
    // A player's machine keeps its few connections (the per-machine cap bounds them) for as long as it plays.
    return !TheNetSetup().IsPlayerMachine(connection.address);
}

// Echoes the first 4 payload bytes back with sender and target swapped; anything beyond them is
// ignored.
void TcpListenTransport::AnswerProbe(StreamConnection& connection, const NetMessage& probe) {
    uint8_t reply[kFrameHeaderSize + 4] = {};
    FrameHeader header;
    header.sequence = kUnsequenced;
    header.target = probe.sender;
    header.sender = probe.target;
    header.type = kMsgProbeReply;
    header.length = 4;
    WriteFrameHeader(reply, header);
    // A probe shorter than its 4 bytes is answered with zeros in their place.
    for (uint32_t i = 0; i < 4 && i < probe.payload.Size(); ++i)
        reply[kFrameHeaderSize + i] = probe.payload.Data()[i];
    uint32_t sent = 0;
    while (sent < sizeof reply) {
        const int n = plat::send(connection.socket, reinterpret_cast<const char*>(reply + sent),
                                 static_cast<int>(sizeof reply - sent), 0);
        // send may take only part of the reply, hence the loop. The socket does not block, so a
        // full buffer ends the attempt instead of waiting, and the caller closes the connection
        // either way.
        if (n <= 0) break;
        sent += static_cast<uint32_t>(n);
    }
}

// Each removal leaves i where it is, because the next connection moves down into that place.
void TcpListenTransport::PollPending(NetInbox& target) {
    for (size_t i = 0; i < pending_.size();) {
        StreamConnection& connection = *pending_[i];
        std::unique_ptr<NetMessage> message;
        const Result result = ReadOne(connection, message);
        // The limit runs from the accept, not from the last message, so sending other messages
        // does not buy more time. It is looked at only in a poll that brought no message.
        if (result == Result::None && HasWaitedTooLong(connection, kJoinTimeLimitMs)) {
            EntityDebugPrint("Connection from %s closed: it never said whose it is",
                             AddressText(connection.address).c_str());
            CloseConnection(connection);
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (result == Result::None) {
            ++i;
            continue;
        }
        if (result == Result::Lost) {
            // Never a client's link: it goes without a report.
            CloseConnection(connection);
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (message->type == kMsgDirectLinkUp) {
            // The connection keeps the handle it passes to the hooks, so this transport goes on
            // reading it and closes it.
            if (NetServerHooks* hooks = TheNetServerHooks())
                hooks->ForwardToClient(message->sender, connection.socket, connection.address, connection.port,
                                       TheNetSetup().GamePort());
            connection.clientLink = true;
            // Only the pointer moves: the connection object, with any part of a frame its reader
            // holds, stays where it is, and the reference above remains valid. The emptied slot is
            // then erased.
            identified_.push_back(std::move(pending_[i]));
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            target.Add(std::move(message));
            continue;
        }
        if (message->type == kMsgProbe) {
            AnswerProbe(connection, *message);
            CloseConnection(connection);
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i; // any other message is dropped
    }
}

int TcpListenTransport::PollIdentified(NetInbox& target, bool host) {
    for (size_t i = 0; i < identified_.size();) {
        StreamConnection& connection = *identified_[i];
        std::unique_ptr<NetMessage> message;
        const Result result = ReadOne(connection, message);
        if (result == Result::Message) target.Add(std::move(message));
        // For connections taken at once in a LAN game. A client's direct link has already spoken,
        // so this cannot close it.
        if (result == Result::None && !connection.heard && HasWaitedTooLong(connection, kFirstMessageLimitMs)) {
            // Never a client's link: it goes without a report to the game.
            EntityDebugPrint("Connection from %s closed: it never spoke", AddressText(connection.address).c_str());
            CloseConnection(connection);
            identified_.erase(identified_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (result == Result::None && IsIdleTooLong(connection)) {
            EntityDebugPrint("Connection from %s port %u closed: silent for %u s",
                             AddressText(connection.address).c_str(), static_cast<unsigned>(connection.port),
                             (plat::timeGetTime() - connection.heardAt) / 1000);
            CloseConnection(connection);
            identified_.erase(identified_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (result != Result::Lost) {
            ++i;
            continue;
        }
        // Copied out because the erase below destroys the connection, and the address is still
        // needed for the report.
        const uint32_t address = connection.address;
        // A machine's link is its first connection: another one from its address closing is not the machine
        // leaving, or any program beside a player's game could have the player removed.
        const bool machinesLink =
            std::none_of(identified_.begin(), identified_.begin() + static_cast<std::ptrdiff_t>(i),
                         [address](const auto& earlier) { return earlier->address == address; });
        CloseConnection(connection);
        identified_.erase(identified_.begin() + static_cast<std::ptrdiff_t>(i));
        // On a LAN client a lost connection ends the whole transport. Close empties the list being
        // walked, so the loop must be left at once.
        if (!host) {
            Close();
            target.Add(MakeLocalLinkMessage(kMsgConnectionLost, nullptr, 0));
            return 0;
        }
        // If one address holds places 0 and 2, losing place 2 is silent, while losing place 0 is
        // reported. The other one then moves down to place 1 and counts as that machine's link
        // from then on.
        if (!machinesLink) continue;
        uint8_t payload[4];
        // The message itself names only the server as sender and target, so the machine that left
        // is given by its address in the payload.
        PutU32(payload, address);
        target.Add(MakeLocalLinkMessage(kMsgClientStreamBroke, payload, sizeof payload));
    }
    return 1;
}
