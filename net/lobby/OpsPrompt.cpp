/*
 * Runs the set-up screen of a game on top of SessionPrompt's session. Input reaches HandleNotify
 * and OnKeyDown, which mark changed_, toggle readiness, send chat or leave; Update then sends
 * marked changes at intervals and, on the host, begins the team check once enough players are
 * ready. Clients send their own part to the host, and the host sends the whole set-up to the
 * clients. gInstance lets page scripts reuse one screen through Create, while closing_ lets only
 * the first request to leave act. RunOpsScreenScript must put the start parameters back before it
 * runs the page script.
 */
#include "net/lobby/OpsPrompt.h"

#include <cstring>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/SpriteControl.h"
#include "ui/prompts/TextControl.h"

namespace {

OpsPrompt* gInstance = nullptr;
// Kept outside the screen so the free accessors work even when no screen exists. Creating or
// destroying a screen and starting its session put it back to -1.
int32_t gHighlightedGun = -1;

constexpr uint32_t kUpdateIntervalMs = 2000;
constexpr uint32_t kEventOnlineLobby = 22;
constexpr uint32_t kEventCustomMission = 33;
constexpr uint32_t kEventDropPromptMusic = 34;

// Returns a position in the player list, not a roster slot. A null player skips the loop and gives
// -1, as does a player who is not listed.
int32_t IndexOf(const GameSetup& setup, const PlayerInfo* player) {
    for (int32_t i = 0; player && i < setup.GetPlayerListSize(); ++i)
        if (setup.PlayerAt(i) == player) return i;
    return -1;
}

} // namespace

int32_t OpsHighlightedGun() {
    return gHighlightedGun;
}
void SetOpsHighlightedGun(int32_t gun) {
    gHighlightedGun = gun;
}

OpsPrompt* OpsPrompt::Instance() {
    return gInstance;
}

OpsPrompt* OpsPrompt::Create(const char* background, GameSize size, uint32_t fillColour) {
    if (!gInstance) {
        auto* screen = new OpsPrompt(background, size, fillColour);
        gHighlightedGun = -1;
        return screen;
    }
    // An existing screen keeps its size and fill colour, as both arguments are used only for a new
    // one. A null or empty background leaves the old name in place.
    OpsPrompt& screen = *gInstance;
    screen.Hide();
    if (background && *background) screen.backgroundName.Assign(background);
    // The conversations survive the page change; their old containers go with the controls.
    ContainerControl::DetachSharedChats();
    // Takes index 0 each time because every pass shortens the list; a counting index would skip
    // controls.
    while (screen.ControlCount() > 0) {
        UIElement* first = screen.ControlAt(0);
        auto* control = dynamic_cast<SpriteControl*>(first);
        if (control && control->prompt == &screen) {
            delete control; // takes itself out of the list
        } else {
            // An element not bound to this prompt cannot be relied on to unlist itself, so it is
            // removed before deletion. Otherwise the list would keep a dangling pointer and the
            // loop would meet it again.
            screen.RemoveControl(first);
            delete first;
        }
    }
    screen.Show();
    return &screen;
}

OpsPrompt::OpsPrompt(const char* background, GameSize size, uint32_t fillColour)
    : SessionPrompt(background, size, fillColour) {
    // A further screen built directly does not replace the registered one, and the destructor
    // clears the pointer only for the screen that owns it.
    if (!gInstance) gInstance = this;
    lastUpdate_ = plat::timeGetTime();
}

OpsPrompt::~OpsPrompt() {
    if (gInstance == this) gInstance = nullptr;
    gHighlightedGun = -1;
    // Acknowledge posts only navigation events, so a LAN host that ends that way has its closing
    // notice sent here, while firstLink_ is still held.
    if (host_ && lan_ && firstLink_) {
        NetMessage closed;
        closed.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionHostId, kSessionLanGameClosed,
                   nullptr, 0);
        firstLink_->Broadcast(closed);
    }
    listening_.Reset();
    ContainerControl::DetachSharedChats();
    TheSessionServices().PostAppPointer(kEventDropPromptMusic, this);
}

int32_t OpsPrompt::PrimaryGunScroll() const {
    return gHighlightedGun;
}

int32_t OpsPrompt::Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                        PromptBase* under) {
    // A page script reaching the screen again finds it on top: it stays over what it covered.
    if (under == this) under = underlying;
    // A null result means the game type has no background of its own for this page, and the
    // caller's name is used.
    const char* chosen = OpsPageBackground(name, Setup().gameType);
    const int32_t result = SessionPrompt::Init(name, chosen ? chosen : backgroundName, rect, colour, under);
    // The new image loads when the screen shows again.
    Hide();
    Show();
    return result;
}

int32_t OpsPrompt::OnKeyDown(uint32_t key, uint32_t flags) {
    if (key == plat::VK_ESCAPE) {
        // Posted rather than called, so leaving goes through HandleNotify to Back like any other
        // kOpsLeave.
        PostTo(this, kOpsLeave);
        return 1;
    }
    // Enter is the Ready button's key: the scripted two-machine runs press it.
    if (key == plat::VK_RETURN) {
        ToggleReady();
        return 1;
    }
    return SessionPrompt::OnKeyDown(key, flags);
}

void OpsPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    // Argument 1 counts as text only when both arguments are non-zero; otherwise the handlers get
    // an empty string, which Back treats as an ordinary leave.
    const char* text = argument1 && argument2 ? reinterpret_cast<const char*>(argument1) : "";
    switch (code) {
    case kOpsOkay:
        return Acknowledge();
    case kOpsLeave:
        return Back(text);
    case kOpsToggleReady:
        return ToggleReady();
    case kOpsSlotChanged:
        if (host_) changed_ = 1;
        return;
    case kOpsFirstSideChanged:
    case kOpsSecondSideChanged: {
        PlayerInfo *first = nullptr, *second = nullptr;
        Setup().GetTeamLeaders(first, second);
        const PlayerInfo* local = Setup().GetLocalPlayer();
        // A side's settings may be sent by the host or by that side's leader. For anyone else the
        // change is not marked, so it triggers no update.
        if (host_ || (local && local == (code == kOpsFirstSideChanged ? first : second))) changed_ = 1;
        return;
    }
    case kOpsOptionChanged:
        // Only the presence of a value matters here: a non-null block of at least four bytes makes
        // the host send at once instead of waiting for Update.
        return OnOptionChanged(argument1 != 0 && argument2 >= 4);
    case kOpsPlayerChanged:
        return SyncElementCamouflage();
    case kOpsChatLine: {
        if (!argument1 || !argument2) return;
        const auto* block = reinterpret_cast<const uint8_t*>(argument1);
        // The search for the NUL is bounded by the block size. If none is found, length equals
        // argument2 and the line is dropped below.
        const size_t length = strnlen(text, argument2);
        int32_t kind = 0, session = 1;
        // The two words follow the NUL unaligned, hence GetU32. For "hi" the length is 2, kind
        // starts at byte 3 and session at byte 7, so 11 bytes are needed. A shorter block keeps
        // the defaults: kind 0, session chat.
        if (length + 9 <= argument2) {
            kind = static_cast<int32_t>(GetU32(block + length + 1));
            session = static_cast<int32_t>(GetU32(block + length + 5));
        }
        if (length < argument2) SendChat(std::string(text, length).c_str(), kind, session != 0);
        return;
    }
    default:
        return SessionPrompt::HandleNotify(code, argument1, argument2);
    }
}

void OpsPrompt::SelectTacticalAid(int32_t aid) {
    tacticalAid_ = aid;
    // Any value other than C2 or CS gas shows the flashbang preview.
    const char* sprite = aid == kTacAidC2 ? "WP_C2_Preview" : aid == kTacAidCSGas ? "WP_CSGas_Preview"
                                                                                   : "WP_Flashbang_Preview";
    for (int32_t i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<SpriteControl*>(ControlAt(i));
        if (!control || strcasecmp(control->name.Text(), "sprSelectedGun_taconly_") != 0) continue;
        control->spriteName.Assign(sprite);
        control->ResolveSprite();
    }
}

void OpsPrompt::BootSlot(int32_t slot) {
    if (PlayerInfo* player = Setup().FindPlayerBySlot(slot)) BootPlayer(player);
}

void OpsPrompt::Draw() {
    if (IsVisible()) SessionPrompt::Draw();
}

void OpsPrompt::OnPushed() {
    // shownPlayer_ becomes -1 when there is no local player.
    shownPlayer_ = IndexOf(Setup(), Setup().GetLocalPlayer());
    gearPage_ = kGearPrimary;
    UpdateGearControls(nullptr, true);
}

int32_t OpsPrompt::AddControl(SpriteControl* control) {
    const int32_t index = SessionPrompt::AddControl(control);
    if (index < 0) return index;
    // The refresh comes first because it settles whether the control is visible and enabled, which
    // the next test reads. A control that is hidden or disabled gets no gear update.
    RefreshControls(control);
    if (control->IsVisible() && control->IsEnabled()) UpdateGearControls(control, false);
    return index;
}

void OpsPrompt::StartSession() {
    if (Started()) return;
    SessionPrompt::StartSession();
    SessionServices& services = TheSessionServices();
    const int32_t timeframe = services.MapTimeframe(mapName_.c_str());
    // A timeframe of -1 or 1 plays the day music and any other value the night music, so 2 gives
    // BriefingNight.
    services.SetPromptMusic(timeframe == -1 || timeframe == 1 ? "BriefingDay" : "BriefingNight", this);
    gHighlightedGun = -1;
}

// Readiness ------------------------------------------------------------------

void OpsPrompt::ToggleReady() {
    PlayerInfo* local = Setup().GetLocalPlayer();
    if (!local || closing_) return;
    const uint32_t value = local->ready ? 0 : 1;
    uint8_t ready[8];
    PutU32(ready, static_cast<uint32_t>(local->clientId));
    PutU32(ready + 4, value);
    if (host_) {
        // The host handles its own readiness through the same handler as a client's message, so
        // both carry the same eight bytes: client id, then 0 or 1.
        OnClientReady(ready);
    } else {
        // The loadout goes out before the readiness. The host may start as soon as the last player
        // is ready, and in the reverse order it could do so with an old loadout.
        SendGameInfoUpdate(false);
        SendToHost(local->clientId, kSessionClientReady, ready, sizeof ready);
    }
    // Set locally without waiting for an answer from the host, so the button changes at once.
    local->ready = static_cast<uint8_t>(value);
    DebugPrint("Ready %d", local->ready);
    RefreshReadyButton();
}

// The payload must hold at least eight bytes, since no length is passed to check. Any non-zero
// second word is stored as 1, and an unknown client id changes nothing here.
void OpsPrompt::OnClientReady(const uint8_t* payload) {
    SessionPrompt::OnClientReady(payload);
    const int32_t clientId = static_cast<int32_t>(GetU32(payload));
    DebugPrint("ClientReady: client %d ready %u", clientId, GetU32(payload + 4));
    if (PlayerInfo* player = Setup().FindPlayerByClientId(clientId)) {
        player->ready = GetU32(payload + 4) != 0 ? 1 : 0;
        RefreshReadyButton();
    }
}

namespace {
int32_t ReadyCount(const GameSetup& setup) {
    int32_t n = 0;
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i)
        n += setup.PlayerAt(i)->ready != 0;
    return n;
}
} // namespace

void OpsPrompt::OnPlayerDropped(PlayerInfo*) {
    GameSetup& setup = Setup();
    PlayerInfo* local = setup.GetLocalPlayer();
    // Withdraws the local player's readiness when one departure would otherwise complete the
    // count. With 4 players, 1 of them a computer, Update needs 3 ready; if 2 are ready and the
    // third leaves, the need falls to 2 and the game would start unasked.
    if (ReadyCount(setup) != setup.playerCount - setup.computerPlayerCount - 1 || !local || !local->ready) return;
    uint8_t notReady[8];
    PutU32(notReady, static_cast<uint32_t>(local->clientId));
    PutU32(notReady + 4, 0);
    OnClientReady(notReady);
    RefreshReadyButton();
}

void OpsPrompt::OnJoinCancel(uint32_t address) {
    // Runs before the base handler, while the player can still be looked up by address.
    if (PlayerInfo* player = Setup().FindPlayerByPlayerId(static_cast<int32_t>(address))) OnPlayerDropped(player);
    SessionPrompt::OnJoinCancel(address);
}

void OpsPrompt::RefreshReadyButton() {
    const PlayerInfo* local = Setup().GetLocalPlayer();
    for (int32_t i = 0; i < ControlCount(); ++i) {
        auto* text = dynamic_cast<TextControl*>(ControlAt(i));
        // Both the control's kind and its name must match, ignoring case. Only the first match is
        // restyled, and a missing local player counts as not ready.
        if (!text || strcasecmp(text->GetKind(), "text") != 0 || strcasecmp(text->name.Text(), "txtReady") != 0)
            continue;
        text->fontName.Assign(local && local->ready ? "Baz_15pt_gold_lbuttons" : "Baz_15pt_dk_blue_lbuttons");
        text->ApplyFont();
        return;
    }
}

// Sending changes --------------------------------------------------------------

void OpsPrompt::Update() {
    SessionPrompt::Update();
    if (!IsVisible() || closing_) return;
    GameSetup& setup = Setup();
    // Edits made close together leave in one update, at most one every two seconds by this path.
    // The unsigned difference survives the clock's wrap: from 0xFFFFFF00 to 0x00000700 is 0x800,
    // or 2048 ms, which is due.
    if (changed_ && plat::timeGetTime() - lastUpdate_ >= kUpdateIntervalMs) SendGameInfoUpdate(false);
    if (!host_) return;
    // Computer players never have to press Ready, so 5 players with 2 computers need 3 ready. The
    // check repeats on each Update while the count holds.
    if (ReadyCount(setup) >= setup.playerCount - setup.computerPlayerCount)
        CheckTeamsAndStart();
    else if (setup.multiplayer && !setup.lan && !setup.hostConnectivity)
        KeepListeningTransport();
}

// The first call picks a transport and later calls poll it. The order of choice is secondLink_,
// then the first fourth transport found on a listed player, then a new server on the game port, so
// a port is opened only when nothing can be shared.
void OpsPrompt::KeepListeningTransport() {
    if (listening_) {
        listening_->Poll(Inbox());
        return;
    }
    GameSetup& setup = Setup();
    if (!secondLink_)
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i)
            if (NetTransport* fourth = setup.PlayerAt(i)->transports[3].get()) {
                secondLink_ = TransportRef<NetTransport>(fourth);
                break;
            }
    if (secondLink_) {
        listening_ = secondLink_;
        return;
    }
    auto* server = new ServerTransport;
    server->Open(TheSessionServices().GamePort());
    listening_ = TransportRef<NetTransport>::Adopt(server);
}

void OpsPrompt::SendGameInfoUpdate(bool final) {
    GameSetup& setup = Setup();
    // The mask tells the receiver which parts to take. The host sends everything, plus the imposed
    // loadout on the final update; a client sends loadouts and the side it leads, so the first
    // side's leader sends kChangeLoadouts with kChangeSide0. For clients, final has no effect.
    uint16_t mask = kChangeEverything;
    if (host_) {
        if (final) mask |= kImposeLoadout;
    } else {
        mask = kChangeLoadouts;
        PlayerInfo *first = nullptr, *second = nullptr;
        setup.GetTeamLeaders(first, second);
        const PlayerInfo* local = setup.GetLocalPlayer();
        if (local && local == first) mask |= kChangeSide0;
        if (local && local == second) mask |= kChangeSide1;
    }
    uint8_t update[kGameInfoUpdateSize];
    setup.FillGameInfoUpdate(mask, update);
    if (host_) {
        BroadcastToClients(kSessionGameInfoUpdate, update, sizeof update, nullptr, 0, true);
    } else {
        const PlayerInfo* local = setup.GetLocalPlayer();
        SendToHost(local ? local->clientId : 0, kSessionGameInfoUpdate, update, sizeof update);
    }
    // Each send restarts the interval and clears the mark, including the sends made from
    // ToggleReady.
    lastUpdate_ = plat::timeGetTime();
    changed_ = 0;
}

void OpsPrompt::OnOptionChanged(bool withValue) {
    GameSetup& setup = Setup();
    RefreshControls(nullptr);
    // Copied out first, because SetMap changes the same set-up that holds this text.
    const std::string map = setup.mapName.Text();
    setup.SetMap(map.c_str());
    if (!host_ || !withValue) {
        changed_ = 1;
        return;
    }
    uint8_t update[kGameInfoUpdateSize];
    setup.FillGameInfoUpdate(kChangeEverything, update);
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), 0, kSessionHostId, kSessionGameInfoUpdate, update, sizeof update);
    // With a scenario selected, its name and the name lists follow the fixed-size update, each
    // with its NUL so the receiver can find where one ends.
    if (setup.scenarioIndex >= 0) {
        message.Append(setup.scenarioName.Text(), static_cast<uint32_t>(std::strlen(setup.scenarioName.Text()) + 1));
        const Str lists = setup.BuildScenarioNameLists();
        message.Append(lists.Text(), static_cast<uint32_t>(std::strlen(lists.Text()) + 1));
    }
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* player = setup.PlayerAt(i);
        // One message serves all recipients, with only the target rewritten. Local players and
        // those without a third transport are skipped.
        NetTransport* link = player->transports[2].get();
        if (!link || player->local) continue;
        message.target = player->clientId;
        link->Send(message, kSendStream);
    }
}

void OpsPrompt::OnGameInfoUpdate(const uint8_t* payload, uint32_t length, int32_t sender) {
    GameSetup& setup = Setup();
    if (host_) {
        // The length is tested first so the mask is never read beyond the payload. Every client
        // update from SendGameInfoUpdate carries kChangeLoadouts, so one without it is refused.
        if (length < kGameInfoUpdateSize || !(GetU16(payload + 4 + kFullGameInfoSize) & kChangeLoadouts)) {
            DebugPrint("Ignoring invalid GameInfoUpdateMsg received by host");
            return;
        }
        setup.ApplyGameInfoUpdate(payload, length, sender);
        return SyncElementCamouflage();
    }
    PlayerInfo *first = nullptr, *second = nullptr;
    setup.GetTeamLeaders(first, second);
    const PlayerInfo* local = setup.GetLocalPlayer();
    // Leadership and element are noted before the update and compared afterwards, because applying
    // it can move the local player. Slots 0-4 are element 1 and the rest element 2, so a move from
    // slot 4 to 5 counts as a change.
    const bool ledBefore = local && (local == first || local == second);
    const int32_t elementBefore = local ? (local->slot < 5 ? 1 : 2) : 0;
    setup.ApplyGameInfoUpdate(payload, length, sender);
    RefreshControls(nullptr);
    setup.GetTeamLeaders(first, second);
    local = setup.GetLocalPlayer();
    const bool ledAfter = local && (local == first || local == second);
    const int32_t elementAfter = local ? (local->slot < 5 ? 1 : 2) : 0;
    if ((ledBefore != ledAfter || elementBefore != elementAfter) &&
        (setup.gameType == kGameCoop || setup.gameType == kGameTeamDeathmatch)) {
        // Runs the page's own script again, since its controls depend on leadership and element.
        // This is done only in the two game types tested above.
        const std::string line = "run " + std::string(name.Text()) + ".con";
        TheSessionServices().ExecuteCommand(line.c_str());
    }
}

// Chat and leaving -------------------------------------------------------------

void OpsPrompt::SendChat(const char* text, int32_t kind, bool session) {
    if (!text) return;
    if (session) {
        const PlayerInfo* local = Setup().GetLocalPlayer();
        const int32_t id = local ? local->clientId : 0;
        const size_t length = std::strlen(text) + 1;
        // Four bytes of sender id, then the text with its NUL: "hi" makes 7 bytes.
        std::vector<uint8_t> payload(4 + length);
        PutU32(payload.data(), static_cast<uint32_t>(id));
        std::memcpy(payload.data() + 4, text, length);
        const auto size = static_cast<uint32_t>(payload.size());
        if (host_) {
            BroadcastToClients(kSessionChat, payload.data(), size, nullptr, 0, true);
            // The broadcast goes to the clients, so the host passes the line to its own handler to
            // show it as well.
            OnChat(payload.data(), size);
        } else {
            SendToHost(id, kSessionChat, payload.data(), size);
        }
        return;
    }
    LobbyClient* lobby = TheLobbyClient();
    QenRoom* room = lobby ? lobby->ChatRoom() : nullptr;
    if (!room) return;
    // kind matters only on this lobby route; session chat returned earlier without using it.
    if (kind == 1)
        room->SendWhisper(text);
    else
        room->SendChat(text);
}

// Whatever the destination, the session is left and one prompt is popped. The argument "1" pops
// two more and drops both lobby rooms; otherwise the screen goes to the LAN lobby, the custom
// mission page or the online lobby, where the chat room stays connected.
void OpsPrompt::Back(const char* argument) {
    if (closing_) return;
    closing_ = true;
    SessionServices& services = TheSessionServices();
    ContainerControl::DestroySharedChat(false);
    LeaveSession();
    services.PostAppEvent(kEventPopPrompt);
    LobbyClient* lobby = TheLobbyClient();
    if (argument && strcasecmp(argument, "1") == 0) {
        ContainerControl::DestroySharedChat(true);
        if (lobby) {
            if (QenRoom* game = lobby->GameRoom()) game->Disconnect();
            if (QenRoom* chat = lobby->ChatRoom()) {
                // The game's entry is removed through the chat room, so this must come before that
                // room is disconnected.
                chat->DeleteGameInfo(Setup().gameName.Text());
                chat->Disconnect();
            }
        }
        services.PostAppEvent(kEventPopPrompt);
        services.PostAppEvent(kEventPopPrompt);
        return;
    }
    if (lan_) {
        if (host_ && firstLink_) {
            NetMessage closed;
            closed.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionHostId, kSessionLanGameClosed,
                       nullptr, 0);
            firstLink_->Broadcast(closed);
        }
        services.PostAppEvent(kEventLanLobby);
    } else if (singlePlayer_) {
        services.PostAppEvent(kEventCustomMission);
    } else {
        services.PostAppEvent(kEventOnlineLobby);
        if (lobby)
            if (QenRoom* game = lobby->GameRoom()) game->Disconnect();
    }
}

// Ends the screen without calling LeaveSession, unlike Back. Single player gets only the pop, with
// no lobby to return to.
void OpsPrompt::Acknowledge() {
    if (closing_) return;
    closing_ = true;
    SessionServices& services = TheSessionServices();
    services.PostAppEvent(kEventPopPrompt);
    if (lan_)
        services.PostAppEvent(kEventLanLobby);
    else if (!singlePlayer_ && !Setup().singlePlayerMode)
        services.PostAppEvent(kEventOnlineLobby);
}

// The screen script -----------------------------------------------------------

void RunOpsScreenScript() {
    SessionServices& services = TheSessionServices();
    GameSetup& setup = services.Setup();
    std::unique_ptr<SessionStartParams> params = TakeSessionStartParams();
    if (!params) return;
    const bool single = params->singlePlayer || setup.singlePlayerMode;
    // Copied now because params is released before these flags are last used.
    const bool host = params->host != 0, returning = params->returning != 0;
    const char* script = "run LanOpsOps.con";
    if (single) {
        script = "run MCOpsOps.con";
    } else if (!params->lan) {
        LobbyClient* lobby = TheLobbyClient();
        QenRoom* chat = lobby ? lobby->ChatRoom() : nullptr;
        QenRoom* game = lobby ? lobby->GameRoom() : nullptr;
        // The chat page needs both lobby rooms registered; an online game without them falls back
        // to the LAN page.
        if (chat && game && chat->IsRegistered() && game->IsRegistered()) script = "run LanOpschat.con";
    }
    // Taking the parameters removed them, so they are put back before the script runs and its
    // screen starts the session.
    SetSessionStartParams(params.get());
    params.reset();
    services.ExecuteCommand(script);
    // Only a single-player host fills slots, and a returning one keeps the roster as it was.
    if (!host || !setup.singlePlayerMode || returning) return;
    if (services.IsCustomCareer()) {
        // A custom career fills every slot from 1 to 4 that has no player, whatever its state.
        // Otherwise only open slots are filled and closed ones stay closed. Slot 0 is left alone
        // in both cases.
        for (int32_t slot = 1; slot <= 4; ++slot)
            if (!setup.FindPlayerBySlot(slot)) setup.SetSlot(slot, kSlotComputer);
        return;
    }
    for (int32_t slot = 1; slot <= 4; ++slot)
        if (setup.roster[slot] == kSlotOpen) setup.SetSlot(slot, kSlotComputer);
    // Slot 5 is the first of the second element, so a closed one is given a computer player to put
    // someone on the other side.
    if (setup.gameType == kGameTeamDeathmatch && setup.roster[5] == kSlotClosed) setup.SetSlot(5, kSlotComputer);
}
