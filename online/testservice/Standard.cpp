#include "online/testservice/Standard.h"

#include <iterator>

#include "online/testservice/Auth.h"
#include "online/testservice/Directory.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/RoomDirectory.h"
#include "online/testservice/Routing.h"
#include "online/testservice/State.h"
#include "online/testservice/TextFile.h"

namespace testservice {

bool SetUpStandard(TestService& service, const StandardOptions& options, std::string& error) {
    struct Planned {
        const char* name;
        Role role;
    };
    // "game2" is a second game server, for picking the nearer of two.
    static const Planned kPlanned[] = {{"dir", Role::Request},  {"auth", Role::Request}, {"profile", Role::Request},
                                       {"chat", Role::Routing}, {"game", Role::Routing}, {"web", Role::Http},
                                       {"game2", Role::Routing}};
    auto lock = service.Lock();
    SharedState& state = service.State();
    const std::string& data = options.dataDir;
    if (!state.keys.Load(data, {"dir", "auth", "profile", "chat", "game"}, error)) return false;
    state.users.SetKeyDomain(state.keys.userDomain);
    state.users.SetOpenRegistration(options.openRegistration);
    std::string text;
    if (ReadWholeFile(data + "/users.txt", text) && !state.users.Load(text, error)) {
        error = data + "/" + error;
        return false;
    }
    // Users with a pair in the folder keep it from run to run.
    state.keys.LoadUserKeys(data, state.users.Names());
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
        const int instance = service.AddInstance(config);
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
