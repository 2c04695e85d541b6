#pragma once
// The LAN lobby: lists the games that hosts on the LAN advertise, shows who
// else is in a LAN lobby, carries the lobby chat, and leads into joining a
// listed game or hosting one (a co-op career included). It owns the machine's
// LAN sockets while open and hands the listening transport (and a join's link)
// to the pre-game session it starts.
#include <cstdint>
#include <string>

#include "game/entity/NetInbox.h"
#include "game/entity/NetTransport.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PasswordPrompt.h"

class ClientTransport;
class GameListScreen;
class ItemList;
class SpriteControl;
class TimedScrollList;

// The lobby's codes.
inline constexpr uint32_t kLanBack = 15000;
inline constexpr uint32_t kLanJoin = 15001;
inline constexpr uint32_t kLanOpenScreen = 15002;
inline constexpr uint32_t kLanGameInfo = 15003;
inline constexpr uint32_t kLanUsersUp = 15007, kLanUsersDown = 15008;
inline constexpr uint32_t kLanPasswordEntered = 15014, kLanPasswordCancelled = 15015;
inline constexpr uint32_t kLanCareersUp = 15016, kLanCareersDown = 15017;
inline constexpr uint32_t kLanSavesUp = 15018, kLanSavesDown = 15019;
inline constexpr uint32_t kLanConfirmCareer = 15020;
inline constexpr uint32_t kLanHost = 19000;
inline constexpr uint32_t kLanChatEntered = 200000;
inline constexpr uint32_t kLanCareersClicked = 200001, kLanSavesClicked = 200002, kLanNoneClicked = 200003;

// The lobby's own messages, broadcast to the game port + 2.
inline constexpr int32_t kLanLobbyChat = 27;
inline constexpr int32_t kLanLobbyPresence = 28;
inline constexpr uint32_t kLanPresenceSize = 36;
inline constexpr uint32_t kLanNameField = 32;
inline constexpr uint32_t kPresenceIntervalMs = 2500;

// What hosting a career asks of the application; tests install their own.
class LanCareerHost {
public:
    virtual ~LanCareerHost() = default;
    // A new career on the campaign of the list's index, rewound to its first mission.
    virtual void StartCampaign(int32_t index) = 0;
    // False when the saved career cannot be loaded.
    virtual bool LoadSavedCareer(const char* name) = 0;
    // The campaign's first map; "" without one.
    virtual std::string FirstMissionMap() = 0;
    // The map a career of that name (a campaign, else a save's summary) starts on.
    virtual std::string CareerMap(const char* name, bool saved) = 0;
    // The campaign list's and the setup's custom-campaign flags.
    virtual void SetCustomCampaign(bool on) = 0;
    virtual void HideMenuScreen() = 0;
    // The menu screen exists (made when it does not).
    virtual void OpenMenuScreen() = 0;
};
LanCareerHost& TheLanCareerHost();
void SetLanCareerHost(LanCareerHost* host);

class LanLobby : public EPrompt {
public:
    enum class CareerMode { kNone, kCareers, kSaves };
    // Makes the lobby's transports (the listening one on the port, the broadcast listener on the port + 2).
    using TransportMaker = NetTransport* (*)(uint16_t port, bool broadcastListener);

    LanLobby(const char* background, GameSize size, uint32_t fillColour);
    ~LanLobby() override;
    const char* GetClassName() const override { return "LanLobby"; }
    static void SetTransportMaker(TransportMaker maker);

    int32_t AddControl(SpriteControl* control) override;
    void OnPushed() override;
    void OnClose() override;
    void Update() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t RunPromptCommand(const char* text) override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    // One received message with its origin.
    void Receive(const NetMessage& message);

    GameListScreen* GameList() const { return gameList_; }
    TimedScrollList* Users() const { return users_; }
    NetTransport* Listening() const { return listening_.get(); }
    ClientTransport* HostLink() const { return hostLink_.get(); }
    CareerMode Mode() const { return mode_; }
    bool CareerConfirmed() const { return careerConfirmed_; }
    const PasswordRequest& Password() const { return password_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void OpenTransports();
    void ReleaseTransports();
    void ReopenListening();
    void Broadcast(int32_t type, const uint8_t* payload, uint32_t size);
    void SendPresence(uint32_t leaving);
    void SendChat(const char* text, uint32_t size);
    void Join(bool askPassword);
    void Joined();
    void Host(const uint8_t* settings, uint32_t size);
    void OpenScreen(const char* line);
    void UpdateButtons();

    TransportRef<NetTransport> listening_;
    TransportRef<NetTransport> broadcast_;
    TransportRef<ClientTransport> hostLink_;
    NetInbox inbox_;
    GameListScreen* gameList_ = nullptr;
    TimedScrollList* users_ = nullptr;
    ItemList* careers_ = nullptr;
    ItemList* saves_ = nullptr;
    SpriteControl* careerButton_ = nullptr;
    SpriteControl* joinButton_ = nullptr;
    SpriteControl* infoButton_ = nullptr;
    CareerMode mode_ = CareerMode::kNone;
    bool careerConfirmed_ = false;
    uint32_t lastPresence_ = 0;
    PasswordRequest password_;
};

// "LANLobby" and the lobby's container kinds ("langamelist", "qengamelist", "lanclientlist").
void RegisterLanLobby();
