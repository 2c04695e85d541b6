// The set-up screen of an online game over a lobby link that records each call: the script with both rooms
// registered, room chat and whispers, leaving to the main menu, and the start's listing.
#include "net/lobby/OpsPrompt.h"
#include "SessionTestSupport.h"
#include "game/app/GameApp.h"
#include "game/app/LobbyClient.h"

namespace session_test {
namespace {

// Each call as one line, "room: call text".
class LoggingRoom : public QenRoom {
public:
    // Both rooms get the same list by reference, so their lines stand in call order across the
    // rooms. The name is kept as a bare pointer and must outlive the room, as the string literals
    // passed here do.
    LoggingRoom(const char* name, std::vector<std::string>& log) : name_(name), log_(log) {}
    void DeleteGameInfo(const char* game) override { Note("DeleteGameInfo", game); }
    void Disconnect() override { Note("Disconnect", ""); }
    bool IsConnected() const override { return true; }
    void Refresh() override {}
    void GetServerAddress(char* buffer, size_t size) override { std::snprintf(buffer, size, "10.0.0.1:6000"); }
    void PublishGameInfo(const uint8_t*, const char* address) override { Note("PublishGameInfo", address); }
    bool IsRegistered() const override { return registered; }
    void MarkInGame() override { Note("MarkInGame", ""); }
    void SendChat(const char* text) override { Note("SendChat", text); }
    void SendWhisper(const char* text) override { Note("SendWhisper", text); }
    bool registered = true;

private:
    // An empty text still leaves the space after the call's name, so a disconnect reads "game:
    // Disconnect " with a trailing blank that the expected lists must keep.
    void Note(const char* call, const char* text) { log_.push_back(std::string(name_) + ": " + call + " " + text); }
    const char* name_;
    std::vector<std::string>& log_;
};

class LoggingLobby : public LobbyClient {
public:
    void PollQenRooms() override {}
    QenRoom* ChatRoom() override { return &chat; }
    QenRoom* GameRoom() override { return &game; }
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}
    bool IsDirectlyReachable() override { return true; }
    // Declared ahead of the rooms because they hold a reference to it: members are destroyed in
    // reverse order, so the list outlives both.
    std::vector<std::string> log;
    LoggingRoom chat{"chat", log}, game{"game", log};
};

class OpsOnlineTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetLobbyClient(&lobby);
    }
    void TearDown() override {
        // The screen is destroyed while the lobby link and the base fixture are still in place;
        // both go after it.
        session.reset();
        SetLobbyClient(nullptr);
        SessionTest::TearDown();
    }
    // Starts a hosting screen with the LAN flag clear and hands it to the fixture's session
    // holder. The returned pointer is borrowed and dies with session.reset(). The game name
    // "Online" is what the DeleteGameInfo lines carry.
    OpsPrompt* OnlineHost() {
        SessionStartParams params;
        params.host = 1;
        params.lan = 0;
        params.maxPlayers = 10;
        std::strcpy(params.gameName, "Online");
        std::strcpy(params.mapName, "demo");
        SetSessionStartParams(&params);
        auto* ops = new OpsPrompt(nullptr, GameSize{64, 64}, 0);
        session.reset(ops);
        ops->StartSession();
        ops->Show();
        return ops;
    }
    LoggingLobby lobby;
};

TEST_F(OpsOnlineTest, TheChatPageNeedsBothRoomsRegistered) {
    for (bool gameRegistered : {true, false}) {
        lobby.game.registered = gameRegistered;
        SessionStartParams params;
        params.host = 1;
        SetSessionStartParams(&params);
        RunOpsScreenScript();
        EXPECT_EQ(services.lines.back(), gameRegistered ? "run LanOpschat.con" : "run LanOpsOps.con");
    }
}

TEST_F(OpsOnlineTest, ALineWithoutTheSessionFlagGoesToTheRoom) {
    auto* ops = OnlineHost();
    // The second argument picks the call, 0 for chat and 1 for a whisper, and the text reaches the
    // room whole, with the name "bob" still in front.
    ops->SendChat("hello", 0, false);
    ops->SendChat("bob hi", 1, false);
    EXPECT_EQ(lobby.log, (std::vector<std::string>{"chat: SendChat hello", "chat: SendWhisper bob hi"}));
    EXPECT_TRUE(services.chat.empty()) << "not the session's";
}

TEST_F(OpsOnlineTest, BackToTheMainMenuClosesThreeScreensAndBothRooms) {
    auto* ops = OnlineHost();
    ops->Back("1");
    EXPECT_EQ(std::count(services.events.begin(), services.events.end(), kEventPopPrompt), 3);
    EXPECT_EQ(lobby.log, (std::vector<std::string>{"chat: DeleteGameInfo Online", "game: Disconnect ",
                                                   "chat: DeleteGameInfo Online", "chat: Disconnect "}));
}

TEST_F(OpsOnlineTest, OkayLeavesToTheOnlineLobbyUnlessSinglePlayer) {
    for (int32_t single : {0, 1}) {
        SCOPED_TRACE(single);
        services.events.clear();
        auto* ops = OnlineHost();
        // Set after the start, so both passes begin as the same online game and differ just at the
        // Okay.
        services.setup.singlePlayerMode = single;
        ops->HandleMessage(kOpsOkay, 0, 0);
        const uint32_t onlineLobby = 22;
        EXPECT_EQ(services.events, single ? std::vector<uint32_t>{kEventPopPrompt}
                                          : (std::vector<uint32_t>{kEventPopPrompt, onlineLobby}));
        // OnlineHost builds its new screen before the holder drops the old one, so the old one is
        // released here to keep two from living at once.
        session.reset();
    }
}

TEST_F(OpsOnlineTest, TheStartMarksTheGameInProgressAndRepublishesIt) {
    auto* ops = OnlineHost();
    // Drops what the start-up logged. The host is alone, so its own ready is enough for the next
    // Update to start the game.
    lobby.log.clear();
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ops->Update();
    EXPECT_EQ(services.setup.inProgress, 1);
    EXPECT_EQ(lobby.log, (std::vector<std::string>{"chat: PublishGameInfo 10.0.0.1:6000", "chat: MarkInGame "}));
    EXPECT_TRUE(firstLink == nullptr || firstLink->broadcasts.empty()) << "no LAN notice online";
}

} // namespace
} // namespace session_test
