// The host's team checks before the start, the start on the host and on a joined machine.
#include <cstring>

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/app/Prompts.h"
#include "game/data/ChatWindow.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/OpsPrompt.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/ContainerControl.h"

namespace {

// Index 0 stands for slots 0 to 4 and index 1 for the slots from 5 up. A leader is whoever sits in
// slot 0 or slot 5, so leaderFilled implies filled for the same index.
struct Roster {
    bool filled[2] = {};
    bool leaderFilled[2] = {};
};

Roster RosterFacts(const GameSetup& setup) {
    Roster r;
    for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
        if (!setup.FindPlayerBySlot(slot)) continue;
        r.filled[slot < 5 ? 0 : 1] = true;
        if (slot == 0) r.leaderFilled[0] = true;
        if (slot == 5) r.leaderFilled[1] = true;
    }
    return r;
}

// Counts the slots that are open or held by a human. A roster word from 0 up is an index into the
// player list; a slot that is neither open nor held by a player adds nothing.
int32_t OpenOrHumanSlots(const GameSetup& setup) {
    int32_t n = 0;
    for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
        const int32_t word = setup.roster[slot];
        const PlayerInfo* player = word >= 0 ? setup.PlayerAt(word) : nullptr;
        if (word == kSlotOpen || (player && !player->computer)) ++n;
    }
    return n;
}

} // namespace

// Returns the string key of the refusal, or null when the game may start. It is not a pure check:
// in team deathmatch it also writes firstSide of each listed player, so it has to run before the
// start even if the answer were known.
const char* CheckOpsTeams(GameSetup& setup) {
    const Roster r = RosterFacts(setup);
    const int32_t humans = setup.playerCount - setup.computerPlayerCount;
    switch (setup.gameType) {
    case kGameFreeForAll:
    case kGameLastManStanding:
        if (setup.playerCount == 1 && setup.suspects == 0) return "NO_NME_DM";
        if (!setup.FindPlayerBySlot(0)) return "DM_NEED_EL1";
        return nullptr;
    case kGameTeamDeathmatch: {
        int32_t officers = 0;
        // A negative suspect count is taken as one enemy, which is enough to pass the "nobody to
        // fight" test below.
        int32_t tangos = setup.suspects < 0 ? 1 : setup.suspects;
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
            PlayerInfo* player = setup.PlayerAt(i);
            // Slots 0 to 4 are officers; a later slot, or a negative one, puts the player on the
            // other side. With players in slots 0 and 5 and no suspects, both counts are 1 and
            // both leaders are present, so the start is allowed.
            const bool officer = player->slot >= 0 && player->slot <= 4;
            player->firstSide = officer ? 1 : 0;
            ++(officer ? officers : tangos);
        }
        if (tangos == 0) return "NO_NME_DM";
        // No officers at all: the key depends on whether there is one human, whether the humans
        // account for the whole count of open and human slots, or whether places remain beyond
        // them.
        if (officers == 0) {
            if (humans == 1) return "NO_NME_TEAMDM_TANGO_ALONE";
            if (humans == OpenOrHumanSlots(setup)) return "NO_NME_TEAMDM_TANGO_ALL";
            return "NO_NME_TEAMDM_TANGO_MULTI";
        }
        return setup.FindPlayerBySlot(0) && setup.FindPlayerBySlot(5) ? nullptr : "TDM_MISSING_LEADERS";
    }
    default:
        if (setup.scenarioIndex == kScenarioRandom && setup.suspects == 0) return "NO_NME_COOP";
        // True when no element has members without its leader. Slots 0 and 6 filled fail this and
        // give "COOP_MISSING_LEADERS"; slot 6 alone gives "COOP_MISSING_LEADER"; slot 5 alone
        // passes but lacks the first leader, so "COOP_NEED_EL1" comes back.
        if (r.filled[0] == r.leaderFilled[0] && r.filled[1] == r.leaderFilled[1])
            return r.leaderFilled[0] ? nullptr : "COOP_NEED_EL1";
        return r.filled[0] && r.filled[1] ? "COOP_MISSING_LEADERS" : "COOP_MISSING_LEADER";
    }
}

// Ignored once closing_ is set, so a second press cannot start the game twice.
void OpsPrompt::CheckTeamsAndStart() {
    if (!IsHostSession() || closing_) return;
    GameSetup& setup = Setup();
    const char* refusal = CheckOpsTeams(setup);
    if (!refusal) return StartOnHost();
    DebugPrint("Start refused: %s", refusal);
    // A refused start takes back the host's own ready mark. It goes through OnClientReady with the
    // same kind of block a message would carry: the client id, then 0 for not ready.
    if (PlayerInfo* local = setup.GetLocalPlayer(); local && local->ready) {
        uint8_t notReady[8];
        PutU32(notReady, static_cast<uint32_t>(local->clientId));
        PutU32(notReady + 4, 0);
        OnClientReady(notReady);
        RefreshReadyButton();
    }
    TheSessionServices().PushPrompt(
        MakeOkayPrompt(nullptr, LookupString(refusal), 0, kOpsOkay, "hel_11pt_blue_general_text"));
}

// Expects the team checks to have passed. The order matters: ids are given out before the game
// info goes out, and the links are used for the closing and start messages before they are moved
// into the start record.
void OpsPrompt::StartOnHost() {
    GameSetup& setup = Setup();
    SessionServices& services = TheSessionServices();
    closing_ = true;
    if (PlayerInfo* local = setup.GetLocalPlayer()) local->ready = 0;
    // Computer players take the lowest free client ids in slot order.
    for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
        PlayerInfo* player = setup.FindPlayerBySlot(slot);
        if (!player || player->clientId != -1) continue;
        // With ids 0 and 1 taken, the first computer player gets 2 and the next gets 3, because
        // the search sees the id just given. If none is free, the id stays -1.
        for (int32_t id = 0; id < kSessionMaxClients; ++id)
            if (!setup.FindPlayerByClientId(id)) {
                player->clientId = id;
                break;
            }
    }
    SendGameInfoUpdate(true);
    const bool single = singlePlayer_ || setup.singlePlayerMode;
    if (lan_) {
        if (firstLink_) {
            NetMessage closed;
            closed.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionHostId, kSessionLanGameClosed,
                       nullptr, 0);
            firstLink_->Broadcast(closed);
        }
    } else if (!single) {
        // Set before BuildGameInfo, so that the record published to the chat room is built from a
        // game already marked as running.
        setup.inProgress = 1;
        LobbyClient* lobby = TheLobbyClient();
        if (QenRoom* chat = lobby ? lobby->ChatRoom() : nullptr) {
            uint8_t record[kShortGameInfoSize];
            setup.BuildGameInfo(record);
            // Stays an empty string when there is no game room to ask.
            char address[256] = {};
            if (QenRoom* game = lobby->GameRoom()) game->GetServerAddress(address, sizeof address);
            chat->PublishGameInfo(record, address);
            chat->MarkInGame();
        }
    }
    ContainerControl::DestroySharedChat(false);
    BroadcastToClients(kSessionStartGame, nullptr, 0, nullptr, 0, true);
    services.PostAppEvent(kEventPopPrompt);
    auto record = std::make_unique<GameStartRecord>();
    record->lan = static_cast<int32_t>(lan_);
    // From here the record owns both links; this prompt must not send on them any more.
    record->transports[0] = std::move(firstLink_);
    record->transports[1] = std::move(secondLink_);
    services.PostAppRecord(kEventHostStart, std::move(record), sizeof(GameStartRecord));
    services.SetPromptMusic(nullptr, nullptr);
}

// The joined machine's counterpart of StartOnHost. Without a local player, or when already
// closing, the message is ignored.
void OpsPrompt::OnStartGame() {
    GameSetup& setup = Setup();
    PlayerInfo* local = setup.GetLocalPlayer();
    if (!local || closing_) return;
    closing_ = true;
    SessionServices& services = TheSessionServices();
    ContainerControl::DestroySharedChat(false);
    char hostName[256] = {};
    if (!GetLocalHostName(hostName, sizeof hostName)) return services.Fatal("Cannot get computer name");
    uint32_t first = 0, second = 0;
    ResolveHostName(hostName, &first, &second);
    local->playerId = static_cast<int32_t>(first);
    local->secondAddress = static_cast<int32_t>(first);
    // The links are handed to the local player before this prompt lets go of its own references.
    // The start record posted below therefore carries only the LAN flag and no transports.
    local->SetTransportB(firstLink_.get());
    local->SetTransportA(hostLink_.get());
    firstLink_.Reset();
    hostLink_.Reset();
    if (!lan_ && !host_ && !singlePlayer_ && !setup.singlePlayerMode)
        if (LobbyClient* lobby = TheLobbyClient())
            if (QenRoom* chat = lobby->ChatRoom()) chat->MarkInGame();
    services.PostAppEvent(kEventPopPrompt);
    auto lan = std::make_unique<GameStartRecord>();
    lan->lan = static_cast<int32_t>(lan_);
    services.PostAppRecord(kEventJoin, std::move(lan), sizeof(GameStartRecord));
    services.SetPromptMusic(nullptr, nullptr);
}
