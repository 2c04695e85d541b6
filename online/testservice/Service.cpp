/*
 * Serves several instances (framed messages, HTTP, datagrams) from one polling loop over
 * non-blocking sockets. PollOnce accepts and reads; the bytes go through Received and a frame or
 * line reader, then DispatchFrame decrypts where needed and DispatchPlain picks the handler by
 * message key. The handler answers through its Exchange, which leads to SendAnswer, where fault
 * switches alter the answer before it is queued in the connection's output for WriteTo to send.
 * Instances, connections, sessions and transcripts are shared under one recursive lock, so public
 * calls may nest inside handlers. Closing happens in two steps: a connection is first marked, and
 * PollOnce erases it later, when no caller still holds a reference to it.
 */
#include "online/testservice/Service.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "online/testservice/Ping.h"
#include "online/testservice/ServiceInternals.h"
#include "online/testservice/State.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace testservice {

namespace {

constexpr uint32_t kPeerService = 203;

std::string KeyName(const MessageKey& key) {
    const char* form = key.form == Form::Peer ? "peer" : key.form == Form::Request ? "request" : "small";
    return std::string(form) + " " + std::to_string(key.service) + "/" + std::to_string(key.type);
}

// Writes the total size, length field included, low byte first. The field's bytes must already be
// in the frame: 2 of them and a 3-byte body give 05 00.
void PutLength(Bytes& frame, uint8_t fieldSize) {
    const size_t n = frame.size();
    for (int i = 0; i < fieldSize; ++i)
        frame[i] = static_cast<uint8_t>(n >> (8 * i));
}

// The message's key, or none when it is too short for its header or of no known form.
std::optional<MessageKey> KeyOf(const Bytes& m) {
    // The first byte chooses the form and the size check guards the reads after it: a request
    // needs 1 + 2 + 2 = 5 bytes, a peer message 4 + 4 = 8. Bytes beyond the header are left for
    // the handler.
    ByteReader r(m);
    if (m.size() >= 8 && m[0] == kPeerService && m[1] == 0 && m[2] == 0 && m[3] == 0) {
        uint32_t service, type;
        r.U32(service), r.U32(type);
        return MessageKey{Form::Peer, service, type};
    }
    if (m.size() >= 5 && m[0] == 5) {
        uint8_t kind;
        uint16_t service, type;
        r.U8(kind), r.U16(service), r.U16(type);
        return MessageKey{Form::Request, service, type};
    }
    if (m.size() >= 3 && m[0] == 3) return MessageKey{Form::Small, m[1], m[2]};
    return std::nullopt;
}

// The same message with its type one more than it was.
void BumpType(Bytes& m) {
    // Only the first byte of the type field changes, with no carry into the next, so 255 becomes
    // 0. The type starts at offset 4, 3 or 2, matching the layouts KeyOf reads.
    if (m.size() >= 8 && m[0] == kPeerService && m[1] == 0)
        ++m[4];
    else if (m.size() >= 5 && m[0] == 5)
        m[3] = static_cast<uint8_t>(m[3] + 1);
    else if (m.size() >= 3)
        ++m[2];
    else if (!m.empty())
        ++m[0];
}

} // namespace

// The flag is atomic because Stop clears it from another thread while Loop reads it without the
// lock.
struct TestService::ThreadState {
    plat::Thread thread;
    std::atomic<bool> running{false};
};

SharedState& Exchange::State() const {
    return service_.State();
}

// The connection is looked up by id each time, since it may have closed since the message came;
// the answer is then dropped. A reply made after Close is still queued, because only closed is
// checked here.
void Exchange::Reply(const Bytes& plain) {
    TestService::Connection* c = service_.FindConnection(connection_);
    if (c && !c->closed) service_.SendAnswer(*c, key_, session_, forcedStatus_, plain);
}

// Only marks the connection. PollOnce closes it once its output is empty, and Received ignores
// whatever arrives in between.
void Exchange::Close() {
    if (TestService::Connection* c = service_.FindConnection(connection_)) c->closing = true;
}

// Answers to the current message still use the session it came in, which DispatchPlain fixed in
// the Exchange. The new one counts for later incoming frames and for Push.
void Exchange::AttachSession(std::shared_ptr<Session> session) {
    if (TestService::Connection* c = service_.FindConnection(connection_)) c->session = std::move(session);
}

// Defined here and not in the header, because the unique_ptr members need the complete SharedState
// and ThreadState types.
TestService::TestService() : state_(std::make_unique<SharedState>()), thread_(std::make_unique<ThreadState>()) {}

// The thread must end first, as it uses these sockets. They are closed directly, so close
// observers are not called and queued output is not sent.
TestService::~TestService() {
    Stop();
    for (auto& [id, c] : connections_)
        if (c->socket != plat::INVALID_SOCKET) plat::closesocket(c->socket);
    for (auto& inst : instances_)
        if (inst->listener != plat::INVALID_SOCKET) plat::closesocket(inst->listener);
}

// Used both when an instance is added and when PollOnce reopens a listener after a Refuse switch.
// On failure inst stays unchanged, so a later pass can try again.
bool TestService::Listen(Instance& inst) {
    const bool udp = inst.config.role == Role::Udp;
    const plat::SOCKET s = plat::socket(plat::AF_INET, udp ? plat::SOCK_DGRAM : plat::SOCK_STREAM, 0);
    if (s == plat::INVALID_SOCKET) return false;
    // Only a listener may reuse its address (a quick restart past lingering
    // connections); two datagram sockets that both allow it may be handed the
    // same port, and the answers of one would reach the other.
    if (!udp) {
        const int one = 1;
        plat::setsockopt(s, plat::SOL_SOCKET, plat::SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    }
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    // A reopened listener gets the port it had before. With a configured port of 0 the system may
    // pick 50123 the first time; inst.port then holds 50123 and the next bind asks for exactly
    // that.
    local.sin_port = plat::htons(inst.port ? inst.port : inst.config.port);
    local.sin_addr.s_addr = plat::htonl(inst.config.bindAddress);
    // The socket must not block: PollOnce calls Accept until nobody is waiting, and the last of
    // those calls would otherwise hang with the lock held.
    uint32_t nonBlocking = 1;
    if (plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0 ||
        (!udp && plat::listen(s, 512) != 0) || plat::ioctlsocket(s, plat::FIONBIO, &nonBlocking) != 0) {
        plat::closesocket(s);
        return false;
    }
    // Asks for the port really bound, which differs from the requested one when that was 0.
    int size = sizeof local;
    plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&local), &size);
    inst.port = plat::ntohs(local.sin_port);
    inst.listener = s;
    return true;
}

// An instance joins the list only once its socket is bound, so a failure uses up no index.
int TestService::AddInstance(const InstanceConfig& config) {
    auto lock = Lock();
    auto inst = std::make_unique<Instance>();
    inst->config = config;
    inst->index = static_cast<int>(instances_.size());
    if (!Listen(*inst)) return -1;
    const int index = inst->index;
    instances_.push_back(std::move(inst));
    // Must come after the push_back: registering a handler looks the instance up by its index.
    if (config.role == Role::Request || config.role == Role::Routing) RegisterPing(*this, index);
    Log("instance " + config.name + " on port " + std::to_string(instances_.back()->port));
    return index;
}

int TestService::FindInstance(const std::string& name) const {
    auto lock = Lock();
    for (const auto& inst : instances_)
        if (inst->config.name == name) return inst->index;
    return -1;
}

int TestService::InstanceCount() const {
    auto lock = Lock();
    return static_cast<int>(instances_.size());
}

// The reference outlives the lock. It stays valid as further instances are added, since the vector
// holds pointers and the instances themselves do not move.
const InstanceConfig& TestService::Config(int instance) const {
    auto lock = Lock();
    return instances_.at(static_cast<size_t>(instance))->config;
}

uint16_t TestService::Port(int instance) const {
    auto lock = Lock();
    return instances_.at(static_cast<size_t>(instance))->port;
}

// The address set for the whole service wins over the bound one. A bind address of 0 means every
// interface and is no use to a client, so loopback takes its place.
uint32_t TestService::PublicAddress(int instance) const {
    auto lock = Lock();
    if (publicAddress_) return publicAddress_;
    const uint32_t bound = instances_.at(static_cast<size_t>(instance))->config.bindAddress;
    return bound ? bound : plat::INADDR_LOOPBACK;
}

// A second registration for the same key replaces the first. An instance index out of range
// throws, here and in the other calls that use at().
void TestService::Register(int instance, Form form, uint32_t service, uint32_t type, Handler handler) {
    auto lock = Lock();
    instances_.at(static_cast<size_t>(instance))->handlers[MessageKey{form, service, type}] = std::move(handler);
}

bool TestService::HasHandler(int instance, const MessageKey& key) const {
    auto lock = Lock();
    return instances_.at(static_cast<size_t>(instance))->handlers.count(key) != 0;
}

bool TestService::Start() {
    if (thread_->running) return true;
    // Set before the thread starts, because Loop tests it first and would otherwise return at
    // once.
    thread_->running = true;
    return thread_->thread.Start([this] { Loop(); });
}

// Waits for the pass under way to finish. Call it without holding Lock() and not from a handler:
// that pass needs the lock, and a thread cannot join itself.
void TestService::Stop() {
    if (!thread_->running) return;
    thread_->running = false;
    thread_->thread.Join();
}

void TestService::Loop() {
    while (thread_->running)
        PollOnce(10);
}

// Works in two locked halves with the select between them unlocked, so other threads can get the
// lock while the service waits. The first half prepares listeners and socket sets, the second
// serves what became ready.
void TestService::PollOnce(uint32_t waitMs) {
    plat::fd_set readable, writable;
    {
        auto lock = Lock();
        SendDueDatagrams();
        for (auto& inst : instances_) {
            if (inst->listener == plat::INVALID_SOCKET) continue;
            const bool refused = std::any_of(inst->switches.begin(), inst->switches.end(),
                                             [](const Switch& s) { return s.action == Action::Refuse; });
            if (refused && inst->config.role != Role::Udp) {
                // No listener while refusing: connects fail instead of hanging in a backlog.
                plat::closesocket(inst->listener);
                inst->listener = plat::INVALID_SOCKET;
                continue;
            }
            readable.Add(inst->listener);
        }
        // Once no Refuse switch is left, the listener is bound again on its old port. If that
        // fails, the next pass tries again.
        for (auto& inst : instances_) {
            const bool refused = std::any_of(inst->switches.begin(), inst->switches.end(),
                                             [](const Switch& s) { return s.action == Action::Refuse; });
            if (inst->listener == plat::INVALID_SOCKET && !refused) Listen(*inst);
        }
        const uint32_t now = plat::timeGetTime();
        for (auto& [id, c] : connections_) {
            if (c->isVirtual || c->closed) continue;
            // Unsigned subtraction stays right when the millisecond clock wraps: last heard at
            // 0xFFFFFF00 and now 0x100 gives 0x200, which is 512 ms.
            if (now - c->lastHeard > (c->heard ? kIdleLimitMs : kFirstMessageLimitMs)) {
                CloseConnection(*c, c->heard ? "idle" : "no message in time");
                continue;
            }
            readable.Add(c->socket);
            // Asked for only while output waits. An idle socket is nearly always writable and
            // would make select return at once, turning the loop into a busy one.
            if (!c->out.empty()) writable.Add(c->socket);
        }
    }
    // Winsock's select fails at once when given no sockets, so the wait is done by sleeping;
    // without it Loop would spin.
    if (readable.Count() == 0 && writable.Count() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return;
    }
    // Splits the wait into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    plat::timeval timeout{static_cast<int32_t>(waitMs / 1000), static_cast<int32_t>(waitMs % 1000 * 1000)};
    if (plat::select(0, &readable, &writable, nullptr, &timeout) <= 0) return;

    auto lock = Lock();
    for (auto& inst : instances_) {
        if (inst->listener == plat::INVALID_SOCKET || !readable.Contains(inst->listener)) continue;
        if (inst->config.role == Role::Udp) {
            ServeDatagram(*inst);
            continue;
        }
        // Everyone waiting, up to a bound, so a burst of connects does not wait a pass each.
        for (int accepted = 0; accepted < 64;)
            accepted = Accept(*inst) ? accepted + 1 : 64;
    }
    // Works from a copy of the ids, because handlers run in this loop and may add or remove
    // connections, which could invalidate an iterator. Each id is looked up again before use.
    std::vector<uint32_t> ids;
    for (auto& [id, c] : connections_)
        ids.push_back(id);
    for (uint32_t id : ids) {
        Connection* c = FindConnection(id);
        if (!c || c->isVirtual || c->closed) continue;
        if (readable.Contains(c->socket)) ReadFrom(*c);
        // Comes after the read, so an answer just queued leaves in the same pass. The closed flag
        // is tested again at each step because reading and writing can both close the connection.
        if (!c->closed && !c->out.empty()) WriteTo(*c);
        if (!c->closed && c->closing && c->out.empty()) CloseConnection(*c, "closed");
    }
    // The one place where socket connections are erased; by now no reference to them is in use.
    // Closed virtual ones stay until CloseVirtual, so that their output can still be taken.
    for (auto it = connections_.begin(); it != connections_.end();)
        it = (it->second->closed && !it->second->isVirtual) ? connections_.erase(it) : std::next(it);
}

// Counts virtual connections too, and those marked closing but not yet closed. Accept measures
// this number against the limit.
size_t TestService::OpenConnections() const {
    auto lock = Lock();
    size_t n = 0;
    for (auto& [id, c] : connections_)
        n += !c->closed;
    return n;
}

bool TestService::Accept(Instance& inst) {
    const plat::SOCKET s = plat::accept(inst.listener, nullptr, nullptr);
    if (s == plat::INVALID_SOCKET) return false;
    uint32_t nonBlocking = 1;
    plat::ioctlsocket(s, plat::FIONBIO, &nonBlocking);
    // The connection is accepted and then closed, so the client sees an end instead of waiting in
    // the backlog. Returning true lets the loop go on to the next one waiting.
    if (OpenConnections() >= kMaxConnections) {
        Log("instance " + inst.config.name + ": connection refused, " + std::to_string(kMaxConnections) + " open");
        plat::closesocket(s);
        return true;
    }
    auto c = std::make_unique<Connection>();
    c->id = nextConnection_++;
    c->instance = inst.index;
    c->socket = s;
    // Sets the size of the length field for both directions: SendAnswer asks this reader for it
    // when it frames answers.
    c->frames = FrameReader(inst.config.role == Role::Routing ? 2 : 4);
    c->lastHeard = plat::timeGetTime();
    Log("connection " + std::to_string(c->id) + " to " + inst.config.name);
    // The map takes over the pointer, but the Connection itself does not move, so this reference
    // stays good.
    Connection& ref = *c;
    connections_[c->id] = std::move(c);
    // No message exists yet, so there is no key, and only switches set without one match here.
    if (TakeSwitch(inst, Action::AcceptClose, std::nullopt)) {
        Record(inst, {plat::timeGetTime(), ref.id, false, {}, {}, "close"});
        CloseConnection(ref, "closed at accept by a switch");
    } else if (TakeSwitch(inst, Action::AcceptMute, std::nullopt)) {
        // Messages are still read and their handlers still run; SendAnswer drops the answers.
        ref.muted = true;
    }
    return true;
}

// Called for whole messages only, so a peer that sends a frame byte by byte does not extend its
// time. The first call also moves the connection from the 30 s limit to the 10 minute one.
void TestService::Heard(Connection& c) {
    c.heard = true;
    c.lastHeard = plat::timeGetTime();
}

// Reads once per pass, at most 16384 bytes, so a busy peer cannot hold up the others. What is left
// keeps the socket readable for the next select.
void TestService::ReadFrom(Connection& c) {
    uint8_t buffer[16384];
    const int n = plat::recv(c.socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0);
    // Zero bytes from recv means the peer has ended its side in an orderly way; it is not an
    // error.
    if (n == 0) return CloseConnection(c, "closed by the peer");
    if (n < 0) {
        if (plat::WSAGetLastError() == plat::WSAEWOULDBLOCK) return;
        return CloseConnection(c, "receive failed");
    }
    Received(c, buffer, static_cast<size_t>(n));
}

void TestService::WriteTo(Connection& c) {
    const int n = plat::send(c.socket, reinterpret_cast<const char*>(c.out.data()), static_cast<int>(c.out.size()), 0);
    if (n < 0) {
        if (plat::WSAGetLastError() == plat::WSAEWOULDBLOCK) return;
        return CloseConnection(c, "send failed");
    }
    // The socket may take only part of the output. The rest stays at the front of the queue, in
    // order, for a later pass.
    c.out.erase(c.out.begin(), c.out.begin() + n);
}

bool TestService::Push(uint32_t connection, const Bytes& plain) {
    auto lock = Lock();
    Connection* c = FindConnection(connection);
    if (!c || c->closed || c->closing) return false;
    // Without a key, only switches set without one apply. The connection's own session is
    // preferred; lastSession is the type 1 session that DispatchPlain last saw here.
    SendAnswer(*c, std::nullopt, c->session ? c->session : c->lastSession, std::nullopt, plain);
    return true;
}

bool TestService::PeerAddress(uint32_t connection, uint32_t& address, uint16_t& port) const {
    auto lock = Lock();
    Connection* c = FindConnection(connection);
    if (!c || c->closed) return false;
    // A virtual connection has no socket to ask, so these values are its answer.
    address = plat::INADDR_LOOPBACK;
    port = 0;
    if (c->isVirtual) return true;
    plat::sockaddr_in peer{};
    int size = sizeof peer;
    if (plat::getpeername(c->socket, reinterpret_cast<plat::sockaddr*>(&peer), &size) != 0) return false;
    address = plat::ntohl(peer.sin_addr.s_addr);
    port = plat::ntohs(peer.sin_port);
    return true;
}

void TestService::CloseConnections(int instance) {
    auto lock = Lock();
    for (auto& [id, c] : connections_) {
        if (c->instance != instance || c->closed) continue;
        c->closing = true;
        // What is queued is written first.
        if (!c->isVirtual && !c->out.empty()) WriteTo(*c);
        // WriteTo may already have closed the connection after a failed send, hence the second
        // look at closed.
        if (!c->closed) CloseConnection(*c, "closed on demand");
    }
}

void TestService::AddCloseObserver(CloseObserver observer) {
    auto lock = Lock();
    closeObservers_.push_back(std::move(observer));
}

// The early return makes a repeated close harmless and tells the observers once per connection.
// The object stays in the map, so a caller's reference remains usable after this returns.
void TestService::CloseConnection(Connection& c, const char* why) {
    if (c.closed) return;
    Log("connection " + std::to_string(c.id) + ": " + why);
    if (c.socket != plat::INVALID_SOCKET) {
        // What was queued before the close still goes, as far as the socket takes it; a
        // failed send here must not close again.
        if (!c.out.empty())
            plat::send(c.socket, reinterpret_cast<const char*>(c.out.data()), static_cast<int>(c.out.size()), 0);
        plat::closesocket(c.socket);
        c.socket = plat::INVALID_SOCKET;
    }
    c.closed = true;
    // Observers run with the lock held and closed already set, so a Push to this connection from
    // one of them returns false. Callers may be looping over connections_, so an observer must not
    // call CloseVirtual, nor AddCloseObserver, which would change the list being walked.
    for (const auto& observer : closeObservers_)
        observer(c.instance, c.id);
}

// Takes no lock, so the caller must hold it. It also finds closed connections that are not erased
// yet, which is why callers test closed themselves.
TestService::Connection* TestService::FindConnection(uint32_t id) const {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

// Input may arrive in pieces of any size: the readers and the HTTP text live in the connection, so
// a message begun in one call is finished in a later one.
void TestService::Received(Connection& c, const uint8_t* data, size_t size) {
    Instance& inst = *instances_[static_cast<size_t>(c.instance)];
    if (c.closing) return; // answered and closing: nothing more is read
    if (inst.config.role == Role::Http) {
        if (!c.lines.Feed(data, size)) return CloseConnection(c, "request too long");
        c.httpText.append(reinterpret_cast<const char*>(data), size);
        std::string line;
        for (;;) {
            const auto result = c.lines.Next(line);
            if (result == LineReader::Result::Bad) return CloseConnection(c, "request line too long");
            if (result == LineReader::Result::NeedMore) return;
            // An empty line ends the headers, and only then is the request recorded and served.
            // The raw text is cut after the blank line: end + 4 keeps its \r\n\r\n.
            if (line.empty()) {
                const size_t end = c.httpText.find("\r\n\r\n");
                std::string request = c.httpText.substr(0, end == std::string::npos ? c.httpText.size() : end + 4);
                Record(inst, {plat::timeGetTime(), c.id, true, Bytes(request.begin(), request.end()), {}, ""});
                Heard(c);
                ServeHttp(c, request);
                return;
            }
            // The limit is 101 lines because the request line is stored with the headers: 1 + 100.
            // A further line that is not empty closes the connection.
            if (c.httpLines.size() >= 101) return CloseConnection(c, "more than 100 headers");
            c.httpLines.push_back(line);
        }
    }
    if (!c.frames.Feed(data, size)) return CloseConnection(c, "too much input buffered");
    Bytes frame;
    // One read may bring several frames. After each one the flags are tested again, because a
    // handler may have closed the connection; the frames behind it are then not dispatched.
    while (!c.closed && !c.closing) {
        const auto result = c.frames.Next(frame);
        if (result == FrameReader::Result::NeedMore) return;
        if (result == FrameReader::Result::Bad) return CloseConnection(c, "bad frame length");
        Heard(c);
        DispatchFrame(c, frame);
    }
}

// Strips the length field and, if the message starts with 12, decrypts it. Both paths end in
// DispatchPlain, which gets the session used, or null for a message in the clear.
void TestService::DispatchFrame(Connection& c, const Bytes& frame) {
    Instance& inst = *instances_[static_cast<size_t>(c.instance)];
    const uint8_t field = c.frames.FieldSize();
    Bytes message(frame.begin() + field, frame.end());
    if (!message.empty() && message[0] == 12) {
        std::shared_ptr<Session> used;
        Bytes plain;
        const auto result = DecryptIncoming(
            message, c.session,
            [&inst](uint16_t id) {
                auto it = inst.sessions.find(id);
                return it == inst.sessions.end() ? nullptr : it->second;
            },
            used, plain);
        // Recorded before the result is checked, so refused messages show up in the transcript
        // too.
        Record(inst, {plat::timeGetTime(), c.id, true, frame, plain, ""});
        // A session message inside another is refused as well: decryption is done once, not
        // repeated on its own result.
        if (result != DecryptResult::Decrypted || plain.empty() || plain[0] == 12)
            return CloseConnection(c, "session message refused");
        return DispatchPlain(c, frame, std::move(plain), std::move(used));
    }
    Record(inst, {plat::timeGetTime(), c.id, true, frame, {}, ""});
    DispatchPlain(c, frame, std::move(message), nullptr);
}

void TestService::DispatchPlain(Connection& c, const Bytes&, Bytes message, std::shared_ptr<Session> session) {
    Instance& inst = *instances_[static_cast<size_t>(c.instance)];
    const auto key = KeyOf(message);
    if (!key) return CloseConnection(c, "unknown message form");
    auto handler = inst.handlers.find(*key);
    // The temporary string lives until the call returns, which is long enough for CloseConnection
    // to log it.
    if (handler == inst.handlers.end()) return CloseConnection(c, ("no handler for " + KeyName(*key)).c_str());
    Log("connection " + std::to_string(c.id) + ": " + KeyName(*key) + (session ? " (session)" : ""));
    // Remembered for Push, which has no request whose session it could answer in.
    if (session && session->type == 1) c.lastSession = session;
    Exchange ex(*this, c.instance, c.id, *key, std::move(message));
    ex.session_ = std::move(session);
    // One use is spent for each message that reaches this point, whether or not the handler
    // replies. The value is only handed over: the handler has to read ForcedStatus and build its
    // answer with it.
    if (auto sw = TakeSwitch(inst, Action::Status, key)) ex.forcedStatus_ = static_cast<int16_t>(sw->value);
    // The session has expired: the request is not carried out, only the notice goes back.
    if (HasSwitch(inst, Action::Notice, *key)) return SendAnswer(c, key, ex.session_, std::nullopt, {});
    handler->second(ex);
}

// The steps depend on their order: the plain message is altered first, then encrypted, measured,
// framed, cut, recorded and queued.
void TestService::SendAnswer(Connection& c, const std::optional<MessageKey>& key,
                             const std::shared_ptr<Session>& session, std::optional<int16_t> forcedStatus,
                             const Bytes& given) {
    Instance& inst = *instances_[static_cast<size_t>(c.instance)];
    // Comes before any switch is taken, so a muted connection uses none up.
    if (c.muted) return;
    std::string note = key ? "" : "push";
    if (auto sw = TakeSwitch(inst, Action::Delay, key)) {
        // Sleeps with the lock held, so the whole service waits, not just this connection.
        plat::Sleep(static_cast<uint32_t>(sw->value));
        note += (note.empty() ? "" : ", ") + std::string("delay ") + std::to_string(sw->value);
    }
    if (forcedStatus) note += (note.empty() ? "" : ", ") + std::string("status ") + std::to_string(*forcedStatus);
    Bytes plain = given;
    bool clear = false;
    // Notice rules out WrongHeader for the same answer, and the WrongHeader switch then keeps its
    // count.
    if (TakeSwitch(inst, Action::Notice, key)) {
        plain.assign(std::begin(kSessionExpiredNotice), std::end(kSessionExpiredNotice));
        clear = true; // the notice's first byte marks it as not encrypted
        note += (note.empty() ? "" : ", ") + std::string("notice");
    } else if (TakeSwitch(inst, Action::WrongHeader, key)) {
        BumpType(plain);
        note += (note.empty() ? "" : ", ") + std::string("wrong header");
    }
    const uint8_t field = c.frames.FieldSize();
    Bytes body = plain;
    if (session && !clear) {
        uint8_t header = 12;
        // Taken only for an answer that gets encrypted; one sent in the clear leaves the switch
        // unused.
        if (auto sw = TakeSwitch(inst, Action::ReplyHeader, key)) header = static_cast<uint8_t>(sw->value);
        body = EncryptOutgoing(*session, plain, header);
    }
    // The length counts its own field, so with 2 bytes a body of 65533 just fits (65535 in all),
    // while 65534 would need 65536. An answer over the limit is dropped and the connection stays
    // open.
    if (body.size() + field > (field == 2 ? 0xFFFFu : kMaxFrame4 - 1)) {
        Log("connection " + std::to_string(c.id) + ": answer too long, not sent");
        return;
    }
    Bytes frame(field, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    PutLength(frame, field);
    // The cut comes after the length was written, so the peer is promised more than it gets: a
    // 12-byte frame cut to 5 still says 12, and then the connection closes. A negative value sends
    // nothing, and one above the frame's size leaves it whole.
    if (auto sw = TakeSwitch(inst, Action::Cut, key)) {
        frame.resize(std::min(frame.size(), static_cast<size_t>(std::max(0, sw->value))));
        note += (note.empty() ? "" : ", ") + std::string("cut ") + std::to_string(sw->value);
        c.closing = true;
    }
    // Holds the frame after any cut. The plain message is added only when the frame is encrypted,
    // since otherwise the bytes already show it.
    Record(inst, {plat::timeGetTime(), c.id, false, frame, (session && !clear) ? plain : Bytes{}, note});
    if (c.out.size() + frame.size() > kMaxBufferedOut) return CloseConnection(c, "peer does not read");
    c.out.insert(c.out.end(), frame.begin(), frame.end());
}

// A switch without a key matches any message and also pushes; one with a key matches only that
// key. The earliest match wins. With a count of 2 the first call leaves 1 and the second removes
// the switch; a negative count is not reduced, so the switch stays.
std::optional<Switch> TestService::TakeSwitch(Instance& inst, Action action, const std::optional<MessageKey>& key) {
    for (auto it = inst.switches.begin(); it != inst.switches.end(); ++it) {
        if (it->action != action || (it->key && key && *it->key != *key) || (it->key && !key)) continue;
        // Copied first, because the erase below destroys the original. The copy carries the count
        // from before this use.
        Switch taken = *it;
        if (it->count > 0 && --it->count == 0) inst.switches.erase(it);
        return taken;
    }
    return std::nullopt;
}

// Looks without spending a use. DispatchPlain asks here whether to skip the handler, and
// SendAnswer then takes the Notice switch, so one notice costs one use.
bool TestService::HasSwitch(const Instance& inst, Action action, const MessageKey& key) const {
    return std::any_of(inst.switches.begin(), inst.switches.end(),
                       [&](const Switch& s) { return s.action == action && (!s.key || *s.key == key); });
}

std::optional<Switch> TestService::TakeSwitchFor(int instance, Action action, const MessageKey& key) {
    auto lock = Lock();
    return TakeSwitch(*instances_.at(static_cast<size_t>(instance)), action, key);
}

void TestService::SetSwitch(int instance, const Switch& sw) {
    auto lock = Lock();
    // A count of 0 must not be stored: TakeSwitch lowers only counts above 0 and would apply such
    // a switch without end.
    if (sw.count == 0) return;
    instances_.at(static_cast<size_t>(instance))->switches.push_back(sw);
}

// Clears Refuse switches too, after which the next PollOnce opens the listener again.
void TestService::ClearSwitches(int instance) {
    auto lock = Lock();
    instances_.at(static_cast<size_t>(instance))->switches.clear();
}

namespace {
// Record adds this when an entry goes in and subtracts it when the entry leaves, so a stored entry
// must not change or the total would drift.
size_t EntryBytes(const TranscriptEntry& entry) {
    return sizeof entry + entry.bytes.size() + entry.plain.size() + entry.note.size();
}
} // namespace

void TestService::Record(Instance& inst, TranscriptEntry entry) {
    // Bounded by what it holds, so that neither a long run nor large frames from anyone grow it without end.
    inst.transcriptBytes += EntryBytes(entry);
    inst.transcript.push_back(std::move(entry));
    // The newest entry is not exempt: one larger than the whole limit empties the transcript,
    // itself included.
    while (inst.transcriptBytes > kMaxTranscriptBytes && !inst.transcript.empty()) {
        inst.transcriptBytes -= EntryBytes(inst.transcript.front());
        inst.transcript.pop_front();
    }
}

// Returns a copy, so the caller can read it without the lock while the service goes on recording.
std::vector<TranscriptEntry> TestService::Transcript(int instance) const {
    auto lock = Lock();
    const auto& transcript = instances_.at(static_cast<size_t>(instance))->transcript;
    return std::vector<TranscriptEntry>(transcript.begin(), transcript.end());
}

void TestService::ClearTranscript(int instance) {
    auto lock = Lock();
    instances_.at(static_cast<size_t>(instance))->transcript.clear();
    // The byte total must be reset along with the entries, or Record would drop new ones too
    // early.
    instances_.at(static_cast<size_t>(instance))->transcriptBytes = 0;
}

uint32_t TestService::KeepAlives(int instance) const {
    auto lock = Lock();
    return instances_.at(static_cast<size_t>(instance))->keepAlives;
}

// An entry with the same id is replaced. Whoever still holds the old session through its
// shared_ptr keeps that one.
void TestService::InjectSession(int instance, uint16_t id, const Bytes& key, uint32_t type) {
    auto lock = Lock();
    auto s = std::make_shared<Session>();
    s->type = type;
    s->id = id;
    s->key.SetKey(key);
    s->lastUse = plat::timeGetTime();
    instances_.at(static_cast<size_t>(instance))->sessions[id] = std::move(s);
}

std::shared_ptr<Session> TestService::AddSession(int instance, const Bytes& key) {
    auto lock = Lock();
    auto& sessions = instances_.at(static_cast<size_t>(instance))->sessions;
    // Clients drop a session after 300 s without use; the table lets it go after twice that.
    const uint32_t now = plat::timeGetTime();
    // Erasing removes a session only from the table; a connection that still holds it can go on
    // using it for Push.
    for (auto it = sessions.begin(); it != sessions.end();)
        it = now - it->second->lastUse > kSessionIdleMs ? sessions.erase(it) : std::next(it);
    // Takes the lowest free id from 1 up: with 1, 2 and 4 in use it gives 3. The search stops at
    // 0xFFFF instead of wrapping to 0, and the result is null when that id is taken too.
    uint16_t id = 1;
    while (sessions.count(id) && id != 0xFFFF)
        ++id;
    if (sessions.count(id)) return nullptr;
    InjectSession(instance, id, key, 1);
    return sessions[id];
}

std::shared_ptr<Session> TestService::FindSession(int instance, uint16_t id) const {
    auto lock = Lock();
    auto& sessions = instances_.at(static_cast<size_t>(instance))->sessions;
    auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second;
}

void TestService::SetLog(LogSink sink) {
    auto lock = Lock();
    log_ = std::move(sink);
}

// The service's own calls come with the lock held, so a slow sink delays everything. Without a
// sink the line is dropped.
void TestService::Log(const std::string& line) const {
    if (log_) log_(line);
}

// Sets up the same frame reader Accept would, but takes no accept switches. The idle limits do not
// apply either, as PollOnce skips virtual connections.
uint32_t TestService::OpenVirtualConnection(int instance) {
    auto lock = Lock();
    auto c = std::make_unique<Connection>();
    c->id = nextConnection_++;
    c->instance = instance;
    c->isVirtual = true;
    const Role role = instances_.at(static_cast<size_t>(instance))->config.role;
    c->frames = FrameReader(role == Role::Routing ? 2 : 4);
    const uint32_t id = c->id;
    connections_[id] = std::move(c);
    return id;
}

// Handlers run in the caller's thread before this returns, so their answers are ready for
// TakeOutput straight afterwards. Bytes for a closed or closing connection are ignored.
void TestService::FeedVirtual(uint32_t connection, const uint8_t* data, size_t size) {
    auto lock = Lock();
    Connection* c = FindConnection(connection);
    if (c && !c->closed && !c->closing) Received(*c, data, size);
}

// Closing counts as not open: PollOnce does not finish the close of a virtual connection, so after
// Exchange::Close the flag simply stays set.
bool TestService::IsOpen(uint32_t connection) const {
    auto lock = Lock();
    Connection* c = FindConnection(connection);
    return c && !c->closed && !c->closing;
}

// Empties the queue, so each byte is handed out once. This still works after the connection has
// closed, until CloseVirtual removes it.
Bytes TestService::TakeOutput(uint32_t connection) {
    auto lock = Lock();
    Connection* c = FindConnection(connection);
    if (!c) return {};
    return std::exchange(c->out, {});
}

} // namespace testservice

namespace testservice {

// Drops the connection along with any output not taken. Ids of socket connections are ignored,
// since those are erased by PollOnce.
void TestService::CloseVirtual(uint32_t connection) {
    auto lock = Lock();
    auto it = connections_.find(connection);
    if (it != connections_.end() && it->second->isVirtual) connections_.erase(it);
}

} // namespace testservice
