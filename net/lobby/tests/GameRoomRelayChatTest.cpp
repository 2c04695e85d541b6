// The game room's traffic without a server: relayed frames read from event 77
// as the room's queue hands them over, the sockets' sharing of one room, their
// names, limits and life, and what a member's frame may not carry; then the
// rooms' chat lines and whispers as the chat windows show them.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/data/ChatOwner.h"
#include "game/data/ChatWindow.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/LobbyClient.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/RoomList.h"
#include "ui/prompts/ContainerControl.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "net/lobby/tests/SessionTestSupport.h"
#include "platform/files.h"

namespace {

using namespace lobby_test;
using namespace session_test;

// The routing sender's id, then the frame header and the bytes after it.
Bytes Relayed(uint16_t routingSender, uint16_t sequence, uint16_t target, uint16_t sender, uint32_t type,
              uint32_t announced, const Bytes& body) {
    // The announced length is written as given and never compared with the body, so a test can
    // make the two disagree: 4 announced over a body of three bytes gives a truncated frame.
    Bytes frame(kFrameHeaderSize);
    FrameHeader header;
    header.sequence = sequence;
    header.target = target;
    header.sender = sender;
    header.type = static_cast<int32_t>(type);
    header.length = announced;
    WriteFrameHeader(frame.data(), header);
    // The routing id fills the first two bytes, low byte first, so the frame header starts at
    // offset 2. Tests that read the header back from a payload have to skip those two bytes.
    return Cat(Cat(U16Bytes(routingSender), frame), body);
}

// Runs a started lobby client whose game room gets its traffic from payloads posted on its queue.
// Nothing connects, so a test decides exactly which events the room sees and in what order.
class RelaySocket : public SessionTest {
protected:
    // The hooks go in before the client is created and started, so no name it looks up from then
    // on resolves. The old game folder is kept first, because the folder is process-wide and
    // TearDown has to put it back.
    void SetUp() override {
        SessionTest::SetUp();
        folder_ = plat::GameFolder();
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        client = new lobby::LobbyClient;
        client->Start();
        client->next = &clientListener;
        game = client->TheGameRoom();
        game->next = &gameOwner;
    }
    // Undoes the process-wide settings. The unreliable switch is reset here because a test may
    // turn it on and would otherwise change the sockets of later tests; the client is released
    // while its hooks are still set.
    void TearDown() override {
        lobby::SetQenUnreliable(false);
        if (client) client->Release();
        client = nullptr;
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(folder_);
        SessionTest::TearDown();
    }
    // Queued, not handled: a socket's poll pumps the room.
    void Queue(const Bytes& payload) {
        // Puts the payload on the room's queue as peer data and returns. It reaches a NetInbox
        // when a socket on this room is polled.
        LobbyPayload p;
        p.Raw(payload.data(), static_cast<uint32_t>(payload.size()));
        p.Post(*game->Queue(), kLobbyPeerData);
    }
    TransportRef<lobby::QenSocket> Socket(uint16_t id) {
        // Adopt takes over the reference the new socket starts with, so the returned handle is the
        // sole owner and the socket goes when the handle does.
        auto socket = TransportRef<lobby::QenSocket>::Adopt(new lobby::QenSocket(game, client));
        socket->Open(id);
        return socket;
    }

    // The client is let go by Release in TearDown. The game room belongs to it and is not released
    // here, and the recording targets are members of the fixture, so they outlive both.
    lobby::LobbyClient* client = nullptr;
    lobby::QenGameRoom* game = nullptr;
    RecordingTarget clientListener, gameOwner, sessionTarget;

private:
    std::string folder_;
};

// The host's routing id is 7; member 5 is another player.
TEST_F(RelaySocket, FramesArriveWithTheirHeaderPayloadAndRoutingSender) {
    // The host id decides who may relay the session's control types. With 7 set, types 54 and 55
    // pass from sender 7 but are dropped from 5, while type 60 is dropped even from the host.
    game->SetHostClientId(7);
    // Each row gives a payload, whether a message should come out of it, and the body expected
    // then. The row of eleven raw bytes has two for the routing id, which leaves nine, too few for
    // a header.
    const struct {
        const char* what;
        Bytes payload;
        bool arrives;
        Bytes body;
    } cases[] = {
        {"empty payload", Relayed(5, 3, 10, 2, 20, 0, {}), true, {}},
        {"extra bytes ignored", Relayed(5, 3, 10, 2, 20, 2, {7, 8, 9}), true, {7, 8}},
        {"announces more than arrived", Relayed(5, 3, 10, 2, 20, 4, {7, 8, 9}), false, {}},
        {"shorter than a header", Bytes{5, 0, 3, 0, 10, 0, 2, 0, 0, 0, 0}, false, {}},
        {"member's RoutingClientLeft", Relayed(5, 3, 10, 2, 57, 0, {}), false, {}},
        {"member's ConnectionLost", Relayed(5, 3, 10, 2, 54, 0, {}), false, {}},
        {"member's ClientLeft", Relayed(5, 3, 10, 2, 55, 4, {1, 0, 0, 0}), false, {}},
        {"member's connection closed", Relayed(5, 3, 10, 2, 60, 0, {}), false, {}},
        {"member's type 79", Relayed(5, 3, 10, 2, 79, 0, {}), false, {}},
        {"host's ConnectionLost", Relayed(7, 3, 10, 2, 54, 0, {}), true, {}},
        {"host's ClientLeft", Relayed(7, 3, 10, 2, 55, 4, {1, 0, 0, 0}), true, {1, 0, 0, 0}},
        {"host's connection closed", Relayed(7, 3, 10, 2, 60, 0, {}), false, {}},
    };
    for (const auto& c : cases) {
        // Reads the routing id back as the room would see it: bytes 5, 0 give 5. The socket is
        // opened to that same id, so a dropped frame cannot be blamed on a different send-to id.
        const uint16_t from = static_cast<uint16_t>(c.payload[0] | c.payload[1] << 8);
        auto socket = Socket(from);
        Queue(c.payload);
        // A fresh inbox for each row keeps the count at 0 or 1 and stops a message from an earlier
        // row standing in for a missing one.
        NetInbox inbox(sessionTarget);
        // Poll answers 1 even when the frame is dropped: the result says that the socket still
        // works, not that something arrived.
        EXPECT_EQ(socket->Poll(inbox), 1) << c.what;
        // This has to be an ASSERT, since At(0) below is read on the strength of the count.
        ASSERT_EQ(inbox.Count(), c.arrives ? 1 : 0) << c.what;
        if (!c.arrives) continue;
        const NetMessage& m = *inbox.At(0);
        EXPECT_EQ(m.sequence, 3) << c.what;
        EXPECT_EQ(m.target, 10) << c.what;
        EXPECT_EQ(m.sender, 2) << c.what;
        EXPECT_EQ(m.type, ReadFrameHeader(c.payload.data() + 2).type) << c.what;
        EXPECT_EQ(Bytes(m.payload.Data(), m.payload.Data() + m.payload.Size()), c.body) << c.what;
        // The session binds members by this id; the relay counts as the reliable path.
        EXPECT_EQ(m.originAddress, from) << c.what;
        EXPECT_EQ(m.originPort, 0) << c.what;
        EXPECT_EQ(m.viaStream, 1) << c.what;
        EXPECT_FALSE(m.IsFromThisProcess()) << c.what;
    }
}

// Joined, left and closed come from the room itself and not from a member's frame. They must carry
// the local origin even though the host's routing id, 7, is in two of the payloads, so that the
// session can tell them from relayed traffic.
TEST_F(RelaySocket, TheRoomsOwnNoticesCarryTheLocalMark) {
    game->SetGameSession(true);
    game->SetHostClientId(7);
    // The name travels as a field of fixed width, so the whole array is posted; the initializer
    // fills the bytes after "Host" with zeros.
    char field[kLobbyClientNameField] = "Host";
    LobbyPayload joined;
    joined.U16(7).Raw(field, sizeof field).U32(0).U32(0).U32(0);
    joined.Post(*game->Queue(), kLobbyClientJoined);
    LobbyPayload().U16(7).Post(*game->Queue(), kLobbyClientLeft);
    LobbyPayload().Post(*game->Queue(), kLobbyConnectionClosed);
    auto socket = Socket(7);
    NetInbox inbox(sessionTarget);
    socket->Poll(inbox);
    // One message is expected for each of the three events, and the loop below reads exactly that
    // many.
    ASSERT_EQ(inbox.Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(inbox.At(i)->originAddress, kLocalOriginAddress) << inbox.At(i)->type;
}

// All sockets of a room draw on its one queue and do not sort by their own id. Whichever is polled
// first takes the frames of every sender, and the session tells them apart by origin address.
TEST_F(RelaySocket, ThePolledFirstTakesEverythingInOrder) {
    auto host = Socket(4);
    auto group = Socket(0);
    constexpr int kFrames = 500;
    // Senders alternate: frame 0 comes from 4, frame 1 from 5, frame 2 from 4 again. The sequence
    // number carries the index, since the one-byte body wraps after 255: frame 300 holds 44.
    for (int i = 0; i < kFrames; ++i)
        Queue(Relayed(static_cast<uint16_t>(4 + i % 2), static_cast<uint16_t>(i), 1, 2, 30, 1,
                      {static_cast<uint8_t>(i)}));
    NetInbox first(sessionTarget), second(sessionTarget);
    EXPECT_EQ(group->Poll(first), 1);
    // The second poll still succeeds, with nothing left to deliver.
    EXPECT_EQ(host->Poll(second), 1);
    ASSERT_EQ(first.Count(), kFrames);
    EXPECT_EQ(second.Count(), 0);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(first.At(i)->sequence, i);
        EXPECT_EQ(first.At(i)->originAddress, static_cast<uint32_t>(4 + i % 2));
    }
}

TEST_F(RelaySocket, NameLimitsAndReliability) {
    // Made by hand instead of through Socket, which opens at once, because the name and the open
    // state are checked before Open as well.
    auto socket = TransportRef<lobby::QenSocket>::Adopt(new lobby::QenSocket(game, client));
    EXPECT_STREQ(socket->GetName(), "");
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(socket->Open(7), 1);
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_STREQ(socket->GetName(), "QenSocket -- send-to client id==7");
    EXPECT_EQ(socket->MaxMessageSize(), 32000u);
    EXPECT_EQ(socket->MaxDatagramSize(), 32000u);
    EXPECT_EQ(socket->GetStreamThreshold(), 9999999u);
    EXPECT_EQ(socket->GetUpdateInterval(), 150u);
    EXPECT_TRUE(socket->IsReliable());
    // The switch is process-wide. A socket made after it is the one checked here, and TearDown
    // turns it off again.
    lobby::SetQenUnreliable(true);
    EXPECT_FALSE(Socket(1)->IsReliable());
}

TEST_F(RelaySocket, AfterCloseNothingGoesOrComesAndTheRoomIsLetGo) {
    // The client and others hold references to the room too, so the test compares against this
    // count and not against a fixed number.
    const int32_t before = game->RefCount();
    auto socket = Socket(3);
    EXPECT_EQ(game->RefCount(), before + 1);
    NetMessage message;
    message.Set(1, 2, 3, 20, nullptr, 0);
    // Not connected: the room sends nothing.
    EXPECT_EQ(socket->Send(message, kSendStream), 0);
    EXPECT_EQ(socket->Broadcast(message), 0);
    // Close gives up the room at once, while the socket object itself lives on in the handle. The
    // calls below therefore run on a socket without a room and have to answer 0.
    socket->Close();
    EXPECT_EQ(game->RefCount(), before);
    EXPECT_EQ(socket->Room(), nullptr);
    Queue(Relayed(3, 1, 1, 1, 20, 0, {}));
    NetInbox inbox(sessionTarget);
    EXPECT_EQ(socket->Poll(inbox), 0);
    EXPECT_EQ(socket->Send(message, kSendStream), 0);
    EXPECT_EQ(socket->Broadcast(message), 0);
    EXPECT_EQ(inbox.Count(), 0);
}

// Adds the chat room, one chat window for the lobby and one for the session, and two listed
// members: 4 is Delta7 and 5 is Echo.
class RoomChat : public RelaySocket {
protected:
    void SetUp() override {
        RelaySocket::SetUp();
        chat = client->TheChatRoom();
        chat->next = &chatOwner;
        SetChatSystemMessages(true);
        // The prompt has to exist before the windows, because Window adds its container to it. The
        // members join last, through the room's own queue.
        prompt = Open("EPrompt chat none 0 0 800 600 0");
        lobbyWindow = Window("roomchatlog");
        sessionWindow = Window("gamechatlog");
        Joined(*chat, 4, "Delta7");
        Joined(*chat, 5, "Echo");
    }
    // Builds a container from a script line whose last part names the chat log kind. The result is
    // null if either cast fails, so a test should check the window before using it.
    ChatWindow* Window(const char* kind) {
        const std::string line = std::string("container 6 0 0 ((ctrChat 0 0 400 200 0 0 0 0 1 1 0 1)") + kind + "(15 2 2))";
        auto* log = dynamic_cast<ContainerControl*>(Add(prompt, line.c_str()));
        return log ? dynamic_cast<ChatWindow*>(log->Element()) : nullptr;
    }
    void Joined(lobby::QenRoom& room, uint16_t id, const char* name) {
        // Zero-filled and copied with one byte held back, so a name longer than the field is cut
        // but still ends in a zero.
        char field[kLobbyClientNameField] = {};
        std::strncpy(field, name, sizeof field - 1);
        LobbyPayload().U16(id).Raw(field, sizeof field).U32(0).U32(0).U32(0).Post(*room.Queue(), kLobbyClientJoined);
        // Pumped at once, so the member is in the room's list before the next step looks for it.
        room.Pump();
    }
    // One shown chat line in a form gtest can compare and print. In these tests kind 0 is a line
    // to the room, 1 a whisper received, 3 a notice and 4 the echo of a whisper sent.
    struct Line {
        std::string name, text;
        int32_t kind;
        bool operator==(const Line&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Line& l) {
            return out << '{' << l.name << '|' << l.text << '|' << l.kind << '}';
        }
    };
    // Copies the lines from index from onwards, so a test can take LineCount first and then see
    // just what was added. A null window gives an empty list.
    static std::vector<Line> Lines(const ChatWindow* window, int32_t from) {
        std::vector<Line> out;
        for (int32_t i = from; window && i < window->LineCount(); ++i)
            out.push_back({window->LineAt(i)->name.Text(), window->LineAt(i)->text.Text(), window->LineAt(i)->kind});
        return out;
    }

    lobby::QenChatRoom* chat = nullptr;
    RecordingTarget chatOwner;
    EPrompt* prompt = nullptr;
    ChatWindow* lobbyWindow = nullptr;
    ChatWindow* sessionWindow = nullptr;
};

TEST_F(RoomChat, WhispersAreCheckedThenEchoedAndWithoutAConnectionTheLossIsTold) {
    ASSERT_NE(lobbyWindow, nullptr);
    ASSERT_NE(sessionWindow, nullptr);
    // The lookup's text lives in one buffer: each is copied out.
    const std::string usage = LookupString("WhisperUsage");
    const std::string lost = LookupString("LostServerConn");
    char notFound[128], notFoundEmpty[128];
    CheckedFormat(notFound, sizeof notFound, LookupString("WhisperNotFound"), {"delta7"});
    CheckedFormat(notFoundEmpty, sizeof notFoundEmpty, LookupString("WhisperNotFound"), {""});
    // The text is split at the first space: "Delta7 hello there" gives the name Delta7 and the
    // text "hello there". No space gives the usage notice, a leading space gives an empty name,
    // and names match by exact case, so delta7 is not found. The last row shows that format marks
    // in a whisper are displayed as typed.
    const struct {
        const char* line;
        Line shown;
        bool lost;
    } cases[] = {
        {"Delta7 hello there", {"Delta7", "hello there", 4}, true},
        {"delta7 hi", {"", notFound, 3}, false},
        {"hello", {"", usage, 3}, false},
        {" x", {"", notFoundEmpty, 3}, false},
        {"Echo %s%n", {"Echo", "%s%n", 4}, true},
    };
    const int32_t sessionBefore = sessionWindow->LineCount();
    for (const auto& c : cases) {
        const int32_t before = lobbyWindow->LineCount();
        // Prompts pile up over the rows, so each row is measured against the count before it. A
        // refused whisper opens none, as it never gets as far as the connection.
        const size_t prompts = services.prompts.size();
        chat->SendWhisper(c.line);
        EXPECT_EQ(Lines(lobbyWindow, before), std::vector<Line>{c.shown}) << c.line;
        ASSERT_EQ(services.prompts.size(), prompts + (c.lost ? 1 : 0)) << c.line;
        if (c.lost) {
            EXPECT_EQ(services.prompts.back(), lost) << c.line;
        }
    }
    EXPECT_EQ(sessionWindow->LineCount(), sessionBefore);

    // In a game session the echo goes to the session's window.
    chat->SetGameSession(true);
    // The missing connection does not hold back the echo, which is shown here just as in the rows
    // above.
    chat->SendWhisper("Delta7 ready");
    EXPECT_EQ(Lines(sessionWindow, sessionBefore), (std::vector<Line>{{"Delta7", "ready", 4}}));
}

TEST_F(RoomChat, ReceivedLinesShowOnlyFromListedMembersInTheLobbyWindow) {
    chat->SetGameSession(true);
    const int32_t before = lobbyWindow->LineCount();
    const int32_t sessionBefore = sessionWindow->LineCount();
    // Member 9 never joined this room, so its line is dropped. The last text has no closing zero
    // and must end where the payload ends, as "cut".
    const struct {
        uint16_t sender;
        uint8_t whisper;
        Bytes text;
    } received[] = {
        {4, 0, TextBytes("hello all")},
        {5, 1, TextBytes("psst")},
        {9, 0, TextBytes("from a member in a game")},
        {4, 0, Bytes{'c', 'u', 't'}},
    };
    for (const auto& r : received) {
        LobbyPayload p;
        p.U16(r.sender).U8(r.whisper).Raw(r.text.data(), static_cast<uint32_t>(r.text.size()));
        p.Post(*chat->Queue(), kLobbyChat);
    }
    // Just a sender, with no whisper flag and no text: too short to be a line, so nothing may be
    // shown for it.
    LobbyPayload().U16(4).Post(*chat->Queue(), kLobbyChat);
    chat->Pump();
    // Received lines go to the lobby window even with the game session set, unlike the echo of a
    // sent whisper, which follows that setting.
    EXPECT_EQ(Lines(lobbyWindow, before),
              (std::vector<Line>{{"Delta7", "hello all", 0}, {"Echo", "psst", 1}, {"Delta7", "cut", 0}}));
    EXPECT_EQ(sessionWindow->LineCount(), sessionBefore);
}

TEST_F(RoomChat, ARoomLineNeedsTheRoomListedThenAConnection) {
    // The lookup name is matched against the room list without regard to case: "Cellar" finds the
    // entry "cellar" appended below.
    chat->SetLookupName("Cellar");
    chat->SendChat("hi");
    EXPECT_TRUE(services.prompts.empty()) << "an unlisted room drops the line";
    auto* entry = new lobby::RoomEntry;
    entry->name = Str("cellar");
    client->Rooms().Append(entry);
    chat->SendChat("hi");
    // Exactly one prompt: the first line was dropped silently, and the second got past the listing
    // check and failed for want of a connection.
    ASSERT_EQ(services.prompts.size(), 1u);
    EXPECT_STREQ(services.prompts[0].c_str(), LookupString("LostServerConn"));
}

} // namespace
