// The qenservice program as a second process: it is started with -port 0,
// its ports are read from its first line, a directory query goes over a real
// loopback socket, and SIGTERM ends it with exit code 0. Like the program's
// other end-to-end tests this one stands outside the layers and uses the
// system's own calls.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

struct Child {
    pid_t pid = -1;
    int out = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
};

bool Start(Child& child, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return rc == 0;
}

// The first line, waiting at most the time given.
std::string FirstLine(int fd, int waitMs) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

int PortOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 2);
}

Bytes Query(uint16_t port, const Bytes& request, size_t expected) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes out;
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        while (out.size() < expected) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) break;
            uint8_t buffer[4096];
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
    }
    close(s);
    return out;
}

TEST(ServiceProcess, AnswersADirectoryQueryAndEndsCleanlyOnSigterm) {
    Child child;
    ASSERT_TRUE(Start(child, {QENSERVICE_BINARY, "-port", "0", "-data", VESK_TESTSERVICE_DATA}));
    const std::string line = FirstLine(child.out, 20000);
    const int dir = PortOf(line, "dir"), auth = PortOf(line, "auth");
    ASSERT_GT(dir, 0) << line;
    ASSERT_GT(auth, 0) << line;

    // 103 for "/MorixServers/Auth", services with their net address only.
    Bytes request = {0x00, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x67, 0x00,
                     0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 18,   0x00};
    for (char c : std::string("/MorixServers/Auth"))
        request.push_back(static_cast<uint8_t>(c)), request.push_back(0);
    request.push_back(0), request.push_back(0);
    request[0] = static_cast<uint8_t>(request.size());
    const Bytes expected = {0x19,
                            0x00,
                            0x00,
                            0x00,
                            0x05,
                            0x02,
                            0x00,
                            0x03,
                            0x00,
                            0x00,
                            0x00,
                            0x80,
                            0x02,
                            0x00,
                            0x00,
                            0x04,
                            0x01,
                            0x00,
                            0x06,
                            static_cast<uint8_t>(auth >> 8),
                            static_cast<uint8_t>(auth),
                            0x7F,
                            0x00,
                            0x00,
                            0x01};
    EXPECT_EQ(Query(static_cast<uint16_t>(dir), request, expected.size()), expected);

    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && done == 0; ++i) {
        done = waitpid(child.pid, &status, WNOHANG);
        if (done == 0) usleep(50000);
    }
    ASSERT_EQ(done, child.pid);
    child.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
