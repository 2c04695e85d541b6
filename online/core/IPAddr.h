#pragma once
// The library's IPv4 address with port, a plain value. The socket address is
// kept exactly as Winsock takes it (network byte order).
#include <cstdint>
#include <string>

#include "platform/sockets.h"

namespace QenAPI {

class IPAddr {
public:
    IPAddr();
    explicit IPAddr(const plat::sockaddr_in& address);
    IPAddr(const std::string& host, uint16_t port);
    // Text of the form host:port.
    explicit IPAddr(const char* hostPort);
    // Both in host byte order.
    IPAddr(uint32_t address, uint16_t port);

    // A dotted address, else a name looked up at once (blocking the caller).
    bool SetHostPort(const std::string& host, uint16_t port);
    // Splits at the first ':'; without one the address becomes not valid.
    bool SetHostPortText(const std::string& hostPort);
    bool SetWithDefaultPort(const std::string& text, uint16_t defaultPort);
    // Port (2 bytes) then address (4 bytes), both already in network order.
    void SetSixByte(const uint8_t* bytes);
    void SetSockAddr(const plat::sockaddr_in& address);
    void SetAddressPort(uint32_t address, uint16_t port);

    // Makes SetHostPort keep the host text it is given.
    void SetKeepHostName(bool keep) { keepHostName_ = keep; }

    uint32_t GetAddress() const;
    uint16_t GetPort() const;
    const std::string& GetHost() const { return host_; }
    // The host text when asked for and known, else the dotted address.
    std::string GetHostString(bool preferName) const;
    std::string GetAddressString(bool preferName) const;
    bool IsValid() const { return valid_; }
    const plat::sockaddr_in& GetSockAddr() const { return address_; }

    // Port first, then address, each as its network-order bytes.
    bool operator<(const IPAddr& other) const;
    // Port and address only.
    bool operator==(const IPAddr& other) const;

private:
    void Clear();

    bool keepHostName_ = false;
    std::string host_;
    plat::sockaddr_in address_{};
    bool valid_ = false;
};

} // namespace QenAPI
