/*
 * Lets a test drive a SessionPrompt by handing it messages, then read back what it did. Receive,
 * Join and Notice go straight into the session's Dispatch; its answers land in RecordingLink
 * objects, its prompts, events and chat lines in FakeServices. Links are reference counted, and
 * the test side keeps a reference of its own to those it makes, so they can be inspected after the
 * session has let go. SetUp installs the fakes before a session exists, and TearDown destroys the
 * session before removing them.
 */
#pragma once
// A pre-game session without the game: the session services faked (a setup
// record of the test's, recorded events, prompts and chat lines, links that
// keep what is sent on them), the clock frozen, the debug lines captured.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PromptTestSupport.h"
#include "engine/DebugPrint.h"
#include "game/app/GameSetup.h"
#include "game/app/SessionStart.h"
#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionPrompt.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"
#include "platform/headless.h"

namespace session_test {

// A link that keeps every message sent and broadcast through it.
class RecordingLink : public NetTransport {
public:
    struct Sent {
        std::unique_ptr<NetMessage> message;
        int mode;
    };
    RecordingLink() { SetOpen(1); }
    int Send(const NetMessage& message, int mode) override {
        // The caller's message is only borrowed for the call, so a clone is kept for later checks.
        sent.push_back({std::unique_ptr<NetMessage>(message.Clone()), mode});
        return 1;
    }
    // Brings in nothing: incoming messages reach the session through SessionTest::Receive instead.
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage& message) override {
        broadcasts.emplace_back(message.Clone());
        return 1;
    }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 150; }

    // The types sent, in order.
    std::vector<int32_t> Types() const {
        std::vector<int32_t> types;
        for (const Sent& s : sent)
            types.push_back(s.message->type);
        return types;
    }
    // Searches from the newest message back and gives null when none matches; broadcasts are not
    // looked at. The link owns the message, so the pointer is good only while the link lives.
    const NetMessage* Last(int32_t type) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->message->type == type) return it->message.get();
        return nullptr;
    }
    size_t Count(int32_t type) const {
        size_t n = 0;
        for (const Sent& s : sent)
            n += s.message->type == type;
        return n;
    }
    std::vector<Sent> sent;
    std::vector<std::unique_ptr<NetMessage>> broadcasts;
};

// Some public fields are set by a test to steer the answers (mods, urls, refused, connecting,
// timeframes), others fill up with what the session did (events, prompts, lines, links).
class FakeServices : public SessionServices {
public:
    GameSetup& Setup() override { return setup; }
    std::vector<RequiredMod> ActiveMods() override { return mods; }
    std::vector<std::string> MissionNames() override { return missions; }
    std::string MissionDownloadUrl(const char* map) override { return urls.count(map) ? urls[map] : ""; }
    std::string LanUserName() override { return lanName; }
    std::string OnlineUserName() override { return "online"; }
    int32_t ProfileRace() override { return 2; }
    void PostAppEvent(uint32_t code) override { events.push_back(code); }
    void PostAppRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t) override {
        // The code also joins the plain events, so events shows the order of everything posted,
        // while records holds just what came with a record.
        events.push_back(code);
        records.push_back(std::move(record));
    }
    void OpenOkayPrompt(const RegisteredObject* owner, const char* text) override {
        // Kept in step with promptOwners: the same index in both lists is the same prompt.
        prompts.emplace_back(text);
        promptOwners.push_back(owner);
    }
    // Takes ownership and deletes at once, so a pushed prompt never becomes TopPrompt, which stays
    // null.
    void PushPrompt(PromptBase* prompt) override { delete prompt; }
    PromptBase* TopPrompt() override { return nullptr; }
    void ExecuteCommand(const char* line) override { lines.emplace_back(line); }
    void AddSessionChatLine(const char* name, const char* text) override {
        chat.push_back(std::string(name) + "|" + text);
    }
    std::string IniModList() override { return ""; }
    void ActivateMods(const char*) override {}
    bool CustomCampaignFlag() override { return customCampaign; }
    std::vector<std::string> CampaignMissionNames() override { return campaignMissions; }
    void ClearCustomCampaignFlag() override { customCampaign = false; }
    void ResetCareer() override {}
    void Fatal(const char* text) override { fatal = text; }
    NetTransport* OpenClientLink(uint32_t address, uint16_t, uint32_t) override {
        ++linkAttempts;
        // Presence alone decides: an address entered with false is refused as well. The attempt
        // has been counted by then.
        if (refused.count(address)) return nullptr;
        auto* link = new RecordingLink;
        link->AddRef(); // the test's own reference, kept in links
        links[address].push_back(TransportRef<RecordingLink>::Adopt(link));
        return link;
    }
    // A link back to an address in connecting holds its state there: 0 under way, -1 failed, 1 open.
    int CheckClientLink(NetTransport& link) override {
        // The address is found by comparing link pointers. A link missing from links, such as the
        // first link, and an address missing from connecting both count as open.
        for (const auto& [address, made] : links)
            for (const auto& one : made)
                if (one.get() == &link) return connecting.count(address) ? connecting[address] : 1;
        return 1;
    }
    std::map<uint32_t, int> connecting;
    uint16_t GamePort() override { return 16638; }
    // The mission set-up screen's.
    bool IsCustomCareer() override { return customCampaign; }
    bool CampaignPastFirstMission() override { return campaignPastFirst; }
    void SavePreferences() override { ++preferenceSaves; }
    void SetPromptMusic(const char* track, const void* key) override {
        music.push_back({track ? track : "", key});
    }
    int32_t MapTimeframe(const char* map) override { return timeframes.count(map) ? timeframes[map] : -1; }
    void PostAppPointer(uint32_t code, const void* pointer) override {
        events.push_back(code);
        pointers.push_back(pointer);
    }

    // The last link opened towards the address.
    RecordingLink* LinkTo(uint32_t address) {
        auto it = links.find(address);
        // Repeated attempts at one address pile up in order, so the newest is at the back; null
        // when there was none. Using find leaves links unchanged, where operator[] would add an
        // entry.
        return it == links.end() || it->second.empty() ? nullptr : it->second.back().get();
    }

    GameSetup setup;
    std::vector<RequiredMod> mods;
    std::vector<std::string> missions, campaignMissions;
    std::map<std::string, std::string> urls;
    std::string lanName = "Host";
    std::vector<uint32_t> events;
    std::vector<std::unique_ptr<AppEventRecord>> records;
    std::vector<std::string> prompts, lines, chat;
    std::vector<const RegisteredObject*> promptOwners;
    // Read by both CustomCampaignFlag and IsCustomCareer, so clearing it changes both answers.
    bool customCampaign = false;
    std::string fatal;
    std::map<uint32_t, std::vector<TransportRef<RecordingLink>>> links;
    std::map<uint32_t, bool> refused;
    int linkAttempts = 0;
    bool campaignPastFirst = true;
    int preferenceSaves = 0;
    struct Music {
        std::string track;
        const void* key;
    };
    std::vector<Music> music;
    std::map<std::string, int32_t> timeframes;
    std::vector<const void*> pointers;
};

// 127.0.0.N in network order.
inline uint32_t Loopback(uint32_t n) {
    // An n of 2 gives 127.0.0.2. Keep it within 255: larger values run into the third number, 256
    // being 127.0.1.0.
    return plat::htonl(0x7F000000u | n);
}

class SessionTest : public prompt_test::PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        SetSessionServices(&services);
        SetDebugSink([this](const char* line) { debug.emplace_back(line); });
        // From here time moves only when a test moves it, so intervals can be checked to the
        // millisecond.
        plat::headless::FreezeClock(100000);
    }
    void TearDown() override {
        // The session goes first, while the services and the sink it may use are still installed.
        // The sink captures this fixture and so has to be removed before the fixture dies.
        session.reset();
        ReleasePendingSessionParams();
        SetDebugSink(nullptr);
        SetSessionServices(nullptr);
        PromptTest::TearDown();
    }

    // A started session screen of the type, shown, from the record's values.
    template <class T = SessionPrompt> T* Start(uint32_t host, const char* password = "", uint32_t maxPlayers = 10) {
        SessionStartParams params;
        params.host = host;
        params.lan = 1;
        params.firstLink = TransportRef<NetTransport>::Adopt(firstLink = new RecordingLink);
        // Two owners: the parameters adopt the reference made by new, and this added one is held
        // by firstLinkRef, which keeps the plain pointer valid after the session lets go.
        firstLink->AddRef();
        firstLinkRef = TransportRef<RecordingLink>::Adopt(firstLink);
        if (!host) {
            hostLink = new RecordingLink;
            params.hostLink = TransportRef<NetTransport>::Adopt(hostLink);
            hostLink->AddRef();
            hostLinkRef = TransportRef<RecordingLink>::Adopt(hostLink);
        }
        std::strcpy(params.gameName, "Game");
        std::strcpy(params.mapName, "demo");
        std::strncpy(params.password, password, sizeof params.password - 1);
        params.maxPlayers = maxPlayers;
        // Has to come before the screen is made, because neither the constructor call nor Init
        // carries the parameters.
        SetSessionStartParams(&params);
        auto* screen = new T(nullptr, GameSize{64, 64}, 0);
        // The fixture owns the screen; the returned pointer is only borrowed, and a second Start
        // destroys the screen behind it.
        session.reset(screen);
        const plat::Rect rect{0, 0, 64, 64};
        screen->Init("session", nullptr, rect, 0, nullptr);
        screen->Show();
        return screen;
    }

    // A message as a transport delivers it: from the address, over a stream unless told otherwise.
    static std::unique_ptr<NetMessage> Msg(int32_t type, const std::vector<uint8_t>& payload, uint32_t from,
                                           int32_t sender = kSessionNoId, int32_t target = kSessionHostId,
                                           bool stream = true) {
        // The defaults describe a machine without an id yet writing to the host, as a join request
        // does.
        auto m = std::make_unique<NetMessage>();
        m->Set(1, target, sender, type, payload.data(), static_cast<uint32_t>(payload.size()));
        m->originAddress = from;
        m->originPort = 5000;
        m->viaStream = stream ? 1 : 0;
        return m;
    }
    void Receive(int32_t type, const std::vector<uint8_t>& payload, uint32_t from, int32_t sender = kSessionNoId,
                 int32_t target = kSessionHostId, bool stream = true) {
        session->Dispatch(*Msg(type, payload, from, sender, target, stream));
    }
    // A local notice, as this process's transports make them.
    void Notice(int32_t type, const std::vector<uint8_t>& payload) {
        NetMessage m;
        // Host id as both sender and target, unsequenced and with no origin filled in: that sets a
        // local notice apart from what Msg builds.
        m.Set(kUnsequenced, kSessionHostId, kSessionHostId, type, payload.data(),
              static_cast<uint32_t>(payload.size()));
        session->Dispatch(m);
    }
    // The machine at 127.0.0.N asks to join under the name.
    void Join(uint32_t n, const char* name, const char* password = "") {
        Receive(kSessionJoinReq, BuildJoinRequest(name, password, 0, 0, 3, 0, {}), Loopback(n));
    }
    static std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
        // Word k lies at byte 4 * k: {7, 8} gives eight bytes with 7 at 0 and 8 at 4.
        std::vector<uint8_t> out(words.size() * 4);
        size_t i = 0;
        for (uint32_t w : words)
            PutU32(out.data() + 4 * i++, w);
        return out;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : debug)
            if (l == line) return true;
        return false;
    }

    FakeServices services;
    std::unique_ptr<SessionPrompt> session;
    RecordingLink* firstLink = nullptr;
    RecordingLink* hostLink = nullptr;
    TransportRef<RecordingLink> firstLinkRef, hostLinkRef;
    std::vector<std::string> debug;
};

} // namespace session_test
