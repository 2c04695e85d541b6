#pragma once
// The online hub after login: the chat of the room the player is in, its
// member list, and the buttons to the room list, the hosted games and the
// online career games. It owns the screens it opens and hears back from them;
// when one has prepared a game it hands the session record to the
// application, and when the room's registration is lost it says so once and
// leaves the online lobby.
#include <cstdint>

#include "game/data/ScrollList.h"
#include "ui/prompts/EPrompt.h"

class ContainerControl;
class QenRoom;

namespace lobby {

// The hub's codes.
inline constexpr uint32_t kHubRunScreen = 16000;
inline constexpr uint32_t kHubHostedGames = 16001;
inline constexpr uint32_t kHubLeave = 16002;
inline constexpr uint32_t kHubChatUp = 16003, kHubChatDown = 16004;
inline constexpr uint32_t kHubMembersUp = 16005, kHubMembersDown = 16006;
inline constexpr uint32_t kHubStartSession = 16007;
inline constexpr uint32_t kHubAnnounceRoom = 16008;
inline constexpr uint32_t kHubConnectionLostOkay = 16009;
inline constexpr uint32_t kHubChatLine = 200000;
inline constexpr const char* kHostedGamesScript = "run qencallup.con";

// A screen the hub opens and that reports back to it: the rooms, games and career screens.
class HubChildScreen {
public:
    virtual ~HubChildScreen() = default;
    // The hub to tell, and the code a prepared game is reported with (0: the screen keeps its own).
    virtual void SetHubOwner(const RegisteredObject* hub, uint32_t resultCode) = 0;
    // Shows the chat room's hosted games in the screen's games list; nothing for a screen without one.
    virtual void AttachHostedGames(::QenRoom& /*chatRoom*/) {}
};

// The chat room's members, read from the room each frame ("qenroomclientlist").
class RoomClientList : public ScrollList {
public:
    using ScrollList::ScrollList;
    int32_t GetItemCount() override;
    const char* GetItemText(int32_t index) override;
    // The first row at the top.
    void ShowFirstRow() { ScrollBy(-firstRow_); }
};

class QenLobbyChatPrompt : public EPrompt {
public:
    QenLobbyChatPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~QenLobbyChatPrompt() override;
    const char* GetClassName() const override { return "QenLobbyChatPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t, uint32_t) override {}
    void Update() override;
    void OnPushed() override;
    int32_t OnActivate() override;

    RoomClientList* Members() const { return members_; }
    ContainerControl* ChatContainer() const { return chat_; }
    bool ConnectionLostShown() const { return connectionLost_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void RunScreen(const char* line);
    void OpenHostedGames(const char* line);
    void StartSession(uintptr_t argument1, uintptr_t argument2);
    void AnnounceRoom();
    void SendLine(const uint8_t* block, uint32_t size);
    void Leave();

    RoomClientList* members_ = nullptr;
    ContainerControl* chat_ = nullptr;
    bool connectionLost_ = false;
};

// A button's console-line argument: the posted text, or null for none (no text, empty, or the "0" of a
// button without a line).
const char* ButtonLineText(uintptr_t argument1, uintptr_t argument2);
// "QenLobbyChatPrompt" and the member list's container kind.
void RegisterQenLobbyChat();

} // namespace lobby
