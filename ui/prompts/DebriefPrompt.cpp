/*
 * Runs the screen between missions: it picks the next map, carries chat and roster news, and leads
 * to the next game, a restart, the lobby or the main menu. Update polls the local player's links
 * and dispatches the inbox into OnNetMessage; posted codes arrive in HandleNotify, and both use
 * the same helpers. The host decides and spreads its decisions through SendToPlayers, while the
 * other machines follow. mapIndex_ holds the map choice that ChosenMap, StepMap and the network
 * messages share, and chatEntry_ tells whether this debrief has a chat.
 */
#include "ui/prompts/DebriefPrompt.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "game/app/AppSwitches.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/CheckedFormat.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetTransport.h"
#include "platform/clock.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/DebriefGame.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/SpriteControl.h"
#include "ui/prompts/TextControl.h"

namespace {

enum : int32_t {
    kMsgHostCancelled = 22,
    kMsgChat = 33,
    kMsgServerLost = 54,
    kMsgPlayerLeft = 55,
    kMsgPlayerLeftById = 56,
    kMsgPlayerLeftByRouting = 57,
    kMsgServerLostNow = 79,
    kMsgRestart = 90,
    kMsgNextGame = 91,
    kMsgMapChoice = 92,
};

constexpr uint32_t kEventClosePrompt = 7;
constexpr uint32_t kEventRestartHost = 17;
constexpr uint32_t kEventRestartPlayer = 18;
constexpr uint32_t kEventSessionStart = 21;
constexpr uint32_t kEventLanLobby = 29;
constexpr uint32_t kEventOnlineLobby = 30;
constexpr uint32_t kEventCustomMission = 33;
constexpr uint32_t kReliable = 1;
// Four bytes of writer id and the terminating zero: an empty line is exactly this long.
constexpr uint32_t kShortestChat = 5;
constexpr uint32_t kLeaveNoticeBytes = 12;
constexpr int32_t kWonOutcome = 1;

// Reads the low byte first whatever the machine's own order, so the bytes 2C 01 00 00 give 300.
// The caller checks that four bytes are there.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A name from a fixed field of the payload, cut at the field and terminated.
std::string FieldText(const uint8_t* data, uint32_t size) {
    const void* zero = std::memchr(data, 0, size);
    return std::string(reinterpret_cast<const char*>(data), zero ? static_cast<const uint8_t*>(zero) - data : size);
}

bool Contains(const char* name, const char* part) {
    const size_t n = std::strlen(part);
    for (const char* p = name; *p; ++p)
        if (strncasecmp(p, part, n) == 0) return true;
    return false;
}

bool IsNetwork(GameSetup& s) {
    return s.multiplayer != 0;
}

// The format text of the key filled with one text (never used as a format of its own).
std::string Formatted(const char* key, const char* text) {
    char out[512];
    CheckedFormat(out, sizeof out, LookupString(key), {text});
    return out;
}

} // namespace

DebriefPrompt::DebriefPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, IsNetwork(TheDebriefGame().Setup()) ? 0 : 1),
      inbox_(std::make_unique<NetInbox>(*this)) {}

// Leaving for the next game or a restart keeps the session chat for the screens that follow;
// leaving the network game's shared screens drops it with this prompt.
DebriefPrompt::~DebriefPrompt() {
    // dropSharedChat_ is set by Restart, by kToMainMenu and by a LeaveToLobby that tells the
    // players, each time only with a chat entry on the prompt; StartNextGame leaves it alone.
    if (dropSharedChat_) ContainerControl::DestroySharedChat(false);
    ContainerControl::DetachSharedChats();
}

// Callers use game.Campaigns() without another null check once this is true, so the campaign test
// must stay part of it.
bool DebriefPrompt::HostedCampaign() {
    DebriefGame& game = TheDebriefGame();
    CampaignList* campaigns = game.Campaigns();
    return game.Setup().host && campaigns && campaigns->IsCustomCampaignPlaying();
}

// The roster counts only on the host and only for a drop-in mission: there, one remaining player
// who lacks the mission rules the map out for the whole session. Other machines accept each map
// marked playable.
bool DebriefPrompt::IsPlayable(const MapData* map) {
    if (!map || !map->playable) return false;
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    if (!setup.host || !game.IsDropInMission(map->name.Text())) return true;
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        const PlayerInfo* player = setup.PlayerAt(i);
        // Players the set-up leaves out of its count (left, computer) need not have it.
        if (!player || player->left || player->computer) continue;
        if (!player->HasMission(map->name.Text())) return false;
    }
    return true;
}

// A hosted campaign's current map wins over mapIndex_ if the map table has it. Otherwise the index
// decides, wrapped and stored on the way: with 5 maps, -1 becomes 4 and 5 becomes 0. StepMap and
// OnPushed step past the ends and count on this.
const MapData* DebriefPrompt::ChosenMap() {
    DebriefGame& game = TheDebriefGame();
    if (HostedCampaign()) {
        const CampaignRecord* record = game.Campaigns()->Current();
        const CampaignNode* node = record ? record->CurrentNode() : nullptr;
        const int32_t index = node ? game.MapIndexOf(game.Campaigns()->CurrentMapName()) : -1;
        if (index >= 0) return game.MapAt(index);
    }
    const int32_t count = game.MapCount();
    if (count <= 0) return nullptr;
    if (mapIndex_ < 0) mapIndex_ = count - 1;
    if (mapIndex_ >= count) mapIndex_ = 0;
    return game.MapAt(mapIndex_);
}

void DebriefPrompt::ShowMap(const MapData* map) {
    if (!map) return;
    DebriefGame& game = TheDebriefGame();
    if (estabPicture_) {
        const char* picture = map->previewPicture.Text();
        // A picture named "ridge" is looked for as "ridge.bmp", and "ridge.tga" under its own
        // name; either way the sprite is set to "ridge" without extension, and a missing file
        // gives the fixed name below.
        std::string file = std::strchr(picture, '.') ? picture : std::string(picture) + ".bmp";
        std::string shown = picture;
        if (const size_t dot = shown.rfind('.'); dot != std::string::npos) shown.resize(dot);
        estabPicture_->spriteName.Assign(game.FileExists(file.c_str()) ? shown.c_str() : "Create_estab_missionmod");
        estabPicture_->ResolveSprite();
    }
    if (shortNameText_) {
        CampaignList* campaigns = game.Campaigns();
        shortNameText_->text.Assign(campaigns && campaigns->IsCustomCareer() ? game.Setup().mapName.Text()
                                                                            : map->description.Text());
    }
}

// With 4 maps and the index at 3, a step of 1 makes 4, which ChosenMap turns into 0. A full pass
// ends back at the start map, so a lone playable map is chosen again.
bool DebriefPrompt::StepMap(int32_t step) {
    DebriefGame& game = TheDebriefGame();
    const int32_t count = game.MapCount();
    const int32_t start = mapIndex_;
    // One pass over the table; when no map is playable the choice stays.
    for (int32_t tries = 0; tries < count; ++tries) {
        mapIndex_ += step;
        const MapData* map = ChosenMap();
        if (IsPlayable(map)) {
            ShowMap(map);
            // On the host, Update later sends the choice to the players; here it is only marked.
            mapChoiceChanged_ = 1;
            return true;
        }
    }
    mapIndex_ = start;
    return false;
}

// Undoes the window size that RunDebriefScriptOfGame sets before the script runs.
void DebriefPrompt::OnClose() {
    TheDebriefGame().SetWindowSize(menuModeSize.width, menuModeSize.height);
}

void DebriefPrompt::OnPushed() {
    DebriefGame& game = TheDebriefGame();
    if (HostedCampaign()) {
        const CampaignRecord* record = game.Campaigns()->Current();
        const CampaignNode* node = record ? record->CurrentNode() : nullptr;
        const CampaignNode* next = node ? node->NextNode(game.GetCareer()) : nullptr;
        if (!next || next->successEnd || next->failureEnd) return;
        mapIndex_ = game.MapIndexOf(game.Campaigns()->CurrentMapName());
        return;
    }
    mapIndex_ = game.MapIndexOf(game.Setup().mapName.Text());
    if (mapIndex_ < 0) mapIndex_ = 0;
    const int32_t count = game.MapCount();
    const MapData* map = ChosenMap();
    // Tests the start map, then steps at most count times. With 3 maps, the fourth test is of the
    // start map again, and failing it is fatal; an empty table is fatal at once.
    for (int32_t tries = 0; !IsPlayable(map); ++tries) {
        if (tries >= count) {
            game.Fatal("Unable to find playable map.");
            return;
        }
        ++mapIndex_;
        map = ChosenMap();
    }
    ShowMap(map);
}

int32_t DebriefPrompt::AddControl(SpriteControl* control) {
    if (!control) return -1;
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    const char* name = control->name.Text();
    const bool network = IsNetwork(setup), single = setup.singlePlayerMode != 0;
    const bool online = network && !setup.lan && !single;
    // Dropped are hostonly controls on machines that do not host, sprChatFill in a network game
    // outside single-player mode, tBtnHQ unless the game is online, and tBtnCallup when it is.
    // Online means network play that is neither LAN nor single-player.
    bool remove = (!setup.host && Contains(name, "hostonly")) ||
                  (std::strcmp(name, "sprChatFill") == 0 && network && !single) ||
                  (std::strcmp(name, "tBtnHQ") == 0 && !online) || (std::strcmp(name, "tBtnCallup") == 0 && online);
    bool disable = false;
    // A hostonly name that also carries "disable" keeps the control on such a machine, visible but
    // not usable.
    if (remove && !setup.host && Contains(name, "disable")) {
        remove = false;
        disable = true;
    }
    if (remove && !PromptEditingAllowed()) return -1;
    if (strcasecmp(name, "ctrOpsOpsChat") == 0) chatList_ = control;
    // This pointer doubles as the sign of a debrief with chat: OnLoss, LeaveToLobby, Restart and
    // the way to the main menu test it.
    if (strcasecmp(name, "ctrOpsChatEnt") == 0) chatEntry_ = control;
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0) return index;
    if (remove) control->Hide();
    if (disable) control->Disable();
    if (strcasecmp(name, "CreateEstabPic") == 0) {
        estabPicture_ = control;
        bool show = true;
        if (HostedCampaign()) {
            const CampaignRecord* record = game.Campaigns()->Current();
            const CampaignNode* node = record ? record->CurrentNode() : nullptr;
            const CampaignNode* next = node ? node->NextNode(game.GetCareer()) : nullptr;
            show = next && !next->successEnd && !next->failureEnd;
        }
        if (show) ShowMap(ChosenMap());
    } else if (strcasecmp(name, "txtShortNameCreate") == 0) {
        shortNameText_ = dynamic_cast<TextControl*>(control);
        // ShowMap fills only the controls known so far, so the picture and this text each call it
        // on arrival and their order does not matter.
        ShowMap(ChosenMap());
    }
    return index;
}

// Picks two words out of the command text and posts their codes to HandleNotify; the whole text
// then still goes to the base class. Words end at a blank or an opening bracket: "gotocallup(1)
// restartmission" gives "gotocallup", skips to behind the closing bracket, and then gives
// "restartmission". Without a closing bracket the rest of the text is skipped.
int32_t DebriefPrompt::RunPromptCommand(const char* text) {
    DebriefGame& game = TheDebriefGame();
    const std::string all = text ? text : "";
    size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && all[at] == ' ')
            ++at;
        size_t end = at;
        while (end < all.size() && all[end] != ' ' && all[end] != '(')
            ++end;
        const std::string word = all.substr(at, end - at);
        if (end < all.size() && all[end] == '(') {
            const size_t close = all.find(')', end);
            end = close == std::string::npos ? all.size() : close + 1;
        }
        at = end == at ? at + 1 : end;
        if (strcasecmp(word.c_str(), "gotocallup") == 0) {
            CampaignList* campaigns = game.Campaigns();
            const bool single = game.Setup().singlePlayerMode != 0;
            PromptOwner::Of(this).Post(campaigns && campaigns->IsCustomCareer() && single ? kToMainMenu : kToLobby);
        } else if (strcasecmp(word.c_str(), "restartmission") == 0) {
            PromptOwner::Of(this).Post(kRestart);
        }
    }
    return EPrompt::RunPromptCommand(text);
}

// Builds one message and sends it over the first link of each remaining player, changing only the
// target, so that all copies share one sequence number. The local player gets none, so a caller
// must apply the effect on this machine itself. Players without a link are passed over.
void DebriefPrompt::SendToPlayers(int32_t type, const void* data, uint32_t size, const void* extra,
                                  uint32_t extraSize, int32_t mode) {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    NetMessage message;
    message.Set(game.NextMessageSequence(), 0, 0, type, data, size);
    if (extra && extraSize) message.Append(extra, extraSize);
    const PlayerInfo* local = setup.GetLocalPlayer();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* player = setup.PlayerAt(i);
        if (!player || player->left || player == local || !player->transports[0].get()) continue;
        message.target = player->clientId;
        player->transports[0]->Send(message, mode);
    }
}

// tellPlayers is false when a loss box was confirmed: then nobody is told, the online listing is
// not deleted and the shared chat is not marked for dropping.
void DebriefPrompt::LeaveToLobby(bool tellPlayers) {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    const bool single = setup.singlePlayerMode != 0;
    if (tellPlayers && setup.host) {
        SendToPlayers(kMsgHostCancelled, nullptr, 0, nullptr, 0, kReliable);
        if (game.IsOnlineGame() && !single) game.DeleteGameListing(setup.gameName.Text());
    }
    if (tellPlayers && chatEntry_) dropSharedChat_ = 1;
    const int32_t lan = setup.lan;
    game.PostAppEvent(kEventClosePrompt, nullptr, 0);
    CampaignList* campaigns = game.Campaigns();
    if (single) {
        if (campaigns && campaigns->IsCustomCareer())
            game.OpenMenuScreen();
        else
            game.PostAppEvent(kEventCustomMission, nullptr, 0);
    } else if (lan) {
        game.PostAppEvent(kEventLanLobby, nullptr, 0);
    } else {
        game.PostAppEvent(kEventOnlineLobby, nullptr, 0);
    }
    // Reset has to follow everything above that reads the set-up: the host flag, the roster in
    // SendToPlayers and the game's name for the listing. The LAN flag was saved to outlive it.
    setup.Reset();
    setup.lan = lan;
}

void DebriefPrompt::StartNextGame() {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    if (HostedCampaign()) {
        // The campaign has to move on before ChosenMap is called, since that reads the campaign's
        // current map and would otherwise give the mission just played.
        game.GetCareer().FinishMission();
        if (CampaignRecord* record = game.Campaigns()->Current()) record->Advance(game.Campaigns()->Links());
    }
    const MapData* map = ChosenMap();
    if (!map) return;
    if (setup.host) {
        uint8_t name[kMapNameBytes] = {};
        std::strncpy(reinterpret_cast<char*>(name), map->name.Text(), kMapNameBytes - 1);
        std::string extra;
        // With a scenario selected, two zero-ended texts follow the fixed name field: the
        // scenario's name and the name lists. Without one the message is just the field, and the
        // receiver tells the two apart by the size.
        if (setup.scenarioIndex >= 0) {
            extra.append(setup.scenarioName.Text()).push_back('\0');
            extra.append(setup.BuildScenarioNameLists().Text()).push_back('\0');
        }
        SendToPlayers(kMsgNextGame, name, kMapNameBytes, extra.data(), static_cast<uint32_t>(extra.size()),
                      kReliable);
    }
    setup.PrepareMission(map->name.Text());
    game.PostAppEvent(kEventClosePrompt, nullptr, 0);
    auto record = std::make_unique<SessionStartParams>();
    record->host = static_cast<uint32_t>(setup.host);
    record->lan = static_cast<uint32_t>(setup.lan);
    record->singlePlayer = static_cast<uint32_t>(setup.singlePlayerMode);
    record->returning = 1;
    if (PlayerInfo* local = setup.GetLocalPlayer()) {
        record->firstLink = local->transports[2];
        record->secondLink = local->transports[3];
        record->hostLink = local->transports[0];
    }
    if (setup.host) {
        std::snprintf(record->gameName, sizeof record->gameName, "%s", setup.gameName.Text());
        std::snprintf(record->mapName, sizeof record->mapName, "%s", map->name.Text());
    }
    record->gameType = static_cast<uint32_t>(setup.gameType);
    record->maxPlayers = static_cast<uint32_t>(setup.maxPlayers);
    game.PostAppEventRecord(kEventSessionStart, std::move(record), sizeof(SessionStartParams));
}

void DebriefPrompt::Restart() {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    if (chatEntry_) dropSharedChat_ = 1;
    setup.FinishMission();
    if (!setup.host) {
        game.PostAppEvent(kEventClosePrompt, nullptr, 0);
        const uint32_t lan = static_cast<uint32_t>(setup.lan);
        game.PostAppEvent(kEventRestartPlayer, &lan, sizeof lan);
        return;
    }
    SendToPlayers(kMsgRestart, nullptr, 0, nullptr, 0, kReliable);
    auto record = std::make_unique<GameStartRecord>();
    record->lan = setup.lan;
    if (PlayerInfo* local = setup.GetLocalPlayer()) {
        // Moved, not just assigned as in StartNextGame: the two links that Update polls go over to
        // the record, which the posted event carries on.
        record->transports[0] = std::move(local->transports[2]);
        record->transports[1] = std::move(local->transports[3]);
    }
    game.PostAppEvent(kEventClosePrompt, nullptr, 0);
    game.PostAppEventRecord(kEventRestartHost, std::move(record), sizeof(GameStartRecord));
}

void DebriefPrompt::OnChatLine(const char* text) {
    if (chatDisabled_) return;
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    const PlayerInfo* local = setup.GetLocalPlayer();
    const std::string line = text ? text : "";
    uint8_t id[4];
    Put32(id, static_cast<uint32_t>(local ? local->clientId : 0));
    // The writer's id comes first, low byte first, then the text and a zero. Client 3 writing "hi"
    // gives 03 00 00 00 68 69 00, 7 bytes; an empty line gives 5, which kShortestChat still
    // admits.
    const std::string payload = std::string(reinterpret_cast<const char*>(id), 4) + line + '\0';
    if (setup.host) {
        SendToPlayers(kMsgChat, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0, kReliable);
        // SendToPlayers skips the local player, so the host puts its own line into the chat here.
        if (ChatWindow* chat = game.SessionChat()) chat->AddLine(local ? local->name.Text() : "", line.c_str(), 0, 0);
        return;
    }
    // A player's line goes to the host only; the host's relay brings it back.
    PlayerInfo* me = setup.GetLocalPlayer();
    if (!me || !me->transports[0].get()) return;
    NetMessage message;
    message.Set(game.NextMessageSequence(), 0, me->clientId, kMsgChat, payload.data(),
                static_cast<uint32_t>(payload.size()));
    me->transports[0]->Send(message, kReliable);
}

// Handles the first loss only. Without a chat entry a message box is pushed, and its okay code
// makes HandleNotify leave for the lobby without telling anyone. With one, the prompt stays open,
// the reason goes into the chat and the entry is hidden.
void DebriefPrompt::OnLoss(const char* key) {
    if (lossHandled_) return;
    lossHandled_ = 1;
    DebriefGame& game = TheDebriefGame();
    const int32_t outcome = game.GetCareer().Results().campaignOutcome;
    CampaignList* campaigns = game.Campaigns();
    const bool custom = campaigns && campaigns->IsCustomCareer();
    if (!chatEntry_) {
        // A custom career already won shows no box; with outcome 2 the box comes up, but this
        // prompt is not named as its owner.
        if (custom && outcome == kWonOutcome) return;
        const RegisteredObject* owner = custom && (outcome == 1 || outcome == 2) ? nullptr : this;
        ThePromptHost().PushPrompt(new OkayPrompt(owner, LookupString(key), 0, kPromptOkayCode, nullptr));
        return;
    }
    if (chatDisabled_) return;
    chatDisabled_ = 1;
    // Copied first: a looked-up text lives only until the next lookup.
    const std::string reason = LookupString(key);
    if (ChatWindow* chat = game.SessionChat())
        chat->AddLine("", Formatted("DebriefChatDisabled", reason.c_str()).c_str(), 0, 0);
    chatEntry_->Hide();
}

void DebriefPrompt::PlayerLeft(PlayerInfo& player) {
    // Set before anything is sent: SendToPlayers then skips this player, whose links are released
    // on the next line, and a second notice about them is dropped by the callers' test of left.
    player.left = 1;
    player.ReleaseTransports();
    if (ChatWindow* chat = TheDebriefGame().SessionChat())
        chat->AddLine("", Formatted("NET_PLAYER_LEAVE_GAME", player.name.Text()).c_str(), 0, 0);
    uint8_t notice[kLeaveNoticeBytes] = {};
    Put32(notice, static_cast<uint32_t>(player.clientId));
    SendToPlayers(kMsgPlayerLeft, notice, kLeaveNoticeBytes, nullptr, 0, kReliable);
}

// The low 32 bits of connection are taken as the origin. A message made on this machine counts as
// the host's too; a hostAddress of 0 is never compared, so an unset address matches no sender.
bool DebriefPrompt::FromHost(uintptr_t connection) const {
    const auto origin = static_cast<uint32_t>(connection);
    const uint32_t host = TheDebriefGame().Setup().hostAddress;
    return origin == kLocalOriginAddress || (host != 0 && origin == host);
}

void DebriefPrompt::OnNetMessage(uint32_t, uint32_t, uint32_t sender, uint32_t type, const uint8_t* payload,
                                 uint32_t size, uintptr_t connection, uint32_t) {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    const auto kind = static_cast<int32_t>(type);
    const bool host = setup.host != 0;
    const bool hostOnly = kind == kMsgHostCancelled || kind == kMsgChat || kind == kMsgPlayerLeft ||
                          kind == kMsgRestart || kind == kMsgNextGame || kind == kMsgMapChoice;
    if (!host && hostOnly && !FromHost(connection)) return;
    // A missing payload becomes an empty one, so the size tests in the cases below keep it from
    // being read.
    if (!payload) size = 0;
    switch (kind) {
    case kMsgHostCancelled:
        OnLoss("HostHasCancelled");
        break;
    case kMsgServerLost:
        OnLoss("LostServerConn");
        break;
    case kMsgChat: {
        if (chatDisabled_ || size < kShortestChat) break;
        // The line must end inside the payload.
        if (!std::memchr(payload + 4, 0, size - 4)) break;
        const int32_t writerId = static_cast<int32_t>(Get32(payload));
        // The host takes a line only from the writer's own link.
        if (host && static_cast<int32_t>(sender) != writerId) break;
        const PlayerInfo* writer = setup.FindPlayerByClientId(writerId);
        if (!writer) break;
        const char* line = reinterpret_cast<const char*>(payload + 4);
        if (ChatWindow* chat = game.SessionChat()) chat->AddLine(writer->name.Text(), line, 0, 0);
        if (host) SendToPlayers(kMsgChat, payload, size, nullptr, 0, kReliable);
        break;
    }
    case kMsgPlayerLeft: {
        if (size < kLeaveNoticeBytes) break;
        const int32_t id = static_cast<int32_t>(Get32(payload));
        // On the host, a player can announce only their own leaving.
        if (host && static_cast<int32_t>(sender) != id) break;
        if (PlayerInfo* player = setup.FindPlayerByClientId(id); player && !player->left) PlayerLeft(*player);
        break;
    }
    case kMsgPlayerLeftById:
    case kMsgPlayerLeftByRouting: {
        // Made in this process by the lobby side only.
        if (size < 4 || static_cast<uint32_t>(connection) != kLocalOriginAddress) break;
        const uint32_t id = Get32(payload);
        PlayerInfo* player = kind == kMsgPlayerLeftById ? setup.FindPlayerByPlayerId(static_cast<int32_t>(id))
                                                        : setup.FindPlayerByRoutingId(id);
        if (player && !player->left) PlayerLeft(*player);
        break;
    }
    case kMsgServerLostNow:
        // Pushed without OnLoss, so it appears even when a loss was already handled or the debrief
        // has a chat; its okay code leads to the lobby.
        ThePromptHost().PushPrompt(new OkayPrompt(this, LookupString("LostServerConn"), 0, kPromptOkayCode, nullptr));
        break;
    case kMsgRestart:
        PromptOwner::Of(this).Post(kRestart);
        break;
    case kMsgNextGame: {
        if (size < kMapNameBytes) break;
        const std::string name = FieldText(payload, kMapNameBytes);
        mapIndex_ = game.MapIndexOf(name.c_str());
        if (mapIndex_ < 0) break;
        if (const MapData* map = ChosenMap()) setup.PrepareMission(map->name.Text());
        PromptOwner::Of(this).Post(kNextGame);
        if (size > kMapNameBytes) {
            const uint8_t* rest = payload + kMapNameBytes;
            const uint32_t left = size - kMapNameBytes;
            // The rest holds the two texts that StartNextGame appended. With 10 bytes left and a
            // scenario named "abc", its text and zero take 4 and the lists are read from the other
            // 6; with nothing after the first text, the lists are not parsed.
            const std::string scenario = FieldText(rest, left);
            setup.scenarioName.Assign(scenario.c_str());
            if (scenario.size() + 1 < left) {
                const std::string lists = FieldText(rest + scenario.size() + 1, left - scenario.size() - 1);
                setup.ParseScenarioNameLists(lists.c_str());
            }
        }
        break;
    }
    case kMsgMapChoice: {
        if (size < kMapNameBytes) break;
        const int32_t index = game.MapIndexOf(FieldText(payload, kMapNameBytes).c_str());
        if (index < 0) break;
        mapIndex_ = index;
        ShowMap(ChosenMap());
        break;
    }
    default:
        break;
    }
}

void DebriefPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    switch (code) {
    case kToLobby:
        LeaveToLobby(true);
        return;
    case kPromptOkayCode:
        LeaveToLobby(false);
        return;
    case kToMainMenu:
        if (IsNetwork(setup)) {
            if (setup.host) SendToPlayers(kMsgHostCancelled, nullptr, 0, nullptr, 0, kReliable);
            if (game.IsOnlineGame()) {
                game.DeleteGameListing(setup.gameName.Text());
                game.DisconnectLobbyRooms();
            }
        }
        if (chatEntry_) dropSharedChat_ = 1;
        setup.Reset();
        game.OpenMenuScreen();
        game.PostAppEvent(kEventClosePrompt, nullptr, 0);
        return;
    case kNextGame:
        StartNextGame();
        return;
    case kRestart:
        Restart();
        return;
    case kNextMap:
    case kPreviousMap:
        StepMap(code == kNextMap ? 1 : -1);
        return;
    case kChatUp:
    case kChatDown:
        if (ChatWindow* chat = game.SessionChat()) chat->ScrollBy(code == kChatUp ? -1 : 1);
        return;
    case kChatLine:
        // argument1 is read as a text pointer only when argument2 is non-zero as well; otherwise
        // an empty line is sent.
        OnChatLine(argument1 && argument2 ? reinterpret_cast<const char*>(argument1) : "");
        return;
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
        return;
    }
}

// Polling fills the inbox and Dispatch then runs OnNetMessage, so messages are handled before the
// map choice is sent out and before the base class updates.
void DebriefPrompt::Update() {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    if (PlayerInfo* local = setup.GetLocalPlayer()) {
        for (int32_t t = 2; t <= 3; ++t)
            if (NetTransport* link = local->transports[t].get()) link->Poll(*inbox_);
    }
    inbox_->Dispatch();
    const uint32_t now = plat::timeGetTime();
    // Several steps within one gap go out as one message with the last map, because the flag waits
    // until the gap has passed. The unsigned difference stays right when the clock wraps: from
    // 0xFFFFFFF0 to 0x10 it is 32.
    if (setup.host && mapChoiceChanged_ && now - lastMapBroadcast_ >= kMapBroadcastGapMs) {
        if (const MapData* map = ChosenMap()) {
            uint8_t name[kMapNameBytes] = {};
            std::strncpy(reinterpret_cast<char*>(name), map->name.Text(), kMapNameBytes - 1);
            SendToPlayers(kMsgMapChoice, name, kMapNameBytes, nullptr, 0, kReliable);
        }
        mapChoiceChanged_ = 0;
        lastMapBroadcast_ = now;
    }
    EPrompt::Update();
}

// Picks the script by game type: the three deathmatch kinds first, then a custom career, and the
// cooperative script for the rest. The window is resized before the script runs.
void RunDebriefScriptOfGame() {
    DebriefGame& game = TheDebriefGame();
    GameSetup& setup = game.Setup();
    game.SetWindowSize(kDebriefModeSize.width, kDebriefModeSize.height);
    const char* script = "coopdebrief.con";
    CampaignList* campaigns = game.Campaigns();
    if (setup.gameType == kGameTeamDeathmatch) {
        script = "teamdeathmatchdebrief.con";
    } else if (setup.gameType == kGameFreeForAll || setup.gameType == kGameLastManStanding) {
        script = setup.gameType == kGameLastManStanding ? "lmsdebrief.con" : "deathmatchdebrief.con";
    } else if (campaigns && campaigns->IsCustomCareer()) {
        const bool network = IsNetwork(setup);
        script = network ? "careerdebrief.con" : "careerdebrief_sp.con";
        const CampaignRecord* record = campaigns->Current();
        // The machine that runs the server reads the outcome from the campaign's nodes; the others
        // use the stored outcome, where 1 gives the won script and 2 the lost one.
        if (game.RunsServer() && record && record->CurrentNode()) {
            const CampaignNode* node = record->CurrentNode();
            const CampaignNode* next = node->NextNode(game.GetCareer());
            // A failure end is tested first. A node without branches, without a next node or
            // followed by a success end counts as won; another next node keeps the plain career
            // script.
            if (next && next->failureEnd)
                script = "careerlost.con";
            else if (node->branches.empty() || !next || next->successEnd)
                script = "careerwon.con";
        } else if (!game.RunsServer()) {
            const int32_t outcome = game.GetCareer().Results().campaignOutcome;
            if (outcome == 1) script = "careerwon.con";
            if (outcome == 2) script = "careerlost.con";
        }
    }
    DebugPrint("Debrief: %s\n", script);
    game.RunScript(script);
}

void InstallDebriefPrompt() {
    // Ties the class name to a maker, so the prompt factory can build this prompt by name.
    RegisterPromptClass("DebriefPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new DebriefPrompt(background, size, fill);
    });
}
