/*
 * Builds the standard layout on a TestService: keys, users and directory are loaded into the
 * shared state first, then each planned instance is added and given the handlers its name and role
 * call for. A routing instance also gets a Udp instance named with "-ping" on the same port
 * number. The first failure ends the set-up with a reason in `error`, and instances added before
 * it are not removed here. The ping delay is set later by looking up that "-ping" name.
 */
#include "online/testservice/Standard.h"

#include <iterator>

#include "online/testservice/Auth.h"
#include "online/testservice/Directory.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/RoomDirectory.h"
#include "online/testservice/Routing.h"
#include "online/testservice/State.h"
#include "online/testservice/TextFile.h"
#include "platform/sockets.h"

namespace testservice {

namespace {

// A datagram socket on a port the system picked, held while the stream listener takes the same
// number: a free stream port may already be someone's datagram port. INVALID_SOCKET when none.
plat::SOCKET HoldFreeDatagramPort(uint32_t bindAddress, uint16_t& port) {
    // Binding to port 0 lets the system choose, and getsockname then tells which number it chose.
    // On success the caller owns the socket and must close it; on failure it is closed here.
    const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, 0);
    if (s == plat::INVALID_SOCKET) return s;
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_port = 0;
    local.sin_addr.s_addr = plat::htonl(bindAddress);
    int size = sizeof local;
    if (plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0 ||
        plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&local), &size) != 0) {
        plat::closesocket(s);
        return plat::INVALID_SOCKET;
    }
    port = plat::ntohs(local.sin_port);
    return s;
}

// A routing instance on a port free for both its listener and its ping responder; -1 when none was found.
int AddRoutingOnFreePort(TestService& service, InstanceConfig& config) {
    // Each attempt takes a new datagram port and tries the listener on the same number, since a
    // stream listener may already hold it.
    for (int attempt = 0; attempt < 32; ++attempt) {
        uint16_t port = 0;
        const plat::SOCKET held = HoldFreeDatagramPort(config.bindAddress, port);
        if (held == plat::INVALID_SOCKET) break;
        config.port = port;
        const int instance = service.AddInstance(config);
        // Released whether or not the listener was added, because the "-ping" instance has to bind
        // this datagram port itself afterwards.
        plat::closesocket(held);
        if (instance >= 0) return instance;
    }
    config.port = 0;
    return service.AddInstance(config);
}

} // namespace

bool SetUpStandard(TestService& service, const StandardOptions& options, std::string& error) {
    struct Planned {
        const char* name;
        Role role;
    };
    // "game2" is a second game server, for picking the nearer of two.
    static const Planned kPlanned[] = {{"dir", Role::Request},  {"auth", Role::Request}, {"profile", Role::Request},
                                       {"chat", Role::Routing}, {"game", Role::Routing}, {"web", Role::Http},
                                       {"game2", Role::Routing}};
    // Held until the function returns, so the loads and the wiring of the instances happen under
    // one lock.
    auto lock = service.Lock();
    SharedState& state = service.State();
    const std::string& data = options.dataDir;
    if (!state.keys.Load(data, {"dir", "auth", "profile", "chat", "game"}, error)) return false;
    // The domain must be set before users are loaded: Load and Add make a key pair only when the
    // domain has its public part.
    state.users.SetKeyDomain(state.keys.userDomain);
    state.users.SetOpenRegistration(options.openRegistration);
    std::string text;
    // An unreadable users.txt is skipped, leaving the table without users from a file, but a bad
    // line in a readable one fails the set-up.
    if (ReadWholeFile(data + "/users.txt", text) && !state.users.Load(text, error)) {
        error = data + "/" + error;
        return false;
    }
    // Users with a pair in the folder keep it from run to run.
    state.keys.LoadUserKeys(data, state.users.Names());
    // These pairs replace the ones Load has just made; a pair whose name matches no user is
    // ignored.
    for (auto& [name, key] : state.keys.users)
        if (User* user = state.users.Find(name)) user->key = key;
    if (!ReadWholeFile(data + "/directory.txt", text)) {
        error = "cannot read " + data + "/directory.txt";
        return false;
    }
    if (!state.directory.Load(text, error)) {
        error = data + "/" + error;
        return false;
    }
    if (options.publicAddress) service.SetPublicAddress(options.publicAddress);
    // The port follows the position in the table, even past a skipped entry: with base port 15104,
    // "game2" at position 6 gets 15110 whether or not "web" exists.
    for (size_t k = 0; k < std::size(kPlanned); ++k) {
        if (kPlanned[k].role == Role::Http && options.webRoot.empty()) continue;
        InstanceConfig config;
        config.name = kPlanned[k].name;
        config.role = kPlanned[k].role;
        config.bindAddress = options.bind;
        config.port = options.basePort ? static_cast<uint16_t>(options.basePort + k) : 0;
        config.httpRoot = options.webRoot;
        // The web server signs the patches it serves.
        if (config.role == Role::Http) ReadWholeFile(data + "/" + kPatchKeyFile, config.patchKey);
        const int instance = config.role == Role::Routing && !options.basePort ? AddRoutingOnFreePort(service, config)
                                                                               : service.AddInstance(config);
        if (instance < 0) {
            error = "cannot listen for " + config.name + " on port " + std::to_string(config.port);
            return false;
        }
        if (config.name == std::string("dir")) RegisterDirectory(service, instance);
        if (config.name == std::string("auth")) RegisterAuth(service, instance);
        if (config.name == std::string("profile")) RegisterProfile(service, instance);
        if (config.role == Role::Request || config.role == Role::Routing) RegisterPeerAuth(service, instance);
        if (config.role != Role::Routing) continue;
        RegisterRouting(service, instance);
        // Game servers are pinged by datagram at the address the directory gives for them.
        InstanceConfig udp = config;
        udp.name += "-ping";
        udp.role = Role::Udp;
        // Asked of the service rather than copied from config.port, which can still be 0 when the
        // system chose the port.
        udp.port = service.Port(instance);
        if (service.AddInstance(udp) < 0) {
            error = "cannot listen for " + udp.name + " on port " + std::to_string(udp.port);
            return false;
        }
    }
    RegisterRoomDirectory(service);
    return true;
}

bool SetPingDelay(TestService& service, const std::string& routingInstance, uint32_t delayMs) {
    // Only routing instances have a "-ping" partner, so "dir" or "web" finds nothing and gives
    // false.
    const int udp = service.FindInstance(routingInstance + "-ping");
    if (udp < 0) return false;
    service.SetPingDelay(udp, delayMs);
    return true;
}

std::string DescribePorts(const TestService& service) {
    std::string out;
    for (int i = 0; i < service.InstanceCount(); ++i)
        out += " " + service.Config(i).name + "=" + std::to_string(service.Port(i));
    return out;
}

} // namespace testservice
