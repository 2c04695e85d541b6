// qenservice: runs the loopback online service until SIGTERM or SIGINT.
//
//   -port N     the directory's port (default 15104; 0 picks free ports for every instance);
//               the other instances take the ports after it
//   -bind ADDR  the address every instance listens on (default 127.0.0.1)
//   -public ADDR the address the directory hands out for the instances (default: the bound one)
//   -data DIR   keys, "users.txt" and "directory.txt" (default: the checked-in test set)
//   -web DIR    the web server's folder (default DIR/web when it exists)
//   -register   open registration: an unknown user is created at the first login
//   -certlifetime S  seconds from a login certificate's issue to its expiry (default 3600)
//   -challenges N    challenges before each login reply, 0 to 2 (default 0)
//   -firewalled the routing servers' firewall test reports every client as unreachable
//   -verbose    the service's log on stderr (connections and message types only)
//   -pingdelay NAME=MS  the routing instance NAME ("game", "game2") answers pings MS ms late;
//               may be given once per instance
//
// Its first line of output names every instance and its port, for scripts and tests.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/testservice/Auth.h"
#include "online/testservice/Routing.h"
#include "online/testservice/Service.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace {

using namespace testservice;

volatile std::sig_atomic_t sStop = 0;

void OnSignal(int) {
    sStop = 1;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qenservice: %s\n", message.c_str());
    return 1;
}

bool ParseAddress(const char* text, uint32_t& hostOrder) {
    const uint32_t net = plat::inet_addr(text);
    if (net == plat::INADDR_NONE && std::strcmp(text, "255.255.255.255") != 0) return false;
    hostOrder = plat::ntohl(net);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    plat::Initialise();
    long port = 15104;
    uint32_t bind = plat::INADDR_LOOPBACK, publicAddress = 0;
    std::string data = VESK_TESTSERVICE_DATA, web;
    bool openRegistration = false, verbose = false, firewalled = false;
    long certLifetime = 3600, challenges = 0;
    std::vector<std::pair<std::string, uint32_t>> pingDelays;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-port" && hasValue) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end || port < 0 || port > 65535 - 8) return Fail("bad port " + std::string(argv[i]));
        } else if (arg == "-bind" && hasValue) {
            if (!ParseAddress(argv[++i], bind)) return Fail("bad address " + std::string(argv[i]));
        } else if (arg == "-public" && hasValue) {
            if (!ParseAddress(argv[++i], publicAddress)) return Fail("bad address " + std::string(argv[i]));
        } else if (arg == "-data" && hasValue) {
            data = argv[++i];
        } else if (arg == "-web" && hasValue) {
            web = argv[++i];
        } else if (arg == "-certlifetime" && hasValue) {
            char* end = nullptr;
            certLifetime = std::strtol(argv[++i], &end, 10);
            if (*end || certLifetime < 1 || certLifetime > 0x7FFFFFFF)
                return Fail("bad lifetime " + std::string(argv[i]));
        } else if (arg == "-challenges" && hasValue) {
            char* end = nullptr;
            challenges = std::strtol(argv[++i], &end, 10);
            if (*end || challenges < 0 || challenges > 2) return Fail("bad challenge count " + std::string(argv[i]));
        } else if (arg == "-register") {
            openRegistration = true;
        } else if (arg == "-firewalled") {
            firewalled = true;
        } else if (arg == "-verbose") {
            verbose = true;
        } else if (arg == "-pingdelay" && hasValue) {
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            char* end = nullptr;
            const long ms = equals == std::string::npos ? -1 : std::strtol(value.c_str() + equals + 1, &end, 10);
            if (ms < 0 || ms > 60000 || !end || *end || end == value.c_str() + equals + 1)
                return Fail("bad ping delay " + value);
            pingDelays.emplace_back(value.substr(0, equals), static_cast<uint32_t>(ms));
        } else {
            return Fail("unknown option " + arg);
        }
    }
    if (web.empty() && plat::DirectoryExists(data + "/web")) web = data + "/web";

    TestService service;
    if (verbose) service.SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    StandardOptions options;
    options.dataDir = data;
    options.basePort = static_cast<uint16_t>(port);
    options.bind = bind;
    options.publicAddress = publicAddress;
    options.webRoot = web;
    options.openRegistration = openRegistration;
    std::string error;
    if (!SetUpStandard(service, options, error)) return Fail(error);
    for (const auto& [name, ms] : pingDelays)
        if (!SetPingDelay(service, name, ms)) return Fail("no routing instance " + name);
    {
        auto lock = service.Lock();
        Auth(service).login.certLifetime = static_cast<uint32_t>(certLifetime);
        Auth(service).login.challenges = static_cast<int>(challenges);
        for (int i = 0; i < service.InstanceCount(); ++i)
            if (service.Config(i).role == Role::Routing) RoutingSettingsOf(service, i).firewalled = firewalled;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    if (!service.Start()) return Fail("cannot start the service thread");
    std::printf("qenservice%s\n", DescribePorts(service).c_str());
    std::fflush(stdout);
    while (!sStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.Stop();
    return 0;
}
