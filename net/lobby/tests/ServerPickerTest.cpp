// The game server picker: the order the pings give, the pick moved to the
// front, the picker's two answers, its list text, and its script with the
// prompt variables that feed it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "game/app/LobbyClient.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/ServerPicker.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/QenAPICore.h"
#include "platform/files.h"
#include "ui/prompts/PromptVarGroups.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;
using namespace session_test;

// Answer codes passed to ShowServerPicker, to be found again in the owner's recorded codes.
constexpr uint32_t kConfirm = 22002, kCancelled = 22003;

// Opens a picker for "run qenpickserver.con".
class PickerServices : public FakeServices {
public:
    // The base class still records the line, which the tests read back. The prompt is then created
    // directly, without running the script; pushed owns it and top only points to it.
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        if (std::string(line) == "run qenpickserver.con") {
            top = new lobby::QenPickServerPrompt(nullptr, GameSize{64, 64}, 0);
            pushed.emplace_back(top);
        }
    }
    PromptBase* TopPrompt() override { return top; }
    std::vector<std::unique_ptr<PromptBase>> pushed;
    PromptBase* top = nullptr;
};

// Runs the lobby client without a server: the tests set the server list and the ping results by
// hand. The tables, the services and the client are registered as raw pointers, so the fixture
// keeps them alive for the length of a test.
class ServerPicker : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        SetSessionServices(&pickerServices);
        // The verifier key is the build's.
        folder_ = plat::GameFolder();
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        client = new lobby::LobbyClient;
        client->Start();
        SetLobbyClient(client);
    }
    void TearDown() override {
        // Prompts go first, while the client and the tables are still registered. Each of those
        // two is then unregistered before it is released, so that no registered pointer outlives
        // its object.
        while (fake->stack.Top())
            fake->stack.Pop(false);
        pickerServices.pushed.clear();
        SetLobbyClient(nullptr);
        client->Release();
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(folder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }

    // Servers named A, B, C... at 127.0.0.1, .2, ... with the pings.
    void Servers(std::vector<int32_t> pings) {
        auto& servers = client->GameServers();
        servers.clear();
        for (size_t i = 0; i < pings.size(); ++i) {
            auto entry = std::make_unique<lobby::ServerAddressEntry>();
            entry->address = QenAPI::IPAddr(0x7F000001u + static_cast<uint32_t>(i), 15200);
            entry->name = Str(std::string(1, static_cast<char>('A' + i)).c_str());
            entry->ping = pings[i];
            servers.push_back(std::move(entry));
        }
    }
    // Joins the names into one string, so that "BCA" reads as the order of the whole list.
    std::string Order() {
        std::string out;
        for (const auto& server : client->GameServers())
            out += server->name.Text();
        return out;
    }
    std::vector<int32_t> Pings() {
        std::vector<int32_t> out;
        for (const auto& server : client->GameServers())
            out.push_back(server->ping);
        return out;
    }
    // A finished ping of one address, built without any network traffic; the host is in the same
    // form as in Servers.
    static SmartPtr<QenAPI::MultiPingStruct> Result(uint32_t host, uint32_t roundTrip) {
        SmartPtr<QenAPI::MultiPingStruct> result(new QenAPI::MultiPingStruct(QenAPI::IPAddr(host, 15200)));
        result->RoundTripTime = roundTrip;
        return result;
    }

    QenAPI::QenAPICore core{true, true, false};
    PickerServices pickerServices;
    std::unique_ptr<GameTables> tables;
    lobby::LobbyClient* client = nullptr;

private:
    std::string folder_;
};

TEST_F(ServerPicker, PingsOrderTheServersAscendingAsSignedNumbersKeepingTiesInOrder) {
    constexpr uint32_t kNone = QenAPI::MultiPingStruct::kNoAnswer;
    // No answer becomes -1 and so sorts ahead of real times: 50, none, 30 gives B, C, A. Equal
    // times keep their order, as A and B do at 30. With a failed status the results are ignored,
    // and both the order and the old pings of 7 stay.
    const struct {
        std::vector<uint32_t> roundTrips; // for 127.0.0.1, .2, .3
        int32_t status;
        const char* order;
        std::vector<int32_t> pings;
    } cases[] = {
        {{120, 40, 80}, 0, "BCA", {40, 80, 120}},
        {{50, kNone, 30}, 0, "BCA", {-1, 30, 50}},
        {{30, 30, 10}, 0, "CAB", {10, 30, 30}},
        {{120, 40, 80}, -5, "ABC", {7, 7, 7}},
    };
    for (const auto& c : cases) {
        Servers({7, 7, 7});
        std::vector<SmartPtr<QenAPI::MultiPingStruct>> results;
        // The operation hands its results back sorted; the order must not matter.
        for (size_t i = c.roundTrips.size(); i-- > 0;)
            results.push_back(Result(0x7F000001u + static_cast<uint32_t>(i), c.roundTrips[i]));
        lobby::ApplyServerPings(client->GameServers(), c.status, results);
        EXPECT_EQ(Order(), c.order) << c.status << " " << c.roundTrips[0];
        EXPECT_EQ(Pings(), c.pings) << c.status << " " << c.roundTrips[0];
    }
}

TEST_F(ServerPicker, APingReachesEveryServerOfItsAddressAndNoOther) {
    Servers({-1, -1, -1});
    client->GameServers()[2]->address = client->GameServers()[0]->address;
    lobby::ApplyServerPings(client->GameServers(), 0, {Result(0x7F000001u, 25), Result(0x7F000009u, 5)});
    EXPECT_EQ(Order(), "BAC");
    EXPECT_EQ(Pings(), (std::vector<int32_t>{-1, 25, 25}));
}

TEST_F(ServerPicker, TheHandlerAppliesAFinishedMultiPingAndLeavesItForTheScreen) {
    Servers({-1, -1});
    SmartPtr<QenAPI::MultiPingOp> op(new QenAPI::MultiPingOp);
    // The operation is finished before it is posted, so the handler meets a completed one with
    // status 0.
    FinishBy(SmartPtr<QenAPI::AsyncOp>(op), 0);
    RecordingModule screen;
    // The screen takes the operation out of the event, which works only if the client's own
    // handler has left it there.
    screen.takeOps = true;
    client->next = &screen;
    LobbyPayload().Post(*client->Queue(), kLobbyServersPinged, SmartPtr<QenAPI::AsyncOp>(op));
    client->Pump();
    // The screen is a local object, so the client must let go of it before the test ends.
    client->next = nullptr;
    ASSERT_EQ(screen.events.size(), 1u);
    ASSERT_EQ(screen.taken.size(), 1u);
    EXPECT_EQ(screen.taken[0].get(), op.get());
}

TEST_F(ServerPicker, OnlyAPickPastTheFirstMovesAndTheOthersKeepTheirOrder) {
    // Index 0 is already in front, and -1, -7 and 4 lie outside the four servers, so these change
    // nothing. Index 3 puts D in front and leaves A, B, C in their order.
    const struct {
        int32_t chosen;
        const char* order;
    } cases[] = {{-1, "ABCD"}, {0, "ABCD"}, {1, "BACD"}, {3, "DABC"}, {4, "ABCD"}, {-7, "ABCD"}};
    for (const auto& c : cases) {
        Servers({10, 20, 30, 40});
        client->SetChosenServer(c.chosen);
        client->MoveChosenServerToFront();
        EXPECT_EQ(Order(), c.order) << c.chosen;
    }
}

TEST_F(ServerPicker, ThePickerClosesAndAnswersItsOwnerWithTheButtonsCode) {
    // Confirming moves the pick to the front; cancelling leaves the order alone even with a pick
    // made. The 7 is recorded at closing and comes before the answer. Without an owner the pick
    // still moves, but no answer follows.
    const struct {
        uint32_t button;
        int32_t pick;
        bool owner;
        const char* order;
        std::vector<uint32_t> answers;
    } cases[] = {
        {lobby::kPickServerConfirm, 2, true, "CAB", {7, kConfirm}},
        {lobby::kPickServerConfirm, 0, true, "ABC", {7, kConfirm}},
        {lobby::kPickServerCancel, 2, true, "ABC", {7, kCancelled}},
        {lobby::kPickServerConfirm, 1, false, "BAC", {7}},
    };
    for (const auto& c : cases) {
        Servers({10, 20, 30});
        // A leftover pick from before, so that the -1 checked below shows a reset and not just the
        // starting value.
        client->SetChosenServer(5);
        recorder->codes.clear();
        client->ShowServerPicker(c.owner ? recorder.get() : nullptr, kConfirm, kCancelled);
        EXPECT_EQ(client->ChosenServer(), -1) << "each showing starts without a pick";
        EXPECT_EQ(pickerServices.lines.back(), "run qenpickserver.con");
        auto* picker = dynamic_cast<lobby::QenPickServerPrompt*>(pickerServices.top);
        ASSERT_NE(picker, nullptr);
        // Set after the picker is shown, because showing it clears the pick.
        client->SetChosenServer(c.pick);
        picker->HandleMessage(c.button, 0, 0);
        Deliver();
        EXPECT_EQ(Order(), c.order) << c.button << " " << c.pick;
        EXPECT_EQ(recorder->codes, c.answers) << c.button << " " << c.pick << ": the picker closes, then answers";
    }
}

TEST_F(ServerPicker, TheListIsBuiltOnceWithTheUnknownFormForNoPing) {
    // A ping of 0 is written like -1, as the name alone; only a positive ping adds the
    // milliseconds.
    Servers({40, -1, 0});
    client->GameServers()[0]->name = Str("Alpha");
    Str text;
    client->FormatPingServerText(text);
    EXPECT_STREQ(text.Text(), "((Alpha (40 ms)))((B))((C))");
    // The ping changes between the reads, so a rebuilt list would differ from the first text.
    client->GameServers()[1]->ping = 90;
    Str again(text.Text());
    client->FormatPingServerText(again);
    EXPECT_STREQ(again.Text(), text.Text()) << "a second read keeps the first text";
    Str one("x");
    client->FormatPingServerText(one);
    EXPECT_STREQ(one.Text(), "((Alpha (40 ms)))((B (90 ms)))((C))") << "one character is no list yet";
}

TEST_F(ServerPicker, ANameCannotBreakItsRowAndARowIsCutTo255) {
    // Double parentheses separate the rows, so the name loses its own and "Fast))((Evil" stays one
    // row.
    EXPECT_EQ(lobby::PingServerLine("Fast))((Evil", 12), "FastEvil (12 ms)");
    EXPECT_EQ(lobby::PingServerLine("(%s%n)", -1), "%s%n") << "the name is an argument, never the format";
    // 400 characters are more than a row holds, so the result must be exactly the maximum long.
    const std::string longName(400, 'n');
    EXPECT_EQ(lobby::PingServerLine(longName.c_str(), 5).size(), lobby::kMaxPickerLine);
}

// The script's lines as the console's "prompt" and "promptctrl" commands take them.
std::vector<std::string> ScriptLines(const char* command) {
    std::ifstream in(std::string(VESK_DATA_DIR) + "/qenpickserver.con");
    std::vector<std::string> out;
    // The space is part of the match; without it "prompt" would also take the "promptctrl" lines.
    const std::string head = std::string(command) + " ";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(head, 0) != 0) continue;
        std::string rest = line.substr(head.size());
        // The outer quotes belong to the console's syntax. An argument that starts with a quote is
        // taken to end with one as well.
        if (rest.size() >= 2 && rest.front() == '"') rest = rest.substr(1, rest.size() - 2);
        out.push_back(rest);
    }
    return out;
}

TEST_F(ServerPicker, TheScriptListsTheServersAndWritesThePick) {
    // The registrations come before the script's lines are used, since the picker type and the
    // prompt variables must be known by then.
    lobby::RegisterServerPicker();
    InstallOnlineVars();
    Servers({40, 80});
    const auto prompts = ScriptLines("prompt");
    ASSERT_EQ(prompts.size(), 1u);
    auto* picker = dynamic_cast<lobby::QenPickServerPrompt*>(Open(prompts[0].c_str()));
    ASSERT_NE(picker, nullptr);
    PulldownMenuControl* menu = nullptr;
    std::vector<uint32_t> codes;
    for (const std::string& line : ScriptLines("promptctrl")) {
        SpriteControl* control = Add(picker, line.c_str());
        ASSERT_NE(control, nullptr) << line;
        // The pulldown is the control that the variable exchanges below work on.
        if (auto* pulldown = dynamic_cast<PulldownMenuControl*>(control)) menu = pulldown;
    }
    ASSERT_NE(menu, nullptr);
    // The first exchange fills the empty menu text from the server list.
    ExchangePromptVar("QENFactories", PromptVarSlot::Choice(menu));
    EXPECT_STREQ(menu->choiceText.Text(), "((A (40 ms)))((B (80 ms)))");
    EXPECT_EQ(menu->ItemCount(), 2);
    // A changed ping must not alter the text already shown, because the pick is an index into that
    // list.
    client->GameServers()[0]->ping = 5;
    ExchangePromptVar("QENFactories", PromptVarSlot::Choice(menu));
    EXPECT_STREQ(menu->choiceText.Text(), "((A (40 ms)))((B (80 ms)))");
    // Here the exchange runs the other way: the control's value goes to the client as the chosen
    // server.
    int32_t pick = 1;
    ExchangePromptVar("QENFactoryPick", PromptVarSlot::Integer(&pick));
    EXPECT_EQ(client->ChosenServer(), 1);
}

} // namespace
