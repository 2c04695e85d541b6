/*
 * Runs the screen where players on a local network meet, join a game or host one. Each frame,
 * Update polls two transports into one inbox, passes the messages through Receive to OnNetMessage,
 * then refreshes the buttons and the presence broadcast. User actions and the join screen's
 * results come in as codes through HandleNotify, which leads to Join, Joined, Host or OpenScreen.
 * The transports are opened in OnPushed, and listening_ is handed on when a session starts. Career
 * hosting goes through a replaceable LanCareerHost, with mode_ and careerConfirmed_ deciding
 * whether it applies.
 */
#include "net/lobby/LanLobby.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/MenuLayer.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/MapDataTable.h"
#include "game/data/ScrollListTimed.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LANJoinStatus.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/GameInfoPrompt.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/PromptFactory.h"

namespace {

// The application's careers and campaigns.
class AppCareerHost : public LanCareerHost {
public:
    // The career is reset and the custom flag set before the campaign is loaded; a campaign that
    // fails to load is not started.
    void StartCampaign(int32_t index) override {
        GameApp* app = TheGameApp();
        if (!app || !app->campaigns) return;
        app->GetCareer().StartNewCareer();
        app->campaigns->SetCustomCareer(true);
        if (app->campaigns->LoadByIndex(index)) app->campaigns->StartCampaign();
    }
    bool LoadSavedCareer(const char* name) override {
        GameApp* app = TheGameApp();
        if (!app) return false;
        if (app->campaigns) app->campaigns->SetCustomCareer(true);
        // Exactly 1 from Load counts as success; any other value is reported as a failure.
        return app->GetCareer().Load(name) == 1;
    }
    std::string FirstMissionMap() override {
        GameApp* app = TheGameApp();
        return app && app->campaigns ? app->campaigns->CurrentMapName() : "";
    }
    std::string CareerMap(const char* name, bool saved) override {
        GameApp* app = TheGameApp();
        if (!app) return "";
        if (saved) return Career::ReadSaveSummary(name);
        return GetCampaignFirstMap(name, app->scenarios);
    }
    // The setup's flags are written even when there is no application or campaign list. Turning
    // the flag off also clears singlePlayerMode, while turning it on leaves that field to the
    // caller.
    void SetCustomCampaign(bool on) override {
        GameApp* app = TheGameApp();
        if (app && app->campaigns) app->campaigns->SetCustomCareer(on);
        TheSessionServices().Setup().careerGame = on ? 1 : 0;
        if (!on) TheSessionServices().Setup().singlePlayerMode = 0;
    }
    void HideMenuScreen() override {
        if (GameApp* app = TheGameApp())
            if (MenuLayer* menus = app->GetMenuDialog()) menus->Hide();
    }
    void OpenMenuScreen() override {
        if (GameApp* app = TheGameApp()) app->OpenMenuScreen();
    }
};

AppCareerHost gAppCareerHost;
// Borrowed, not owned. Null selects gAppCareerHost, so SetLanCareerHost(nullptr) brings the
// application's own back.
LanCareerHost* gCareerHost = nullptr;

// Returns a new transport for the caller to adopt. The results of Open are not looked at, so
// callers get an object even when the port could not be bound. With a game port of 5000 the
// broadcast listener uses 5002.
NetTransport* MakeTransport(uint16_t port, bool broadcastListener) {
    // A port another program holds leaves the lobby deaf, not the game ended.
    const QuietSocketOpen quiet;
    if (broadcastListener) {
        auto* listener = new UdpServerTransport;
        listener->Open(static_cast<uint16_t>(port + 2));
        return listener;
    }
    auto* listening = new ServerTransport;
    listening->Open(port);
    return listening;
}

LanLobby::TransportMaker gMaker = MakeTransport;

// The text of a control's element when it is of that type.
template <class T> T* ElementOf(SpriteControl* control) {
    // Gives null both for a control that is no container and for an element of another type.
    // Callers store that null, and the lobby then behaves as if the control were not on the
    // screen.
    auto* container = dynamic_cast<ContainerControl*>(control);
    return container ? dynamic_cast<T*>(container->Element()) : nullptr;
}

void Enable(SpriteControl* control, bool on) {
    if (!control) return;
    if (on)
        control->Enable();
    else
        control->Disable();
}

} // namespace

LanCareerHost& TheLanCareerHost() {
    return gCareerHost ? *gCareerHost : gAppCareerHost;
}
void SetLanCareerHost(LanCareerHost* host) {
    gCareerHost = host;
}

LanLobby::LanLobby(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0), inbox_(*this) {}

LanLobby::~LanLobby() {
    ReleaseTransports();
}

void LanLobby::SetTransportMaker(TransportMaker maker) {
    gMaker = maker ? maker : MakeTransport;
}

// Controls are recognised by name, ignoring case, as the screen is built, and the lobby keeps
// plain pointers to them. A container needs its element already in place here, since it is not
// looked up again. A second control of the same name replaces the first, and one the base class
// refuses is not recorded.
int32_t LanLobby::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "ctrLanGameList") == 0)
        gameList_ = ElementOf<GameListScreen>(control);
    else if (strcasecmp(name, "ctrChatUserLan") == 0)
        users_ = ElementOf<TimedScrollList>(control);
    else if (strcasecmp(name, "ListCareers") == 0)
        careers_ = ElementOf<ItemList>(control);
    else if (strcasecmp(name, "ListSavegames") == 0)
        saves_ = ElementOf<ItemList>(control);
    else if (strcasecmp(name, "btnLanCareerSelect") == 0)
        careerButton_ = control;
    else if (strcasecmp(name, "btnJoinLan") == 0)
        joinButton_ = control;
    else if (strcasecmp(name, "btnInfoLan") == 0)
        infoButton_ = control;
    return index;
}

// ---- transports ----

void LanLobby::OpenTransports() {
    const uint16_t port = TheSessionServices().GamePort();
    // Adopt takes over the transport just made, while Joined and RunPromptCommand build a second
    // reference from a pointer that hostLink_ still holds.
    listening_ = TransportRef<NetTransport>::Adopt(gMaker(port, false));
    broadcast_ = TransportRef<NetTransport>::Adopt(gMaker(port, true));
}

void LanLobby::ReleaseTransports() {
    listening_.Reset();
    broadcast_.Reset();
    hostLink_.Reset();
}

// Brings the lobby back to a listening state after a failed or cancelled join. The link to the
// host is dropped as well, but broadcast_ stays open throughout.
void LanLobby::ReopenListening() {
    hostLink_.Reset();
    // The old one lets its port go before the new one binds it.
    listening_.Reset();
    listening_ = TransportRef<NetTransport>::Adopt(gMaker(TheSessionServices().GamePort(), false));
}

void LanLobby::OnPushed() {
    EPrompt::OnPushed();
    // The sockets are the LAN's: they are opened as a LAN game's.
    GameSetup& setup = TheSessionServices().Setup();
    setup.lan = 1;
    setup.multiplayer = 1;
    OpenTransports();
    // The interval starts now, so the first presence goes out once more than kPresenceIntervalMs
    // has passed, not on opening.
    lastPresence_ = plat::timeGetTime();
    DebugPrint("LAN lobby open on port %d", TheSessionServices().GamePort());
}

void LanLobby::OnClose() {
    // The leaving notice must go before the transports are released, because Broadcast does
    // nothing without listening_.
    SendPresence(1);
    ReleaseTransports();
    EPrompt::OnClose();
}

// Sends through the listening transport; broadcast_ is only polled. Both ids are kSessionNoId, as
// the message is meant for no particular machine.
void LanLobby::Broadcast(int32_t type, const uint8_t* payload, uint32_t size) {
    if (!listening_) return;
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), kSessionNoId, kSessionNoId, type, payload, size);
    listening_->Broadcast(message);
}

// The payload is a 32-byte name field followed by a 32-bit leaving flag, 36 bytes in all.
// OnNetMessage takes a flag of 1 as a removal and any other value as still present.
void LanLobby::SendPresence(uint32_t leaving) {
    uint8_t presence[kLanPresenceSize] = {};
    PutField(presence, kLanNameField, TheSessionServices().LanUserName().c_str());
    PutU32(presence + kLanNameField, leaving);
    Broadcast(kLanLobbyPresence, presence, sizeof presence);
}

void LanLobby::SendChat(const char* text, uint32_t size) {
    // The text need not be terminated: reading stops at the first zero byte or after size bytes.
    const std::string line(text, strnlen(text, size));
    // Name, then the text and its terminator, within one datagram.
    std::vector<uint8_t> chat(kLanNameField + std::min<size_t>(line.size(), 400) + 1, 0);
    PutField(chat.data(), kLanNameField, TheSessionServices().LanUserName().c_str());
    std::memcpy(chat.data() + kLanNameField, line.data(), chat.size() - kLanNameField - 1);
    Broadcast(kLanLobbyChat, chat.data(), static_cast<uint32_t>(chat.size()));
}

// ---- each frame ----

void LanLobby::UpdateButtons() {
    const bool selected = gameList_ && gameList_->Selected();
    // The same class serves screens with and without a game list. With one, joining and info need
    // a selected game; without one, the career button needs a chosen career mode.
    if (gameList_) {
        Enable(joinButton_, selected);
        Enable(infoButton_, selected);
    } else {
        Enable(careerButton_, mode_ != CareerMode::kNone);
    }
}

void LanLobby::Update() {
    if (listening_) listening_->Poll(inbox_);
    if (broadcast_) broadcast_->Poll(inbox_);
    // Both transports fill the same inbox, and its contents move to a local batch before handling,
    // so handlers do not disturb the list being walked.
    NetInbox batch(*this);
    inbox_.MoveTo(batch);
    for (int32_t i = 0; i < batch.Count(); ++i)
        Receive(*batch.At(i));
    UpdateButtons();
    EPrompt::Update();
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction keeps this right when the millisecond clock wraps. From 0xFFFFFF00 to
    // 0x00000A00 the difference is 0xB00, or 2816 ms, which is over 2500 and sends a presence.
    if (now - lastPresence_ > kPresenceIntervalMs) {
        SendPresence(0);
        lastPresence_ = now;
    }
}

int32_t LanLobby::OnKeyDown(uint32_t key, uint32_t flags) {
    if (key == plat::VK_ESCAPE) {
        // Escape takes the same path as the back button, and returning 1 keeps the key from the
        // base class.
        HandleNotify(kLanBack, 0, 0);
        return 1;
    }
    return EPrompt::OnKeyDown(key, flags);
}

// ---- what the LAN sends ----

void LanLobby::Receive(const NetMessage& message) {
    OnNetMessage(message.sequence, static_cast<uint32_t>(message.target), static_cast<uint32_t>(message.sender),
                 static_cast<uint32_t>(message.type), message.payload.Data(), message.payload.Size(),
                 message.originAddress, message.originPort);
}

void LanLobby::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* p, uint32_t n,
                            uintptr_t connection, uint32_t) {
    // The connection value is the sender's address, set in Receive. The user list and the game
    // list use it to tell machines apart.
    const auto address = static_cast<uint32_t>(connection);
    // A null payload counts as empty, so the length checks below reject it before p is read.
    if (!p) n = 0;
    switch (type) {
    case kLanLobbyChat: {
        // A whole name field of 32 bytes is required. At exactly 32 the text is empty; from 33 on,
        // the bytes after the field are the text.
        if (n <= 31) return DebugPrint("Ignoring invalid lan lobby chat msg");
        const std::string name = FieldText(p, std::min<uint32_t>(n, kLanNameField - 1));
        // The text ends at its terminator or at the end of the message.
        const std::string text = n > kLanNameField ? FieldText(p + kLanNameField, n - kLanNameField) : "";
        ChatWindow::GetLobbyChat(nullptr, "")->AddLine(name.c_str(), text.c_str(), 0, 0);
        return;
    }
    case kLanLobbyPresence: {
        if (n != kLanPresenceSize) return DebugPrint("Ignoring invalid lan lobby client msg");
        if (!users_) return;
        const std::string name = FieldText(p, kLanNameField - 1);
        TimedListRecord record;
        // The record only points into the local string, so name has to stay alive until UpdateItem
        // returns.
        record.name = name.c_str();
        record.removed = GetU32(p + kLanNameField) == 1 ? 1 : 0;
        users_->UpdateItem(record, address);
        return;
    }
    case kSessionLanGameInfo:
        if (n != kShortGameInfoSize || !gameList_) return DebugPrint("Ignoring invalid game info broadcast msg");
        gameList_->OnShortGameInfo(p, n, address, 0, 1);
        return;
    case kSessionModInfoResponse:
        if (!gameList_) return DebugPrint("Ignoring invalid mod info response msg");
        gameList_->OnModInfoResponse(p, n, address);
        return;
    case kSessionServerPingResponse:
        if (n != 4 || !gameList_) return DebugPrint("Ignoring invalid server ping response msg");
        gameList_->OnServerPingResponse(GetU32(p), address);
        return;
    case kSessionFullGameInfoResponse: {
        ListedGame* game = gameList_ ? gameList_->FindByAddress(address) : nullptr;
        // Full info is taken only from an address already in the list, and only when the setup
        // accepts the payload. A reply from elsewhere opens no screen.
        if (!game || !game->setup->SetServerPingReply(p, n)) return;
        game->fullInfo = 1;
        // The script is expected to put the info prompt on top. The cast checks that it did, so a
        // script that opens something else simply shows no info.
        TheSessionServices().ExecuteCommand("run gameinfo.con");
        if (auto* info = dynamic_cast<GameInfoPrompt*>(TheSessionServices().TopPrompt()))
            info->ShowGameInfo(*game->setup);
        return;
    }
    case kSessionLanGameClosed:
        if (gameList_) gameList_->RemoveByAddress(address);
        return;
    default:
        return;
    }
}

// ---- codes ----

void LanLobby::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    SessionServices& services = TheSessionServices();
    switch (code) {
    case kLanBack:
        TheLanCareerHost().OpenMenuScreen();
        services.PostAppEvent(kEventPopPrompt);
        services.Setup().multiplayer = 0;
        return;
    case kLanJoin:
        return Join(true);
    case kLanPasswordEntered:
        // The password prompt has filled password_ by now, and passing false keeps Join from
        // asking again.
        return Join(false);
    case kLanPasswordCancelled:
        return;
    case kLanOpenScreen:
        return OpenScreen(argument1 ? reinterpret_cast<const char*>(argument1) : "");
    case kLanGameInfo:
        if (ListedGame* game = gameList_ ? gameList_->Selected() : nullptr) game->setup->RequestServerPing();
        // This only sends the question. The info prompt opens later, when
        // kSessionFullGameInfoResponse arrives.
        return;
    case kLanUsersUp:
    case kLanUsersDown:
        if (users_) users_->ScrollBy(code == kLanUsersUp ? -1 : 1);
        return;
    case kLanCareersUp:
    case kLanCareersDown:
        if (careers_) careers_->ScrollBy(code == kLanCareersUp ? -1 : 1);
        return;
    case kLanSavesUp:
    case kLanSavesDown:
        if (saves_) saves_->ScrollBy(code == kLanSavesUp ? -1 : 1);
        return;
    case kJoinSucceeded:
        return Joined();
    case kJoinFailed:
        if (ListedGame* game = gameList_ ? gameList_->Selected() : nullptr) {
            // The name is logged before the removal, which may end the entry's life. Only a failed
            // join drops the game; a cancelled one leaves it listed, and both go on to reopen the
            // listening transport.
            DebugPrint("Join failed: '%.63s' leaves the list", game->setup->gameName.Text());
            gameList_->RemoveSelected();
        }
        [[fallthrough]];
    case kJoinCancelled:
        ReopenListening();
        return;
    case kLanConfirmCareer:
        if (mode_ == CareerMode::kNone) return;
        // Nothing in the lobby clears this again, so from here on OpenScreen and Host take the
        // career path, even if mode_ later returns to kNone.
        careerConfirmed_ = true;
        return OpenScreen(argument1 ? reinterpret_cast<const char*>(argument1) : "");
    case kLanHost:
        return Host(reinterpret_cast<const uint8_t*>(argument1), static_cast<uint32_t>(argument2));
    case kLanChatEntered:
        if (argument1) SendChat(reinterpret_cast<const char*>(argument1), static_cast<uint32_t>(argument2));
        return;
    case kLanCareersClicked:
        mode_ = CareerMode::kCareers;
        // The campaign and save lists act as one choice: clicking in one clears the selection in
        // the other, so mode_ names the list that holds the selection.
        if (saves_) saves_->ClearSelection();
        return;
    case kLanSavesClicked:
        mode_ = CareerMode::kSaves;
        if (careers_) careers_->ClearSelection();
        return;
    case kLanNoneClicked:
        mode_ = CareerMode::kNone;
        for (ItemList* list : {careers_, saves_})
            if (list) list->ClearSelection();
        return;
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

// Runs the command line, then fills in the game creation screen if that is what ended up on top.
// Without a confirmed career the screen only gets its owner; otherwise it also gets the career's
// name and the index of its map.
void LanLobby::OpenScreen(const char* line) {
    SessionServices& services = TheSessionServices();
    if (line && *line) services.ExecuteCommand(line);
    auto* create = dynamic_cast<LanCreateGame*>(services.TopPrompt());
    if (!create) return;
    create->SetOwner(this);
    if (!careerConfirmed_) return;
    std::string name;
    if (mode_ == CareerMode::kCareers && careers_ && careers_->SelectedRow() >= 0)
        name = careers_->GetItemText(careers_->SelectedRow());
    else if (mode_ == CareerMode::kSaves && saves_)
        if (auto* saved = dynamic_cast<SavedCareerItemList*>(saves_)) name = saved->GetSelectedItemText();
    // Covers a mode of kNone as well as a list with nothing selected.
    if (mode_ == CareerMode::kNone || name.empty()) name = LookupString("CUSTOM_CAREER");
    const std::string map = TheLanCareerHost().CareerMap(name.c_str(), mode_ == CareerMode::kSaves);
    // A map name with a separator or ".." names no map of the table.
    int32_t index = -1;
    if (!map.empty() && map.find_first_of("\\/") == std::string::npos && map.find("..") == std::string::npos &&
        !GetMapData(map.c_str(), &index))
        index = -1;
    create->SetCareerAndMap(name.c_str(), index);
}

// A game with a password takes two passes. Join(true) opens the prompt and returns, and
// kLanPasswordEntered comes back as Join(false), which connects. The selection is read afresh on
// each pass, so the second one connects to whatever is selected by then.
void LanLobby::Join(bool askPassword) {
    ListedGame* listed = gameList_ ? gameList_->Selected() : nullptr;
    if (!listed || listed->setup->contentMismatch) return;
    SessionServices& services = TheSessionServices();
    if (askPassword && listed->setup->passwordRequired) {
        services.ExecuteCommand("run lanpassword.con");
        if (auto* prompt = dynamic_cast<PasswordPrompt*>(services.TopPrompt()))
            prompt->Setup(&password_, this, kLanPasswordEntered, kLanPasswordCancelled);
        return;
    }
    // Drops a password typed for an earlier game, which would otherwise go into this request and
    // into the session parameters in Joined.
    if (!listed->setup->passwordRequired) password_ = PasswordRequest();
    hostLink_ = TransportRef<ClientTransport>::Adopt(new ClientTransport);
    services.ExecuteCommand("run lanconnect.con");
    auto* status = dynamic_cast<LANJoinStatus*>(services.TopPrompt());
    if (!status) {
        DebugPrint("lanconnect.con opened no join status screen");
        return;
    }
    // The status screen takes references of its own to both transports and reports back to this
    // lobby with the kJoin codes.
    status->Start(this, *listed->setup, listening_.get(), hostLink_.get(), password_.password.Text());
}

void LanLobby::Joined() {
    SessionServices& services = TheSessionServices();
    ListedGame* listed = gameList_ ? gameList_->Selected() : nullptr;
    services.PostAppEvent(kEventPopPrompt);
    auto params = std::make_unique<SessionStartParams>();
    params->lan = 1;
    // The session takes over the listening transport itself, so the port is not closed and bound
    // again in between.
    params->firstLink = std::move(listening_);
    // The second reference is made before hostLink_ lets go; the other way round, the link to the
    // host could be destroyed here.
    params->hostLink = TransportRef<NetTransport>(hostLink_.get());
    hostLink_.Reset();
    // The selection may have gone while the join was under way; the shared setup, filled from the
    // accepted reply, then supplies the values.
    const GameSetup& game = listed ? *listed->setup : services.Setup();
    PutField(reinterpret_cast<uint8_t*>(params->gameName), sizeof params->gameName, game.gameName.Text());
    PutField(reinterpret_cast<uint8_t*>(params->password), sizeof params->password, password_.password.Text());
    params->gameType = static_cast<uint32_t>(game.gameType);
    params->maxPlayers = static_cast<uint32_t>(game.maxPlayers);
    services.PostAppRecord(kEventSessionStart, std::move(params), sizeof(SessionStartParams));
}

void LanLobby::Host(const uint8_t* settings, uint32_t size) {
    // The record holds the name at 0, the password at 64, the map at 96, the game type at 128 and
    // the places at 132, so the reads below reach byte 136.
    if (!settings || size < kCreateGameRecordSize) return;
    SessionServices& services = TheSessionServices();
    LanCareerHost& careers = TheLanCareerHost();
    GameSetup& setup = services.Setup();
    std::string map = FieldText(settings + 96, 32);
    if (!careerConfirmed_) {
        careers.SetCustomCampaign(false);
        setup.singlePlayerMode = 0;
    } else {
        if (mode_ == CareerMode::kCareers && careers_ && careers_->SelectedRow() >= 0) {
            careers.StartCampaign(careers_->SelectedRow());
        } else if (mode_ == CareerMode::kSaves && saves_) {
            auto* saved = dynamic_cast<SavedCareerItemList*>(saves_);
            const std::string name = saved ? saved->GetSelectedItemText() : "";
            if (!name.empty() && !careers.LoadSavedCareer(name.c_str())) {
                services.OpenOkayPrompt(this, LookupString("prompt_LoadCareerError"));
                // Leaves before the pop is posted, so the lobby stays open behind the error prompt
                // and keeps its transports.
                return;
            }
        }
        setup.singlePlayerMode = 0;
        careers.SetCustomCampaign(true);
        careers.HideMenuScreen();
        // Replaces the map from the settings. It has to be read after the career is started or
        // loaded above, since it comes from the campaign's current state.
        map = careers.FirstMissionMap();
    }
    DebugPrint("Hosting '%.63s' on port %d", FieldText(settings, 64).c_str(), services.GamePort());
    services.PostAppEvent(kEventPopPrompt);
    auto params = std::make_unique<SessionStartParams>();
    params->host = 1;
    params->lan = 1;
    params->firstLink = std::move(listening_);
    // One byte less than the field is copied, leaving the last one for the terminator.
    std::memcpy(params->gameName, settings, sizeof params->gameName - 1);
    std::memcpy(params->password, settings + 64, sizeof params->password - 1);
    PutField(reinterpret_cast<uint8_t*>(params->mapName), sizeof params->mapName, map.c_str());
    params->gameType = GetU32(settings + 128);
    const uint32_t places = GetU32(settings + 132);
    // A count outside 1 to kSessionMaxClients becomes the maximum: 0 gives kSessionMaxClients,
    // while 1 stays 1.
    params->maxPlayers = places >= 1 && places <= kSessionMaxClients ? places : kSessionMaxClients;
    services.PostAppRecord(kEventSessionStart, std::move(params), sizeof(SessionStartParams));
}

// ---- the control command words ----

int32_t LanLobby::RunPromptCommand(const char* text) {
    std::string words = text ? text : "";
    for (char& c : words)
        if (c == '(' || c == ')') c = ' ';
    size_t at = 0;
    while ((at = words.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = words.find(' ', at);
        if (words.compare(at, end == std::string::npos ? std::string::npos : end - at, "throwsockets") == 0) {
            ParkPendingTransports(std::move(listening_), TransportRef<NetTransport>(hostLink_.get()),
                                  TransportRef<NetTransport>());
            hostLink_.Reset();
        }
        // After the last word end is npos, the next search from there finds nothing, and the loop
        // stops.
        at = end;
    }
    const int32_t result = EPrompt::RunPromptCommand(text);
    if (result) TheSessionServices().PostAppEvent(kEventPopPrompt);
    return result;
}

// ---- registration ----

void RegisterLanLobby() {
    RegisterPromptClass("LANLobby", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new LanLobby(background, size, fill);
    });
    RegisterGameLists();
    RegisterContainerType("lanclientlist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        // This makes the element type that AddControl looks for in ctrChatUserLan. The list is
        // given the address of the container's rectangle, not a copy.
        return new TimedScrollList(parameter, &container.rect);
    });
}
