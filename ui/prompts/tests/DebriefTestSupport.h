/*
 * Answers the DebriefGame calls from plain public members that a test fills in beforehand, and
 * writes down what the code under test asks for. Posts, scripts and menu commands are appended in
 * call order, while screen openings and listing deletions are only counted. SentLink does the same
 * for the network side, copying each message passed to Send. AddPlayer joins the two: it puts a
 * player into the set-up and notes the player's link in holds, which must outlive the set-up.
 */
#pragma once
// A fake game for the debrief prompt and the career and debrief variables: a
// real set-up record and career, maps in a list, and records of what was
// posted, sent and run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/MenuCommand.h"
#include "game/app/SessionStart.h"
#include "game/data/MapDataTable.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetTransport.h"
#include "ui/prompts/DebriefGame.h"

namespace prompt_test {

// Keeps the type and payload of every message sent over it.
class SentLink : public NetTransport {
public:
    struct Sent {
        int32_t type, target;
        std::string payload;
    };
    // Copies the payload with its explicit size, so zero bytes inside it survive and the record
    // does not depend on the message living on. The answer is 1 for every message.
    int Send(const NetMessage& message, int) override {
        sent.push_back({message.type, message.target,
                        std::string(reinterpret_cast<const char*>(message.payload.Data()), message.payload.Size())});
        return 1;
    }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 0; }
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return 512; }
    uint32_t GetUpdateInterval() const override { return 0; }
    // Gives the types in sending order with repeats kept, so a test can compare a whole exchange
    // at once.
    std::vector<int32_t> Types() const {
        std::vector<int32_t> types;
        for (const Sent& s : sent)
            types.push_back(s.type);
        return types;
    }
    std::vector<Sent> sent;
};

class FakeDebriefGame : public DebriefGame {
public:
    GameSetup& Setup() override { return setup; }
    Career& GetCareer() override { return career; }
    CampaignList* Campaigns() override { return &campaigns; }
    bool RunsServer() override { return runsServer; }
    // A LAN game does not count as online, nor does a single-player one, whatever its lan flag
    // says.
    bool IsOnlineGame() override { return setup.multiplayer && !setup.lan; }
    int32_t MapCount() override { return static_cast<int32_t>(maps.size()); }
    // The range is checked before the cast, since -1 would turn into a huge size_t. The map stays
    // owned by the list and does not move when AddMap makes the list grow.
    const MapData* MapAt(int32_t index) override {
        return index >= 0 && index < MapCount() ? maps[static_cast<size_t>(index)].get() : nullptr;
    }
    // The match is exact, case included, and the first of two equal names wins. A map whose text
    // is null is skipped because a std::string cannot be built from null; a null argument is
    // looked up as an empty name.
    int32_t MapIndexOf(const char* name) override {
        for (size_t i = 0; i < maps.size(); ++i)
            if (maps[i]->name.Text() && std::string(maps[i]->name.Text()) == (name ? name : "")) return static_cast<int32_t>(i);
        return -1;
    }
    bool IsDropInMission(const char*) override { return false; }
    // Only the key matters: a file entered with the value 0 exists too.
    bool FileExists(const char* name) override { return files.count(name) != 0; }
    uint16_t NextMessageSequence() override { return sequence++; }
    void PostAppEvent(uint32_t code, const void*, uint32_t) override { events.push_back(code); }
    // The code goes into events as well, so both kinds of post share one order. Indexes therefore
    // differ: a plain post of 5 and then a record post of 6 give events {5, 6} but a single
    // record, at index 0.
    void PostAppEventRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t) override {
        events.push_back(code);
        records.push_back(std::move(record));
    }
    void SetWindowSize(int32_t width, int32_t height) override { size = {width, height}; }
    void RunScript(const char* fileName) override { scripts.push_back(fileName); }
    void OpenMenuScreen() override { ++menuOpens; }
    void DeleteGameListing(const char*) override { ++listingDeletes; }
    void DisconnectLobbyRooms() override {}
    ChatWindow* SessionChat() override { return nullptr; }
    // Returns to the caller, so the code under test runs on after it; a second call overwrites the
    // text.
    void Fatal(const char* text) override { fatal = text; }
    std::string LoadingText(int32_t slot) override { return "loading " + std::to_string(slot); }
    float GameSeconds() override { return gameSeconds; }
    ScenarioList* Scenarios() override { return nullptr; }
    // Takes ownership: the command must come from new and must not be used afterwards. What
    // remains is one line, such as "posted A B 1 2 0" for sender A, command B, Action 1, Param 2
    // and DeleteAfter 0.
    void SendMenuCommand(MenuCommand* command, bool posted) override {
        menuCommands.push_back(std::string(posted ? "posted " : "at once ") + command->Sender.Text() + " " +
                               command->Command.Text() + " " + std::to_string(command->Action) + " " +
                               std::to_string(command->Param) + " " + std::to_string(command->DeleteAfter));
        delete command;
    }
    void HideMenus() override {}
    const char* MissionName() override { return mission.c_str(); }
    void SetMission(const char* map) override { mission = map; }
    std::string mission;

    void AddMap(const char* name, int32_t playable, const char* description = "", const char* picture = "") {
        auto map = std::make_unique<MapData>();
        map->name.Assign(name);
        map->playable = playable;
        map->description.Assign(description);
        map->previewPicture.Assign(picture);
        maps.push_back(std::move(map));
    }
    // A player of the set-up with a link of its own (the local one's link leads to the host).
    PlayerInfo* AddPlayer(const char* name, int32_t clientId, bool local, SentLink* link) {
        auto* player = new PlayerInfo;
        player->name.Assign(name);
        player->clientId = clientId;
        player->local = local ? 1 : 0;
        if (link) {
            holds.links.push_back(link);
            player->SetTransportA(link);
        }
        setup.AddPlayer(player);
        return player;
    }

    // The tests' own references to their links, given up after the set-up's players have let go.
    struct LinkHolds {
        std::vector<SentLink*> links;
        ~LinkHolds() {
            for (SentLink* link : links)
                link->Release();
        }
    } holds;
    // Must stay declared after holds. Members are destroyed in reverse order, so the set-up goes
    // first and the links are released after it.
    GameSetup setup;
    Career career;
    CampaignList campaigns;
    bool runsServer = true;
    std::vector<std::unique_ptr<MapData>> maps;
    std::map<std::string, int> files;
    uint16_t sequence = 1;
    std::vector<uint32_t> events;
    std::vector<std::unique_ptr<AppEventRecord>> records;
    std::vector<std::string> scripts, menuCommands;
    std::pair<int32_t, int32_t> size{0, 0};
    int menuOpens = 0, listingDeletes = 0;
    std::string fatal;
    float gameSeconds = 0.0f;
};

} // namespace prompt_test
