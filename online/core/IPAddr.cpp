/*
 * Holds an IPv4 address and port in a sockaddr_in, in network byte order, and converts at the
 * edges: numeric setters and getters use host order. The setters from text, numbers or raw bytes
 * replace the whole address, and the text forms all end in SetHostPort, the only place that looks
 * up names. Comparisons look at port and address alone, not at the host name or validity.
 */
#include "online/core/IPAddr.h"

#include <cctype>
#include <cstring>

namespace QenAPI {

namespace {

// The port as atoi reads it (blanks, a sign, digits), without atoi's
// undefined overflow, then cut to 16 bits.
uint16_t PortFromText(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    // Further digits are dropped once value reaches 0x10000000, so value * 10 + 9 always fits in
    // 32 bits.
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        if (value < 0x10000000u) value = value * 10 + static_cast<uint32_t>(*text - '0');
    // Keeps the low 16 bits: "65537" gives 1 and "-1" gives 65535. Text without digits gives 0.
    return static_cast<uint16_t>(negative ? 0u - value : value);
}

} // namespace

IPAddr::IPAddr() = default;

IPAddr::IPAddr(const plat::sockaddr_in& address) {
    SetSockAddr(address);
}

IPAddr::IPAddr(const std::string& host, uint16_t port) {
    SetHostPort(host, port);
}

IPAddr::IPAddr(const char* hostPort) {
    SetHostPortText(hostPort ? hostPort : "");
}

IPAddr::IPAddr(uint32_t address, uint16_t port) {
    SetAddressPort(address, port);
}

void IPAddr::Clear() {
    address_ = plat::sockaddr_in{};
    valid_ = false;
}

// Tries dotted notation first and a name lookup second, which can block the calling thread. When
// both fail, the address stays cleared and invalid.
bool IPAddr::SetHostPort(const std::string& host, uint16_t port) {
    Clear();
    uint32_t address = plat::inet_addr(host.c_str());
    if (address == plat::htonl(plat::INADDR_NONE)) {
        plat::hostent* found = plat::gethostbyname(host.c_str());
        if (!found || !found->h_addr_list || !found->h_addr_list[0] || found->h_length != 4) return false;
        // The lookup delivers network order already, as inet_addr does, so no conversion follows.
        std::memcpy(&address, found->h_addr_list[0], 4);
    }
    if (keepHostName_)
        host_ = host;
    else
        host_.clear();
    address_.sin_family = plat::AF_INET;
    address_.sin_port = plat::htons(port);
    address_.sin_addr.s_addr = address;
    valid_ = true;
    return true;
}

// Splits at the first colon: "host:80" gives "host" and 80. A missing colon is a failure here,
// whereas SetWithDefaultPort fills in its default.
bool IPAddr::SetHostPortText(const std::string& hostPort) {
    const size_t colon = hostPort.find(':');
    if (colon == std::string::npos) {
        Clear();
        return false;
    }
    return SetHostPort(hostPort.substr(0, colon), PortFromText(hostPort.c_str() + colon + 1));
}

bool IPAddr::SetWithDefaultPort(const std::string& text, uint16_t defaultPort) {
    if (text.find(':') != std::string::npos) return SetHostPortText(text);
    return SetHostPort(text, defaultPort);
}

// Reads 2 bytes of port, then 4 of address, both in network order; the caller must supply all six.
void IPAddr::SetSixByte(const uint8_t* bytes) {
    Clear();
    // Clear leaves host_ alone; without this, GetHostString could return the name of an earlier
    // address.
    host_.clear();
    address_.sin_family = plat::AF_INET;
    std::memcpy(&address_.sin_port, bytes, 2);
    std::memcpy(&address_.sin_addr.s_addr, bytes + 2, 4);
    valid_ = true;
}

void IPAddr::SetSockAddr(const plat::sockaddr_in& address) {
    address_ = address;
    host_.clear();
    valid_ = true;
}

// Takes host order: 0x7F000001 is 127.0.0.1.
void IPAddr::SetAddressPort(uint32_t address, uint16_t port) {
    Clear();
    host_.clear();
    address_.sin_family = plat::AF_INET;
    address_.sin_port = plat::htons(port);
    address_.sin_addr.s_addr = plat::htonl(address);
    valid_ = true;
}

uint32_t IPAddr::GetAddress() const {
    return plat::ntohl(address_.sin_addr.s_addr);
}

uint16_t IPAddr::GetPort() const {
    return plat::ntohs(address_.sin_port);
}

std::string IPAddr::GetHostString(bool preferName) const {
    if (preferName && !host_.empty()) return host_;
    return plat::inet_ntoa(address_.sin_addr);
}

std::string IPAddr::GetAddressString(bool preferName) const {
    return GetHostString(preferName) + ":" + std::to_string(GetPort());
}

// Orders by port first, then address, comparing network-order bytes so that the result matches
// numeric order: port 80 (00 50) sorts before 443 (01 BB). Neither is less exactly when operator==
// holds, as map keys need.
bool IPAddr::operator<(const IPAddr& other) const {
    uint8_t mine[6];
    uint8_t theirs[6];
    std::memcpy(mine, &address_.sin_port, 2);
    std::memcpy(mine + 2, &address_.sin_addr.s_addr, 4);
    std::memcpy(theirs, &other.address_.sin_port, 2);
    std::memcpy(theirs + 2, &other.address_.sin_addr.s_addr, 4);
    return std::memcmp(mine, theirs, 6) < 0;
}

bool IPAddr::operator==(const IPAddr& other) const {
    return address_.sin_port == other.address_.sin_port && address_.sin_addr.s_addr == other.address_.sin_addr.s_addr;
}

} // namespace QenAPI
