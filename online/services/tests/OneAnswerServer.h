#pragma once
// A server of one connection for HTTP tests: once the request has come it
// answers with fixed bytes and closes, for answers the web server never gives.
#include <string>
#include <thread>

#include "online/core/tests/SocketTestUtil.h"
#include "platform/sockets.h"

namespace QenAPI::test {

// Answers one connection with fixed bytes once the request has come, then closes.
class OneAnswerServer {
public:
    explicit OneAnswerServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = BoundRaw(plat::SOCK_STREAM);
        plat::listen(listener_, 1);
        port_ = LocalPort(listener_);
        thread_ = std::thread([this] {
            const plat::SOCKET c = plat::accept(listener_, nullptr, nullptr);
            if (c == plat::INVALID_SOCKET) return;
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                char block[512];
                const int n = plat::recv(c, block, sizeof block, 0);
                if (n <= 0) break;
                request.append(block, static_cast<size_t>(n));
            }
            plat::send(c, answer_.data(), static_cast<int>(answer_.size()), 0);
            plat::closesocket(c);
        });
    }
    ~OneAnswerServer() {
        plat::closesocket(listener_);
        thread_.join();
    }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    std::string answer_;
    plat::SOCKET listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace QenAPI::test
