/*
 * Turns button codes and results from the prompts it opens into one session record for the owner.
 * Joining runs from Join, by way of the password prompt if the game needs one, to the client's
 * status script and back in Joined. Hosting runs from Host through the create prompt to Hosted.
 * Both ends fill a SessionStartParams, post the close of the top prompt and pass the record to
 * PostOwnedRecord. The member password_ links the steps of a join: Join resets it, the password
 * prompt gets its address, and Joined copies it into the record.
 */
#include "net/lobby/QenGamesScreen.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "game/app/GameSetup.h"
#include "game/app/Prompts.h"
#include "game/data/StringLookup.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/GameStatusScreens.h"
#include "net/lobby/LanLobby.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/GameInfoPrompt.h"
#include "ui/prompts/PromptFactory.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;
constexpr const char* kGamesInfoScript = "run gameinfo.con";
constexpr const char* kGamesPasswordScript = "run lanpassword.con";
constexpr const char* kGamesCareerScript = "run qencareer.con";

// The message that owns its record until it is deleted, delivered or not.
class OwnedRecordMessage : public GameMessage {
public:
    // The base is built before record_, so get() still sees the record that the move then takes
    // over. The receiver gets the raw address as the first argument and kOwnedRecordFlag combined
    // with the size as the second.
    OwnedRecordMessage(const PromptOwner& owner, uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size)
        : GameMessage(owner.index, owner.serial, code, reinterpret_cast<uintptr_t>(record.get()),
                      kOwnedRecordFlag | size, 0),
          record_(std::move(record)) {}

private:
    std::unique_ptr<AppEventRecord> record_;
};

// Update calls this each frame, so a control already in the wanted state is left alone. A null
// control, one the script did not supply, is accepted.
void Enable(SpriteControl* control, bool on) {
    if (!control || control->IsEnabled() == on) return;
    if (on)
        control->Enable();
    else
        control->Disable();
}

// Fetched anew at each use and checked for null: the login screen and the hub both release the
// instance, so a kept pointer could go stale.
LobbyClient* Client() {
    return LobbyClient::Instance();
}

void FirewallNotice(const char* key) {
    TheSessionServices().PushPrompt(
        MakeOkayPrompt(nullptr, LookupString(key), 1, kPromptOkayCode, kFirewallNoticeFont));
}

} // namespace

void PostOwnedRecord(const PromptOwner& owner, uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    // On an early return the record is still held by the parameter and is destroyed here with its
    // references, so a caller has nothing to clean up when no owner is set.
    if (!owner.set || !dispatcher || !record) return;
    dispatcher->PostObjectMessage(new OwnedRecordMessage(owner, code, std::move(record), size));
}

// The posted object still belongs to its message and will be deleted with it, so its pointer can't
// be handed out. The contents are moved into a new object that the caller owns.
std::unique_ptr<SessionStartParams> TakeSessionRecord(uintptr_t argument1, uintptr_t argument2) {
    SessionStartParams* posted =
        EventRecord<SessionStartParams>(reinterpret_cast<const void*>(argument1), static_cast<uint32_t>(argument2));
    if (!posted) return nullptr;
    auto taken = std::make_unique<SessionStartParams>();
    *taken = std::move(*posted);
    return taken;
}

QenLobbyGamesPrompt::QenLobbyGamesPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

QenLobbyGamesPrompt::~QenLobbyGamesPrompt() {
    // The room was given this screen's list in AttachHostedGames. Null takes it back, so the room
    // keeps no pointer to a list whose screen is gone. Without a client or a chat room there is
    // nothing to take back.
    if (LobbyClient* client = Client())
        if (QenChatRoom* chat = client->TheChatRoom()) chat->AttachGameBrowser(nullptr);
}

// Call this after the script has added its controls: games_ is null until then, and a null would
// detach the browser, as the destructor does.
void QenLobbyGamesPrompt::AttachHostedGames(::QenRoom& chatRoom) {
    if (auto* room = dynamic_cast<QenRoom*>(&chatRoom)) room->AttachGameBrowser(games_);
}

// The base adds the control first, and a negative index means it was not added, so no pointer to
// it is kept. Names are compared without regard to case. A control the script leaves out stays
// null, which the users of these pointers test for.
int32_t QenLobbyGamesPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "ctrQenCallupLst") == 0) {
        // The list is the container's element, not the control itself, so it takes two casts. An
        // element of another type leaves games_ null, and the screen then works without a list.
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            games_ = dynamic_cast<GameListScreen*>(container->Element());
    } else if (strcasecmp(name, "btnQenCallupJoin") == 0) {
        join_ = control;
    } else if (strcasecmp(name, "btnQenCallupPing") == 0) {
        ping_ = control;
    } else if (strcasecmp(name, "btnQenCallupInfo") == 0) {
        info_ = control;
    }
    return index;
}

// The owner is held as a PromptOwner, whose index and serial address the message in
// PostOwnedRecord, rather than as an object pointer.
void QenLobbyGamesPrompt::SetOwner(const RegisteredObject* owner, uint32_t resultCode) {
    owner_ = PromptOwner::Of(owner);
    resultCode_ = resultCode;
}

void QenLobbyGamesPrompt::Update() {
    // Pumped first, so that whatever it changes in the list is in place before the selection is
    // tested below.
    if (LobbyClient* client = Client()) client->Pump();
    EPrompt::Update();
    if (!games_) return;
    const bool chosen = games_->Selected() != nullptr;
    // Join and info act on the selected game and follow the selection. Ping is not touched, as it
    // goes to the whole list.
    Enable(join_, chosen);
    Enable(info_, chosen);
}

void QenLobbyGamesPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kGamesJoin:
        Join(true);
        return;
    case kGamesPasswordGiven:
        // The second pass of a join. The selection is read again because it may have gone while
        // the password was being typed.
        if (games_ && games_->Selected()) Join(false);
        return;
    case kGamesCreate:
        Host(ButtonLineText(argument1, argument2));
        return;
    case kGamesInfo: {
        ListedGame* game = games_ ? games_->Selected() : nullptr;
        if (!game) return;
        SessionServices& services = TheSessionServices();
        services.ExecuteCommand(kGamesInfoScript);
        // The script decides what is on top; if that is not a game info prompt, nothing is filled
        // in.
        if (auto* info = dynamic_cast<GameInfoPrompt*>(services.TopPrompt())) info->ShowGameInfo(*game->setup);
        return;
    }
    case kGamesPing:
        if (games_) games_->PingAll();
        return;
    case kGamesCareer:
        OpenCareer(ButtonLineText(argument1, argument2));
        return;
    case kGamesJoined:
        Joined(argument1, argument2);
        return;
    case kGamesHosted:
        Hosted(reinterpret_cast<const uint8_t*>(argument1), static_cast<uint32_t>(argument2));
        return;
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

// Runs once for an open game and twice for one with a password. With a password, Join(true) opens
// the prompt and returns, then kGamesPasswordGiven calls Join(false), which skips both askPassword
// branches and sends what was typed.
void QenLobbyGamesPrompt::Join(bool askPassword) {
    ListedGame* listed = games_ ? games_->Selected() : nullptr;
    if (!listed) return;
    const GameSetup& game = *listed->setup;
    // Tested on both passes, so a game marked as in progress while the password prompt was open is
    // not joined.
    if (game.contentMismatch || game.inProgress) return;
    SessionServices& services = TheSessionServices();
    if (askPassword && game.passwordRequired) {
        // The prompt gets the address of password_ and uses it after this function has returned,
        // so it must be a member and not a local.
        password_ = PasswordRequest();
        services.ExecuteCommand(kGamesPasswordScript);
        if (auto* prompt = dynamic_cast<PasswordPrompt*>(services.TopPrompt()))
            prompt->Setup(&password_, this, kGamesPasswordGiven, kGamesPasswordCancelled);
        return;
    }
    // An open game must not carry the password of an earlier attempt, which would go to the client
    // here and into the record in Joined.
    if (askPassword) password_ = PasswordRequest();
    // The last two result codes are the same, so those two endings can't be told apart here.
    // HandleNotify has no case for the code and passes it to the base.
    if (LobbyClient* client = Client())
        client->RunQenJoinGameStatusScript(game.gameName.Text(), password_.password.Text(), this, kGamesJoined,
                                           kGamesJoinFailed, kGamesJoinFailed);
}

// An untested firewall stops hosting with a notice. A reachable one opens the create prompt alone,
// and any other state opens it with a warning on top.
void QenLobbyGamesPrompt::Host(const char* line) {
    const int32_t firewall = QenFirewallState();
    if (firewall == kFirewallUntested) {
        FirewallNotice("FirewallCheckPending");
        return;
    }
    SessionServices& services = TheSessionServices();
    if (line) services.ExecuteCommand(line);
    if (auto* create = dynamic_cast<LanCreateGame*>(services.TopPrompt())) create->SetOwner(this);
    // Pushed after the owner is set: earlier, the notice would be the top prompt, the cast above
    // would fail and the create prompt would get no owner.
    if (firewall != kFirewallReachable) FirewallNotice("FirewallWarning");
}

// Without a line the default script runs, whereas Host runs nothing. The career screen gets owner_
// itself, so its result goes straight to the owner and does not pass through this screen.
void QenLobbyGamesPrompt::OpenCareer(const char* line) {
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand(line ? line : kGamesCareerScript);
    if (auto* career = dynamic_cast<CareerTargetScreen*>(services.TopPrompt()))
        career->SetResultTarget(owner_, kHubStartSession);
}

// Reads a flat block: game name at 0 (64 bytes), password at 64 (32), map name at 96 (32), game
// type at 128 and player limit at 132 (4 each). The last read ends at byte 136, so the size check
// must cover at least that much.
void QenLobbyGamesPrompt::Hosted(const uint8_t* block, uint32_t size) {
    if (!block || size < kCreateGameRecordSize) return;
    SessionServices& services = TheSessionServices();
    LobbyClient* client = Client();
    QenGameRoom* room = client ? client->TheGameRoom() : nullptr;
    if (!room) return;
    // Clears the campaign list's flag and the setup's career and single-player flags.
    TheLanCareerHost().SetCustomCampaign(false);
    auto* socket = new QenSocket(room, client);
    socket->Open(0);
    auto params = std::make_unique<SessionStartParams>();
    params->host = 1;
    // Adopt hands the new socket to the record, so from here on its life follows the record's
    // references.
    params->firstLink = TransportRef<NetTransport>::Adopt(socket);
    PutField(reinterpret_cast<uint8_t*>(params->gameName), sizeof params->gameName, FieldText(block, 64).c_str());
    PutField(reinterpret_cast<uint8_t*>(params->password), sizeof params->password, FieldText(block + 64, 32).c_str());
    PutField(reinterpret_cast<uint8_t*>(params->mapName), sizeof params->mapName, FieldText(block + 96, 32).c_str());
    params->gameType = GetU32(block + 128);
    params->maxPlayers = GetU32(block + 132);
    // Posted ahead of the record. The hub posts a second close when it receives the record, so one
    // prepared game closes two prompts.
    services.PostAppEvent(kCloseTopPrompt);
    PostOwnedRecord(owner_, resultCode_, std::move(params), sizeof(SessionStartParams));
}

void QenLobbyGamesPrompt::Joined(uintptr_t argument1, uintptr_t argument2) {
    auto* sockets = EventRecord<JoinedGameSockets>(reinterpret_cast<const void*>(argument1),
                                                   static_cast<uint32_t>(argument2));
    // Both links are needed: a record with one of them missing is dropped before anything is
    // posted or closed.
    if (!sockets || !sockets->toHost || !sockets->toGroup) return;
    // References of our own: the record lets its go when its message is deleted.
    TransportRef<NetTransport> hostLink(sockets->toHost.get());
    TransportRef<NetTransport> groupLink(sockets->toGroup.get());
    // The selection may have gone while the join was running. The shared setup then supplies the
    // names and numbers.
    ListedGame* listed = games_ ? games_->Selected() : nullptr;
    SessionServices& services = TheSessionServices();
    const GameSetup& game = listed ? *listed->setup : services.Setup();
    auto params = std::make_unique<SessionStartParams>();
    // The link to the host goes to hostLink and the group's to firstLink. A hosted game fills
    // firstLink alone and sets host to 1, which is left at its default here.
    params->hostLink = std::move(hostLink);
    params->firstLink = std::move(groupLink);
    PutField(reinterpret_cast<uint8_t*>(params->gameName), sizeof params->gameName, game.gameName.Text());
    PutField(reinterpret_cast<uint8_t*>(params->mapName), sizeof params->mapName, game.mapName.Text());
    // The password comes from what was sent with the join, not from the listed game.
    PutField(reinterpret_cast<uint8_t*>(params->password), sizeof params->password, password_.password.Text());
    params->gameType = static_cast<uint32_t>(game.gameType);
    params->maxPlayers = static_cast<uint32_t>(game.maxPlayers);
    services.PostAppEvent(kCloseTopPrompt);
    PostOwnedRecord(owner_, resultCode_, std::move(params), sizeof(SessionStartParams));
}

void RegisterQenGamesScreen() {
    RegisterPromptClass("QenLobbyGamesPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLobbyGamesPrompt(background, size, fill);
    });
}

} // namespace lobby
