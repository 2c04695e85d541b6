#pragma once
// The records behind TestService, shared by its source files only.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "online/testservice/FrameReader.h"
#include "online/testservice/Service.h"
#include "platform/sockets.h"

namespace testservice {

struct TestService::Instance {
    InstanceConfig config;
    int index = 0;
    plat::SOCKET listener = plat::INVALID_SOCKET; // or the datagram socket of a Udp instance
    uint16_t port = 0;
    std::map<MessageKey, Handler> handlers;
    std::vector<Switch> switches;
    std::deque<TranscriptEntry> transcript; // bounded: the oldest go first
    size_t transcriptBytes = 0;
    std::map<uint16_t, std::shared_ptr<Session>> sessions;
    uint32_t keepAlives = 0;

    // Ping answers held back (a Udp instance's datagrams), sent once due.
    struct HeldDatagram {
        std::chrono::steady_clock::time_point due;
        plat::sockaddr_in to{};
        int toLength = 0;
        Bytes answer;
    };
    uint32_t pingDelayMs = 0;
    std::deque<HeldDatagram> held;
};

struct TestService::Connection {
    uint32_t id = 0;
    int instance = 0;
    plat::SOCKET socket = plat::INVALID_SOCKET; // none for a virtual connection
    bool isVirtual = false;
    FrameReader frames{4};
    LineReader lines;
    std::vector<std::string> httpLines; // the request so far
    std::string httpText;               // its bytes, for the transcript
    Bytes out;
    bool closing = false; // close once `out` has gone
    bool closed = false;
    bool muted = false;
    bool heard = false;     // a whole message (a frame, an HTTP request) has come
    uint32_t lastHeard = 0; // platform clock of that message, else of the accept
    std::shared_ptr<Session> session;     // a type 2 session of this connection
    std::shared_ptr<Session> lastSession; // the type 1 session it last spoke in
};

} // namespace testservice
