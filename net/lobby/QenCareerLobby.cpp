/*
 * Turns a choice in one of two lists into a hosted career session. A choice sets one of two flags
 * and clears the other list; the select button follows those flags, and pressing it opens the
 * create-game prompt with this prompt as its owner. The record that comes back with kCareerHosted
 * starts the campaign or loads the save, and the session parameters built from it are posted to
 * the target. SetResultTarget therefore has to be called before Back or StartGame can reach
 * anyone.
 */
#include "net/lobby/QenCareerLobby.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/app/GameSetup.h"
#include "game/app/SessionStart.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/LanLobby.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/PromptFactory.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;

// The line handed back with Back, kept for the hub's games screen.
std::string gBackLine;

// Gives null when the control is no container or when its element is of another type, so the list
// pointers filled from it may be null and are tested before use.
template <class T> T* ElementOf(SpriteControl* control) {
    auto* container = dynamic_cast<ContainerControl*>(control);
    return container ? dynamic_cast<T*>(container->Element()) : nullptr;
}

// A null list, or one that is not a SavedCareerItemList, fails the cast and gives an empty string.
std::string SelectedSave(const ItemList* saves) {
    const auto* saved = dynamic_cast<const SavedCareerItemList*>(saves);
    return saved ? saved->GetSelectedItemText() : "";
}

} // namespace

int32_t CareerMapIndex(const char* name, bool saved) {
    const std::string map = TheLanCareerHost().CareerMap(name, saved);
    // A name with a separator or ".." is no map of the table.
    if (map.empty() || map.find_first_of("\\/") != std::string::npos || map.find("..") != std::string::npos) return 0;
    // A failed lookup and the table's first map both come back as 0, so a caller cannot tell them
    // apart.
    int32_t index = 0;
    if (!GetMapData(map.c_str(), &index) || index < 0) return 0;
    return index;
}

QenLobbyCareerPrompt::QenLobbyCareerPrompt(const char* background, GameSize size, uint32_t fillColour)
    : CareerLobbyBase(background, size, fillColour) {}

// The base adds the control first; a negative index means it was not added, and then no pointer to
// it is kept. The pointers found here by name, ignoring case, are only references for later use.
int32_t QenLobbyCareerPrompt::AddControl(SpriteControl* control) {
    const int32_t index = CareerLobbyBase::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "ListCareers") == 0)
        careers_ = ElementOf<ItemList>(control);
    else if (strcasecmp(name, "ListSavegames") == 0)
        saves_ = ElementOf<ItemList>(control);
    else if (strcasecmp(name, "btnQenCareerSelect") == 0)
        select_ = control;
    return index;
}

void QenLobbyCareerPrompt::Update() {
    CareerLobbyBase::Update();
    if (!select_) return;
    const bool chosen = careerChosen_ || saveChosen_;
    // Acts only on a change, so the button is not enabled or disabled again on each update.
    if (select_->IsEnabled() == chosen) return;
    if (chosen)
        select_->Enable();
    else
        select_->Disable();
}

// The target gets both outcomes: Back posts kHubHostedGames to it, and StartGame posts the session
// under resultCode.
void QenLobbyCareerPrompt::SetResultTarget(const PromptOwner& target, uint32_t resultCode) {
    target_ = target;
    resultCode_ = resultCode;
}

// Needs a selected row as well as the flag for a campaign. The fallback text also covers a flagged
// choice whose list gives an empty name.
std::string QenLobbyCareerPrompt::ChosenCareerName() const {
    std::string name;
    if (careerChosen_ && careers_ && careers_->SelectedRow() >= 0)
        name = careers_->GetItemText(careers_->SelectedRow());
    else if (saveChosen_)
        name = SelectedSave(saves_);
    if (name.empty()) name = LookupString("CUSTOM_CAREER");
    return name;
}

void QenLobbyCareerPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    // The two flags exclude each other. CareerMapIndex and StartGame rely on that to tell a
    // campaign from a saved career.
    case kCareerChosen:
        careerChosen_ = 1;
        saveChosen_ = 0;
        if (saves_) saves_->ClearSelection();
        return;
    case kSaveChosen:
        careerChosen_ = 0;
        saveChosen_ = 1;
        if (careers_) careers_->ClearSelection();
        return;
    case kCareerChoiceDropped:
        careerChosen_ = saveChosen_ = 0;
        for (ItemList* list : {careers_, saves_})
            if (list) list->ClearSelection();
        return;
    case kCareerSelect:
        OpenCreateGame(ButtonLineText(argument1, argument2));
        return;
    case kCareersUp:
    case kCareersDown:
        if (careers_) careers_->ScrollBy(code == kCareersUp ? -1 : 1);
        return;
    case kSavesUp:
    case kSavesDown:
        if (saves_) saves_->ScrollBy(code == kSavesUp ? -1 : 1);
        return;
    case kCareerBack:
        Back(ButtonLineText(argument1, argument2));
        return;
    // Here argument1 is the address of the create-game record and argument2 its size in bytes.
    case kCareerHosted:
        StartGame(reinterpret_cast<const uint8_t*>(argument1), static_cast<uint32_t>(argument2));
        return;
    default:
        CareerLobbyBase::HandleNotify(code, argument1, argument2);
    }
}

// Works only when the button's command line leaves a LanCreateGame on top of the prompt stack;
// with another prompt there, nothing is filled in.
void QenLobbyCareerPrompt::OpenCreateGame(const char* line) {
    if (!careerChosen_ && !saveChosen_) return;
    SessionServices& services = TheSessionServices();
    if (line) services.ExecuteCommand(line);
    auto* create = dynamic_cast<LanCreateGame*>(services.TopPrompt());
    if (!create) return;
    // Makes this prompt the owner before the career and map are filled in, so the hosting result
    // can be sent back here.
    create->SetOwner(this);
    const std::string name = ChosenCareerName();
    create->SetCareerAndMap(name.c_str(), CareerMapIndex(name.c_str(), saveChosen_ != 0));
}

void QenLobbyCareerPrompt::Back(const char* line) {
    SessionServices& services = TheSessionServices();
    services.PostAppEvent(kCloseTopPrompt);
    services.PostAppEvent(kCloseTopPrompt);
    if (!line) {
        target_.Post(kHubHostedGames);
        return;
    }
    // Kept in a global because the text is posted by pointer while this prompt is already queued
    // to close. The posted size counts the terminating zero.
    gBackLine = line;
    target_.Post(kHubHostedGames, gBackLine.c_str(), static_cast<uint32_t>(gBackLine.size() + 1));
}

// Does nothing without a full record, since the reads below go up to bytes 132 to 135. The name
// takes 64 bytes from 0, the password 32 bytes from 64, the game type sits at 128 and the player
// limit at 132.
void QenLobbyCareerPrompt::StartGame(const uint8_t* block, uint32_t size) {
    if (!block || size < kCreateGameRecordSize) return;
    SessionServices& services = TheSessionServices();
    LanCareerHost& careers = TheLanCareerHost();
    // The row is tested again here, as the flag alone does not prove that a row is still selected.
    if (careerChosen_ && careers_ && careers_->SelectedRow() >= 0) {
        careers.StartCampaign(careers_->SelectedRow());
    } else if (saveChosen_ && saves_ && saves_->SelectedRow() >= 0) {
        // The flag goes on before the load and stays on when it fails.
        careers.SetCustomCampaign(true);
        if (!careers.LoadSavedCareer(SelectedSave(saves_).c_str())) {
            services.OpenOkayPrompt(nullptr, LookupString("prompt_LoadCareerError"));
            // Leaves before anything is closed or posted, so the player is still in the lobby and
            // can choose again.
            return;
        }
    } else {
        return;
    }
    careers.SetCustomCampaign(true);
    services.Setup().singlePlayerMode = 0;
    careers.HideMenuScreen();
    LobbyClient* client = LobbyClient::Instance();
    QenGameRoom* room = client ? client->TheGameRoom() : nullptr;
    auto params = std::make_unique<SessionStartParams>();
    params->host = 1;
    // Without a game room, firstLink stays empty and the session is posted all the same.
    if (room) {
        auto* socket = new QenSocket(room, client);
        socket->Open(0);
        // Adopt takes over the socket made with new, so it must not be deleted here.
        params->firstLink = TransportRef<NetTransport>::Adopt(socket);
    }
    PutField(reinterpret_cast<uint8_t*>(params->gameName), sizeof params->gameName, FieldText(block, 64).c_str());
    // Read only after the career was started or loaded above, since the first mission belongs to
    // that career.
    PutField(reinterpret_cast<uint8_t*>(params->mapName), sizeof params->mapName, careers.FirstMissionMap().c_str());
    PutField(reinterpret_cast<uint8_t*>(params->password), sizeof params->password, FieldText(block + 64, 32).c_str());
    params->gameType = GetU32(block + 128);
    params->maxPlayers = GetU32(block + 132);
    services.PostAppEvent(kCloseTopPrompt);
    services.PostAppEvent(kCloseTopPrompt);
    PostOwnedRecord(target_, resultCode_, std::move(params), sizeof(SessionStartParams));
}

// Has to run before a screen asks the prompt factory for this class by name.
void RegisterQenCareerLobby() {
    RegisterPromptClass("QenLobbyCareerPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLobbyCareerPrompt(background, size, fill);
    });
}

} // namespace lobby
