/*
 * Checks how IPAddr builds an address and port from text, host-order integers, a sockaddr_in and
 * six wire bytes, and how it prints, compares and orders them. The constructor and the getters
 * deal in host-order numbers, while the stored sockaddr_in keeps network-order bytes, so several
 * tests go in one way and read back the other. Host text is a side record: it is kept on request
 * and takes no part in equality.
 */
#include <gtest/gtest.h>

#include <map>

#include "online/core/IPAddr.h"

namespace QenAPI {
namespace {

TEST(IPAddrTest, TextParsingCases) {
    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
        uint16_t port;
    };
    // The port wraps modulo 65536, so 70000 becomes 70000 - 65536 = 4464 and the parse still
    // succeeds. A missing colon or a failed lookup is what makes a row invalid, not a bad port.
    const Case cases[] = {
        {"10.0.0.5:27015", true, 0x0A000005u, 27015},
        {"127.0.0.1:0", true, 0x7F000001u, 0},
        {"10.0.0.5: 80", true, 0x0A000005u, 80},       // atoi skips the blank
        {"10.0.0.5:80x", true, 0x0A000005u, 80},       // and stops at the first non-digit
        {"10.0.0.5:port", true, 0x0A000005u, 0},       // no digits at all: 0
        {"10.0.0.5:70000", true, 0x0A000005u, 4464},   // cut to 16 bits
        {"10.0.0.5", false, 0, 0},                     // no ':'
        {"localhost:15104", true, 0x7F000001u, 15104}, // looked up (headless: no server asked)
        {"nosuchhost.example:1", false, 0, 0},
    };
    for (const Case& c : cases) {
        IPAddr address;
        EXPECT_EQ(address.SetHostPortText(c.text), c.valid) << c.text;
        EXPECT_EQ(address.IsValid(), c.valid) << c.text;
        // A rejected row promises nothing about the address or port, so those are not compared.
        if (!c.valid) continue;
        EXPECT_EQ(address.GetAddress(), c.address) << c.text;
        EXPECT_EQ(address.GetPort(), c.port) << c.text;
    }
}

TEST(IPAddrTest, DefaultPortAppliesOnlyWithoutAColon) {
    IPAddr address;
    EXPECT_FALSE(address.SetHostPortText("10.0.0.5"));
    ASSERT_TRUE(address.SetWithDefaultPort("10.0.0.5", 15104));
    EXPECT_EQ(address.GetPort(), 15104);
    // A port in the text wins over the default, so 27015 replaces 15104.
    ASSERT_TRUE(address.SetWithDefaultPort("10.0.0.5:27015", 15104));
    EXPECT_EQ(address.GetPort(), 27015);
}

TEST(IPAddrTest, PrintsBackAsDottedAddressAndPort) {
    const IPAddr address("10.0.0.5:27015");
    EXPECT_EQ(address.GetAddressString(false), "10.0.0.5:27015");
    EXPECT_EQ(address.GetAddressString(true), "10.0.0.5:27015"); // no host text kept
    EXPECT_EQ(IPAddr(0x0A000005u, 27015).GetAddressString(true), "10.0.0.5:27015");
}

TEST(IPAddrTest, KeepsTheHostTextOnlyWhenAsked) {
    IPAddr address;
    // The flag must be on before SetHostPort, as that call is what records the text.
    address.SetKeepHostName(true);
    ASSERT_TRUE(address.SetHostPort("localhost", 80));
    EXPECT_EQ(address.GetAddressString(true), "localhost:80");
    EXPECT_EQ(address.GetAddressString(false), "127.0.0.1:80");

    // Parsing again with the flag off also drops the "localhost" kept from the first call.
    address.SetKeepHostName(false);
    ASSERT_TRUE(address.SetHostPort("localhost", 80));
    EXPECT_EQ(address.GetHost(), "");
}

TEST(IPAddrTest, StoresNetworkOrderAsWinsockTakesIt) {
    const IPAddr address(0x0A000005u, 27015);
    const plat::sockaddr_in& raw = address.GetSockAddr();
    EXPECT_EQ(raw.sin_family, plat::AF_INET);
    // Reading through a byte pointer shows the order in memory whatever the machine's own byte
    // order: 27015 is 0x6987, so 0x69 must come first.
    const auto* port = reinterpret_cast<const uint8_t*>(&raw.sin_port);
    EXPECT_EQ(port[0], 27015 >> 8);
    EXPECT_EQ(port[1], 27015 & 0xFF);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&raw.sin_addr.s_addr);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 5);

    // Two port bytes come first, then four address bytes, both high byte first.
    const uint8_t sixBytes[6] = {0x69, 0x87, 10, 0, 0, 5};
    IPAddr fromWire;
    fromWire.SetSixByte(sixBytes);
    EXPECT_TRUE(fromWire.IsValid());
    EXPECT_EQ(fromWire.GetPort(), 0x6987);
    EXPECT_EQ(fromWire.GetAddress(), 0x0A000005u);
    EXPECT_EQ(IPAddr(raw), address);
}

TEST(IPAddrTest, OrdersByPortBeforeAddress) {
    const IPAddr lowPortHighAddress(0xC0A80001u, 1000);
    const IPAddr highPortLowAddress(0x0A000001u, 2000);
    EXPECT_TRUE(lowPortHighAddress < highPortLowAddress);
    EXPECT_FALSE(highPortLowAddress < lowPortHighAddress);
    // Network-order bytes: port 0x0100 (bytes 01 00) comes after 0x00FF (bytes 00 FF).
    EXPECT_TRUE(IPAddr(1u, 0x00FF) < IPAddr(1u, 0x0100));
    // Same port: the address bytes decide, first octet first.
    EXPECT_TRUE(IPAddr(0x0A0000FFu, 80) < IPAddr(0x0B000000u, 80));

    // The entries are given in descending order, so finding 1 at the front shows that the map
    // sorted them by operator<.
    std::map<IPAddr, int> byAddress{{highPortLowAddress, 2}, {lowPortHighAddress, 1}};
    EXPECT_EQ(byAddress.begin()->second, 1);
}

TEST(IPAddrTest, EqualityIgnoresHostTextAndFlags) {
    IPAddr named;
    // This side holds host text and the keep flag; the address it is compared with has neither.
    named.SetKeepHostName(true);
    named.SetHostPort("127.0.0.1", 80);
    EXPECT_EQ(named, IPAddr(0x7F000001u, 80));
    EXPECT_FALSE(named == IPAddr(0x7F000001u, 81));
}

TEST(IPAddrTest, NewAddressIsNotValid) {
    const IPAddr empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetAddressString(false), "0.0.0.0:0");
}

} // namespace
} // namespace QenAPI
