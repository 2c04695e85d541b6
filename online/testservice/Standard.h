#pragma once
// The service as the program runs it, for any test that wants the same
// layout in-process: the instances "dir", "auth", "profile" (4-byte frames),
// "chat", "game" (2-byte frames), "web" (when a folder is given) and
// "game2", a second game server, on consecutive ports from the base port
// (0: free ports), with the UDP ping responders "chat-ping", "game-ping" and
// "game2-ping" on the port numbers of the routing instances, over the users, directory and keys of a data folder.
// "auth" logs users in, "profile" changes their passwords, and every instance but "web" runs peer authentication.
#include <cstdint>
#include <string>

#include "online/testservice/Service.h"

namespace testservice {

struct StandardOptions {
    std::string dataDir;        // keys, "users.txt" (optional) and "directory.txt"
    uint16_t basePort = 0;      // the directory's port; the others follow it
    uint32_t bind = 0x7F000001; // host order
    uint32_t publicAddress = 0; // what the directory hands out; 0: the bound address
    std::string webRoot;        // the web instance's folder; empty: no web instance
    bool openRegistration = false;
};

// Adds and wires the instances (not yet started); false with the reason in `error`.
bool SetUpStandard(TestService& service, const StandardOptions& options, std::string& error);

// The ping answers of a routing instance ("game", "game2") wait that long; false for no such instance.
bool SetPingDelay(TestService& service, const std::string& routingInstance, uint32_t delayMs);

// " dir=15104 auth=15105 ...": every instance and its port, in order.
std::string DescribePorts(const TestService& service);

} // namespace testservice
