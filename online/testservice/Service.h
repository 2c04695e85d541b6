#pragma once
// The loopback online service: several server instances, each with its own
// listener, role and fault switches, over one shared state, served by one
// thread that polls every socket. Tests run it in-process; the qenservice
// program runs it for people.
//
// A frame is dispatched by its first bytes: u32 203 is peer authentication,
// 12 a session message (decrypted, its sequence checked, then dispatched as
// the plain message), 5 + u16 service + u16 type a request, 3 + u8 service +
// u8 type ping, keep-alive and routing. Anything else, a bad frame, a message
// without a handler or one too short for its header closes that connection
// only. Handlers run on the service thread with the service's lock held.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online/testservice/Bytes.h"
#include "online/testservice/Session.h"
#include "online/testservice/Switches.h"

namespace testservice {

class TestService;
struct SharedState;
void RegisterPing(TestService& service, int instance);

enum class Role : uint8_t {
    Request, // 4-byte length fields: directory, authentication, profile
    Routing, // 2-byte length fields
    Http,    // GET from a folder
    Udp,     // answers 8-byte pings
};

struct InstanceConfig {
    std::string name;
    Role role = Role::Request;
    uint32_t bindAddress = 0x7F000001; // host order
    uint16_t port = 0;                 // 0: any free port
    std::string httpRoot;              // Http: the folder served (native path)
    // Http: the publisher's private key (PEM); "<file>.sig" of a file without one on disk is signed with it.
    std::string patchKey;
};

constexpr size_t kMaxConnections = 256;
constexpr size_t kMaxBufferedOut = 8u << 20;
// A connection is closed when no whole message has come within the first limit of its opening, or within
// the second of its last message (a game's keep-alive comes every four minutes): connections that are
// opened and left cannot hold every place.
constexpr uint32_t kFirstMessageLimitMs = 30000;
constexpr uint32_t kIdleLimitMs = 600000;
// What each instance's transcript keeps, in bytes; the oldest entries go first.
constexpr size_t kMaxTranscriptBytes = 16u << 20;
// A type 1 session unused this long is dropped when the next one is made.
constexpr uint32_t kSessionIdleMs = 600000;

struct TranscriptEntry {
    uint32_t tick = 0; // platform clock when it was read or sent
    uint32_t connection = 0;
    bool incoming = true;
    Bytes bytes;      // as on the wire, length field included
    Bytes plain;      // the decrypted message (in) or the one before encryption (out); empty when in the clear
    std::string note; // what a switch did: "delay 200", "cut 5", "notice", "status -19", "close"
};

// One received message and the means to answer it.
class Exchange {
public:
    const Bytes& Message() const { return message_; }
    MessageKey Key() const { return key_; }
    int Instance() const { return instance_; }
    uint32_t Connection() const { return connection_; }
    TestService& Service() const { return service_; }
    SharedState& State() const;
    // The status a Status switch asks this answer to carry.
    std::optional<int16_t> ForcedStatus() const { return forcedStatus_; }
    // Frames the plain message, encrypts it when the request came in a
    // session, applies the answer's switches and queues it.
    void Reply(const Bytes& plain);
    // Closes the connection after what has been queued.
    void Close();
    // Later header-12 frames of this connection decrypt with this type 2 session.
    void AttachSession(std::shared_ptr<Session> session);
    // The session the message came in, or none.
    const std::shared_ptr<Session>& InSession() const { return session_; }

private:
    friend class TestService;
    Exchange(TestService& service, int instance, uint32_t connection, MessageKey key, Bytes message)
        : service_(service), instance_(instance), connection_(connection), key_(key), message_(std::move(message)) {}
    TestService& service_;
    int instance_;
    uint32_t connection_;
    MessageKey key_;
    Bytes message_;
    std::shared_ptr<Session> session_;
    std::optional<int16_t> forcedStatus_;
};

using Handler = std::function<void(Exchange&)>;
// Told of every connection that closes, whoever closed it (routing drops the member).
using CloseObserver = std::function<void(int instance, uint32_t connection)>;
using LogSink = std::function<void(const std::string&)>;

class TestService {
public:
    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Binds the instance's sockets at once; -1 when that fails. Request and
    // Routing instances answer ping and keep-alive from the start.
    int AddInstance(const InstanceConfig& config);
    int FindInstance(const std::string& name) const;
    int InstanceCount() const;
    const InstanceConfig& Config(int instance) const;
    uint16_t Port(int instance) const;
    // The address (host order) the directory hands out for the instance: the
    // one set, else the bound one, loopback for "any". Set it before Start.
    uint32_t PublicAddress(int instance) const;
    void SetPublicAddress(uint32_t hostOrder) { publicAddress_ = hostOrder; }

    void Register(int instance, Form form, uint32_t service, uint32_t type, Handler handler);
    bool HasHandler(int instance, const MessageKey& key) const;

    // The polling thread.
    bool Start();
    void Stop();
    // One pass of the poll loop in the caller's thread, waiting at most the
    // time given; only while the thread is not running.
    void PollOnce(uint32_t waitMs);

    // The calls below take the lock themselves; State() does not: hold Lock()
    // around it while the thread runs (handlers already run under it).
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }
    SharedState& State() { return *state_; }

    void SetSwitch(int instance, const Switch& sw);
    // Takes one use of the first switch of the action that applies to the key.
    // A Notice switch that applies to a received message keeps its handler from running.
    std::optional<Switch> TakeSwitchFor(int instance, Action action, const MessageKey& key);
    void ClearSwitches(int instance);
    std::vector<TranscriptEntry> Transcript(int instance) const;
    void ClearTranscript(int instance);
    uint32_t KeepAlives(int instance) const;

    // Sessions of type 1 by id. Inject puts one in (tests, before a real
    // handshake exists); Add picks a free id.
    void InjectSession(int instance, uint16_t id, const Bytes& key, uint32_t type = 1);
    std::shared_ptr<Session> AddSession(int instance, const Bytes& key);
    std::shared_ptr<Session> FindSession(int instance, uint16_t id) const;

    // A message the service sends unasked (a notification): framed, encrypted
    // with the connection's session (its type 2 one, else the last type 1 one
    // it spoke in) and queued. Switches without a message kind apply to it.
    // False when the connection is gone or closing.
    bool Push(uint32_t connection, const Bytes& plain);
    void AddCloseObserver(CloseObserver observer);
    // The connection's peer as the service sees it (host order); loopback
    // and port 0 for a virtual connection. False when the connection is gone.
    bool PeerAddress(uint32_t connection, uint32_t& address, uint16_t& port) const;
    // Closes every connection of the instance now, after writing what is queued.
    void CloseConnections(int instance);

    // Names connections and message types; never keys, passwords or secrets.
    void SetLog(LogSink sink);
    void Log(const std::string& line) const;

    // Without sockets, for the fuzz target: a connection that only exists
    // here, fed bytes directly; what it is sent can be taken.
    uint32_t OpenVirtualConnection(int instance);
    void FeedVirtual(uint32_t connection, const uint8_t* data, size_t size);
    bool IsOpen(uint32_t connection) const;
    Bytes TakeOutput(uint32_t connection);
    void CloseVirtual(uint32_t connection);
    size_t OpenConnections() const;

    // Game servers that answer pings slowly: the Udp instance's answers wait this long
    // (milliseconds, 0 none) while the service goes on serving everything else.
    void SetPingDelay(int instance, uint32_t delayMs);
    uint32_t PingDelay(int instance) const;

private:
    friend class Exchange;
    friend void RegisterPing(TestService& service, int instance);
    struct Instance;
    struct Connection;

    void Loop();
    bool Accept(Instance& inst); // false when nobody waits
    void ReadFrom(Connection& c);
    // A whole message came: the connection's idle time starts again.
    static void Heard(Connection& c);
    void WriteTo(Connection& c);
    void Received(Connection& c, const uint8_t* data, size_t size);
    void DispatchFrame(Connection& c, const Bytes& frame);
    void DispatchPlain(Connection& c, const Bytes& frame, Bytes message, std::shared_ptr<Session> session);
    void ServeDatagram(Instance& inst);
    void SendDueDatagrams();
    void SendAnswer(Connection& c, const std::optional<MessageKey>& key, const std::shared_ptr<Session>& session,
                    std::optional<int16_t> forcedStatus, const Bytes& plain);
    void CloseConnection(Connection& c, const char* why);
    void Record(Instance& inst, TranscriptEntry entry);
    // The first switch for the key that is left, taken (its count goes down).
    std::optional<Switch> TakeSwitch(Instance& inst, Action action, const std::optional<MessageKey>& key);
    bool HasSwitch(const Instance& inst, Action action, const MessageKey& key) const;
    std::optional<Switch> TakeAnySwitch(Instance& inst, std::initializer_list<Action> actions,
                                        const std::optional<MessageKey>& key);
    bool Listen(Instance& inst);
    Connection* FindConnection(uint32_t id) const;
    void ServeHttp(Connection& c, const std::string& request);

    mutable std::recursive_mutex mutex_;
    std::unique_ptr<SharedState> state_;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::map<uint32_t, std::unique_ptr<Connection>> connections_;
    uint32_t nextConnection_ = 1;
    uint32_t publicAddress_ = 0;
    LogSink log_;
    std::vector<CloseObserver> closeObservers_;
    struct ThreadState;
    std::unique_ptr<ThreadState> thread_;
};

} // namespace testservice
