// The directory service against replies written by hand from the message tables.
#include "online/testservice/Directory.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

// One entry per line: a path comes first, then for services and objects the name or type and their
// further fields, where the last may contain spaces, as in "Chat One". Parents such as /Three and
// /Vesk3 have no line of their own, yet the queries below find them.
const char* const kTree = R"(# a small tree
dir /MorixServers/Auth
service /MorixServers/Auth AuthServer auth
dir /Vesk3/Vesk3
service /Vesk3/Vesk3 MorixRoutingServerG2 chat Chat One
dir /Vesk3/Vesk3/Settings
object /Vesk3/Vesk3/Settings VESK3-1-MOTD Hello
object /Vesk3/Vesk3/Settings VESK3-1-ValidVersions 2.1;
dir /Three/a
dir /Three/b
dir /Three/c
)";

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// u16 count, then UTF-16LE.
Bytes Wide(const std::string& text) {
    // The count is in characters, not bytes, and its high byte is fixed at zero, so the text must
    // be ASCII and at most 255 long. "ab" becomes 02 00 61 00 62 00.
    Bytes out = B({static_cast<int>(text.size()), 0});
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c)), out.push_back(0);
    return out;
}

// Builds message 0x67, which is 103, of type 2. The flags go out lowest byte first, so 0x4000002
// is sent as 02 00 00 04.
Bytes Query103(uint32_t flags, const std::string& path, std::initializer_list<std::string> types = {}) {
    Bytes q = B({0x05, 0x02, 0x00, 0x67, 0x00});
    for (int i = 0; i < 4; ++i)
        q.push_back(static_cast<uint8_t>(flags >> (8 * i)));
    q = Cat({q, B({0x00, 0x00}), Wide(path), B({static_cast<int>(types.size()), 0})});
    for (const auto& t : types) {
        // Object types are 8-bit text behind a one-byte length, unlike the path with its 16-bit
        // count and wide characters.
        q.push_back(static_cast<uint8_t>(t.size()));
        q.insert(q.end(), t.begin(), t.end());
    }
    return Frame(q);
}

// Loads the tree and registers the directory on its own instance but leaves Start to each test, so
// that a test can add instances first.
class DirectoryService : public ServiceTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(service.State().directory.Load(kTree, error)) << error;
        dir = Add("dir");
        RegisterDirectory(service, dir);
    }
    int dir = -1;
};

TEST_F(DirectoryService, AuthQueryGetsTheExactServiceAddress) {
    // The real port when it is free; otherwise the same address given outright.
    InstanceConfig auth{"auth", Role::Request, 0x7F000001, 15105, "", ""};
    if (service.AddInstance(auth) < 0) {
        // If the port can't be had, the entry gets the address as text, and the reply expected
        // below is the same either way.
        service.State().directory.Find(u"/MorixServers/Auth/AuthServer")->instance = "127.0.0.1:15105";
    }
    Start();
    Client client(Port(dir));
    client.Send(Query103(0x4000002, "/MorixServers/Auth"));
    EXPECT_EQ(client.ReceiveFrame(), B({0x19, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x02,
                                        0x00, 0x00, 0x04, 0x01, 0x00, 0x06, 0x3B, 0x01, 0x7F, 0x00, 0x00, 0x01}));
}

TEST_F(DirectoryService, KindFlagGivesEachEntityItsKindByte) {
    Start();
    Client client(Port(dir));
    // Both kinds asked for: the kind byte comes whether or not the query set bit 4.
    for (uint32_t flags : {0x16u, 0x6u}) {
        client.Send(Query103(flags, "/Vesk3/Vesk3"));
        // The reply's flags read 0x16 for both queries, because bit 4 is added to 0x6 when the
        // kind bytes are sent. Two entities follow, the service as S before the directory as D.
        EXPECT_EQ(client.ReceiveFrame(), Frame(B({0x05, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x16, 0x00, 0x00,
                                                  0x00, 0x02, 0x00, 'S', 'D'})))
            << flags;
    }
}

TEST_F(DirectoryService, UnknownPathGetsOnlyTheStatus) {
    Start();
    Client client(Port(dir));
    client.Send(Query103(0x4000002, "/No/Such"));
    // The status 50 FB is -1200 as a little-endian 16-bit number. A failed reply ends there, with
    // no sequence byte, flags or count: 4 + 7 = 11 bytes.
    EXPECT_EQ(client.ReceiveFrame(), B({0x0B, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x03, 0x00, 0x50, 0xFB}));
    EXPECT_TRUE(client.Silent());
    client.Send(Query103(0x4000002, "/MorixServers/Auth/AuthServer")); // a service is no directory
    EXPECT_EQ(client.ReceiveFrame(), B({0x0B, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x03, 0x00, 0x50, 0xFB}));
}

TEST_F(DirectoryService, MultiQueryAnswersEachPathInOrder) {
    Start();
    Client client(Port(dir));
    // The closing 3 is the number of paths appended below.
    Bytes q = B({0x05, 0x02, 0x00, 0x71, 0x00, 0x00, 0x00, 0x03});
    for (const char* path : {"/Three", "/Nowhere", "/Vesk3"})
        q = Cat({q, B({0x05, 0x00, 0x02, 0x00, 0x44}), Wide(path), B({0x00, 0x00})}); // directory names
    client.Send(Frame(q));
    const Bytes head = B({0x05, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x05, 0x00, 0x02, 0x00});
    EXPECT_EQ(client.ReceiveFrame(), Frame(Cat({head, B({0x03, 0x00}), Wide("a"), Wide("b"), Wide("c")})));
    // Each path gets a frame of its own, so a failure in the middle yields a bare status and the
    // next path is still answered.
    EXPECT_EQ(client.ReceiveFrame(), Frame(B({0x05, 0x02, 0x00, 0x03, 0x00, 0x50, 0xFB})));
    EXPECT_EQ(client.ReceiveFrame(), Frame(Cat({head, B({0x01, 0x00}), Wide("Vesk3")})));
}

TEST_F(DirectoryService, SplitSwitchNumbersTheRepliesAndMarksTheLast) {
    Start();
    service.SetSwitch(dir, {Action::Split, 1, 1, MessageKey{Form::Request, 2, 103}});
    Client client(Port(dir));
    client.Send(Query103(0x4, "/Three"));
    // The low bits number the replies from zero and 0x80 marks the last, so 0x82 is the third and
    // final one.
    for (int seq : {0x00, 0x01, 0x82}) {
        const Bytes reply = client.ReceiveFrame();
        // Message head 5, status 2, sequence 1, flags 4 and count 2 make 14 bytes after the
        // length. These flags ask for no names, so an entity adds no bytes.
        ASSERT_EQ(reply.size(), 4u + 14u) << seq;
        EXPECT_EQ(reply[11], seq);
        EXPECT_EQ(reply[16], 1); // one entity each
    }
    client.Send(Query103(0x4, "/Three"));
    // The switch is used up by the first query: all three entities now share one reply, numbered
    // zero and marked last.
    EXPECT_EQ(client.ReceiveFrame()[11], 0x80);
}

TEST_F(DirectoryService, OnlyTheRequestedObjectTypesComeBackAndNewOnesShow) {
    Start();
    Client client(Port(dir));
    // Directories with names, object types and data.
    const uint32_t flags = 0x20604;
    // The reply's flags are 0x20E04, the requested 0x20604 plus 0x800, so they can't simply be
    // copied from the query.
    const Bytes head = B({0x05, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x04, 0x0E, 0x02, 0x00, 0x01, 0x00});
    const Bytes motd = Cat({B({0x0C}), Bytes{'V', 'E', 'S', 'K', '3', '-', '1', '-', 'M', 'O', 'T', 'D'}});
    client.Send(Query103(flags, "/Vesk3/Vesk3", {"VESK3-1-MOTD"}));
    EXPECT_EQ(client.ReceiveFrame(), Frame(Cat({head, Wide("Settings"), B({0x01, 0x00}), motd, B({0x05, 0x00}),
                                                Bytes{'H', 'e', 'l', 'l', 'o'}})));

    {
        // The service is already running, so the tree is changed under its lock. The inner scope
        // releases it before the next query goes out.
        auto lock = service.Lock();
        ASSERT_TRUE(
            service.State().directory.SetObject(u"/Vesk3/Vesk3/Settings", "VESK3-1-MOTD", Bytes{'N', 'e', 'w'}));
        // The data of this object comes from calling the function, while SetObject above replaces
        // stored bytes. The type isn't in the loaded tree, so the query also shows that an added
        // one appears.
        service.State().directory.SetProvider(u"/Vesk3/Vesk3/Settings", "_G", [] { return Bytes{'G'}; });
    }
    client.Send(Query103(flags, "/Vesk3/Vesk3", {"VESK3-1-MOTD", "_G"}));
    EXPECT_EQ(client.ReceiveFrame(), Frame(Cat({head, Wide("Settings"), B({0x02, 0x00}), motd, B({0x03, 0x00}),
                                                Bytes{'N', 'e', 'w'}, B({0x02, '_', 'G', 0x01, 0x00, 'G'})})));
}

TEST(DirectoryTree, BadLinesNameTheirLine) {
    // In order: a path without its leading slash, a service without its fields, an object in a
    // directory that doesn't exist, an unknown keyword, and a keyword with no path.
    const char* const cases[] = {"dir Vesk3", "service /A", "object /Nope T x", "folder /A", "dir"};
    for (const char* text : cases) {
        DirectoryTree tree;
        std::string error;
        EXPECT_FALSE(tree.Load(text, error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

} // namespace
} // namespace testservice::test
