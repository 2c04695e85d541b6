// The patch address and file name as the directory gives them: what a
// download may be started with.
#include <gtest/gtest.h>

#include <string>

#include "online/services/PatchAddress.h"

namespace {

// Runs two tables of inputs through the address parser and the file name check, comparing each
// answer with a fixed expectation. An address is usable when it has a host and also a port or a
// path. The port defaults to 80, and 70000 comes out as 70000 - 65536 = 4464.
TEST(PatchAddress, TheAddressGivesTheServerAndThePath) {
    // The 300 letters are cut to 253, so the path with its slash is 254 characters long.
    const std::string longPath = "h/" + std::string(300, 'x');
    const struct {
        std::string address;
        QenAPI::PatchAddress result;
        const char* server;
        std::string path;
    } cases[] = {
        {"http://h:8080/p", QenAPI::PatchAddress::Usable, "h:8080", "/p"},
        {"h/p", QenAPI::PatchAddress::Usable, "h:80", "/p"},
        {"http://h/dir/p.exe", QenAPI::PatchAddress::Usable, "h:80", "/dir/p.exe"},
        {"h:8080", QenAPI::PatchAddress::Usable, "h:8080", ""},
        {"h:70000/p", QenAPI::PatchAddress::Usable, "h:4464", "/p"},
        {"h:80x/p", QenAPI::PatchAddress::Usable, "h:80", "/p"},
        {longPath, QenAPI::PatchAddress::Usable, "h:80", "/" + std::string(253, 'x')},
        {"http://h", QenAPI::PatchAddress::HostOnly, "", ""},
        {"h", QenAPI::PatchAddress::HostOnly, "", ""},
        {"", QenAPI::PatchAddress::HostOnly, "", ""},
        {"http:///p", QenAPI::PatchAddress::HostOnly, "", ""},
        {":80/p", QenAPI::PatchAddress::HostOnly, "", ""},
        {"h/p q", QenAPI::PatchAddress::Unsafe, "", ""},
        {"h/p\r\nHost: elsewhere", QenAPI::PatchAddress::Unsafe, "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start non-empty, so the rows that are turned down also prove that the
        // parser clears them.
        std::string server = "stale", path = "stale";
        EXPECT_EQ(QenAPI::ParsePatchAddress(c.address, server, path), c.result) << c.address;
        EXPECT_EQ(server, c.server) << c.address;
        EXPECT_EQ(path, c.path) << c.address;
    }
}

TEST(PatchAddress, OnlyAPlainFileNameIsTaken) {
    // The length limit lies between 255, which passes, and 256, which does not. Dots are refused
    // when they are the whole name or part of a path: "..x" passes, ".." does not.
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"vesk-2.2.exe", true}, {std::string(255, 'n'), true},
        {"..x", true},          {"../x", false},
        {"/abs/x", false},      {"a/b", false},
        {"a\\b", false},        {"..", false},
        {".", false},           {"", false},
        {"c:x", false},         {std::string(256, 'n'), false},
        {"a\tb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QenAPI::IsPlainPatchName(c.name), c.plain) << c.name;
}

} // namespace
