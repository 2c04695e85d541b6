#pragma once
// The one online lobby client: created when the player enters the online
// front end, started at once (directory servers, the verifier key, the
// edition's version keys, the two rooms), pumped by the online screens every
// frame and released when the player leaves. It owns the login, the servers
// the directory named, the room directory and what the service said of the
// game's version, its patch and the message of the day.
//
// Everything here runs on the game thread; the library's answers arrive as
// lobby events through the client's queue and its rooms' queues.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Str.h"
#include "net/lobby/LobbyModule.h"
#include "net/lobby/RoomParent.h"
#include "online/core/IPAddr.h"
#include "online/core/SmartPtr.h"
#include "platform/threads.h"

class RegisteredObject;

namespace QenAPI {
class AuthContext;
class ServerContext;
class GetMultiDirOp;
class GetDirOp;
class GetCertOp;
class HTTPGetOp;
} // namespace QenAPI

namespace lobby {

class QenRoom;
struct RoomEntry;

// A chat or game routing server the directory named.
struct ServerAddressEntry {
    QenAPI::IPAddr address;
    Str name; // the directory entry's display name
    int32_t ping = -1; // milliseconds; -1 unknown
};
using ServerAddressList = std::vector<std::unique_ptr<ServerAddressEntry>>;

// Whether this machine can be reached from outside; process-wide, set by the
// reachability test and never reset.
enum : int32_t { kFirewallUntested = 0, kFirewallBlocked = 1, kFirewallReachable = 2 };
int32_t QenFirewallState();
void SetQenFirewallState(int32_t state);

// The game's own version, looked for in the directory's list of valid versions.
inline constexpr const char* kGameVersion = "2.1";
// Where the directory servers are when the INI names none: added third, second, first.
inline constexpr uint16_t kDefaultDirectoryPort = 15104;

// Directory vocabulary.
inline constexpr const char16_t* kAuthPath = u"/MorixServers/Auth";
inline constexpr const char16_t* kProfilePath = u"/MorixServers/DBProxy";
inline constexpr const char16_t* kChatPath = u"/Vesk3/Vesk3";
inline constexpr const char16_t* kGamePath = u"/Vesk3/Game";
inline constexpr const char16_t* kRoutingServiceName = u"MorixRoutingServerG2";
inline constexpr const char* kFixedRoomsType = "_D";
inline constexpr const char* kGroupsType = "_G";
// Data-object names the rooms use.
inline constexpr const char* kRoomInfoName = "ROOMINFO";
inline constexpr const char* kGameInfoName = "GAMEINFO";
inline constexpr const char* kGameInfoPrefix = "GAME_";

// The statuses the client makes itself.
inline constexpr int32_t kServiceNotFound = -1201;
inline constexpr int32_t kFirewallConnectFailure = -2514;

// A password change's status as its 16-bit result: the low half, 0xFFFF for a
// failure whose low half is 0.
uint16_t PasswordChangeResult(int32_t status);

// Lobby events the lobby's own code posts.
inline constexpr int32_t kLobbyLoggedIn = 63;

// Which version key of the edition.
enum VersionKey : int { kValidVersionsKey, kPatchUrlKey, kPatchFileKey, kMotdKey, kVersionKeyCount };

// What the client asks of the machine and the application; tests put fakes in
// (a null member keeps the program's own).
struct LobbyHooks {
    // Resolves host:port into the address (blocking); false when it cannot.
    bool (*resolve)(const std::string& host, uint16_t port, QenAPI::IPAddr& out) = nullptr;
    // The file is found in the game's resource search paths.
    bool (*inSearchPaths)(const char* fileName) = nullptr;
    // A game is being played (the application's in-game state).
    bool (*inGame)() = nullptr;
    // The game's network port preference.
    int32_t (*netPort)() = nullptr;
};
void SetLobbyHooks(const LobbyHooks& hooks);
int32_t LobbyNetPort();

// The status screens the client opens, as the client starts them; the
// screens' classes implement these.
class LoginStatusScreen {
public:
    virtual ~LoginStatusScreen() = default;
    virtual void Start(QenRoom* room, const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                       uint32_t failureCode) = 0;
};
class LobbyClient;
class ChangePasswordStatusScreen {
public:
    virtual ~ChangePasswordStatusScreen() = default;
    virtual void Start(const char* newPassword, LobbyClient* client, const RegisteredObject* owner,
                       uint32_t successCode, uint32_t cancelCode, uint32_t failureCode) = 0;
};

class LobbyClient : public RoomParent, public LobbyModule {
public:
    LobbyClient();
    ~LobbyClient() override;
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    // When none exists: makes one, installs it as the application's and starts it.
    static void CreateInstance();
    // When one exists: releases it and clears the global pointer.
    static void ReleaseInstance();
    // Null outside the online front end.
    static LobbyClient* Instance();

    // The online start-up (the module's Start slot).
    void Start() override;
    void StartQenSession() { Start(); }
    // The client's queue, then the chat room's, then the game room's.
    void Pump() override;
    // The session's turn: Pump, then the game room's relayed notices into the session's inbox.
    void Pump(NetInbox& session) override;
    // Every event of the client and of its rooms: handled, then passed to the listener.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void HandleQenMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                          uint32_t payloadLength, uintptr_t connection, uint32_t port) {
        OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
    }
    // Keep-alive of both rooms while a game runs.
    void PollQenRooms() override;

    // The room directory.
    void QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>& queue) override;
    RoomEntry* FindRoom(const char* name);

    // Login and password change; both block the game thread.
    void Login(const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // Any thread: stops the login under way, which then posts nothing.
    void KillLogin();
    // The status cut to 16 bits; a failure whose low half is 0 gives 0xFFFF.
    uint16_t ChangePassword(const char* newPassword, const char* unused);
    // Keep the login's name and password, open the status screen and start it.
    void StartLogin(const char* userName, const char* password, const RegisteredObject* owner, uint32_t successCode,
                    uint32_t cancelCode, uint32_t failureCode);
    void StartChangePassword(const char* userName, const char* password, const char* newPassword,
                             const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                             uint32_t failureCode);

    // What the rooms ask of their parent.
    void OnRoomEvent(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                     uint32_t payloadLength, uintptr_t connection, uint32_t port) override {
        OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
    }
    QenAPI::SmartPtr<QenAPI::AuthContext> RoomAuthContext() override;
    QenChatRoom* TheChatRoom() override { return chatRoom_; }
    QenGameRoom* TheGameRoom() override { return gameRoom_; }
    void EndReachabilityTest() override { connectionTest_ = false; }
    bool FirstGameServer(QenAPI::IPAddr& address) override;
    QenAPI::SmartPtr<QenAPI::ServerContext> DirectoryServers() override;
    const char* VersionKeyName(int32_t index) override;
    const RegisteredObject* PromptOwner() override;

    // The app's view.
    ::QenRoom* ChatRoom() override;
    ::QenRoom* GameRoom() override;
    void RunQenChatStatusScript(uint32_t code) override;
    uint32_t OwnRoutingId() override;
    bool IsDirectlyReachable() override { return QenFirewallState() == kFirewallReachable; }
    const char* ChatRoomName() override;
    int32_t ChosenServer() override { return chosenServer_; }
    void SetChosenServer(int32_t index) override { chosenServer_ = index; }
    const char* DownloadAddress() override { return patchUrl_.Text(); }

    // State the screens read.
    const QenAPI::SmartPtr<QenAPI::AuthContext>& Auth() const { return auth_; }
    const QenAPI::SmartPtr<QenAPI::ServerContext>& AuthServers() const { return authServers_; }
    const QenAPI::SmartPtr<QenAPI::ServerContext>& ProfileServers() const { return profileServers_; }
    ServerAddressList& ChatServers() { return chatServers_; }
    ServerAddressList& GameServers() { return gameServers_; }
    // The room directory.
    RoomList& Rooms() override { return *rooms_; }
    // The four version key names for the edition's text ("1", or "UK").
    void SetEditionKeys(const char* edition);
    const Str& UserName() const { return userName_; }
    const Str& Password() const { return password_; }
    void SetLogin(const char* userName, const char* password);
    Str& PreferredRoomName() { return preferredRoom_; }
    // The reachability test (started by a room's registration).
    bool ConnectionTestRunning() const { return connectionTest_; }

    // What the directory said.
    bool VersionRejected() const { return versionRejected_ != 0; }
    const Str& ValidVersions() const { return validVersions_; }
    bool HasMotd() const { return motdPresent_ != 0; }
    const Str& Motd() const { return motd_; }
    bool HasPatchUrl() const { return patchUrlPresent_ != 0; }
    const Str& PatchUrl() const { return patchUrl_; }
    const Str& PatchFileName() const { return patchFile_; }

private:
    void ReadDirectoryServers(uint32_t startTime, const char* iniPath);
    // True when the answer is unusable and comes back as a failure.
    bool OnServiceDirectory(const QenAPI::SmartPtr<QenAPI::GetMultiDirOp>& op);
    void OnRoomDirectory(const QenAPI::SmartPtr<QenAPI::GetDirOp>& op);
    void OnRegistered();
    void OnFirewallTested(const uint8_t* payload, uint32_t length);
    void StoreVersionKey(int key, const std::string& text);

    bool connectionTest_ = false;
    Str validVersions_;
    uint32_t versionRejected_ = 0;
    uint32_t motdPresent_ = 0;
    Str motd_;
    uint32_t patchUrlPresent_ = 0;
    Str patchUrl_;
    Str patchFile_;
    char versionKeys_[kVersionKeyCount][64] = {};
    uint32_t lastKeepAlive_ = 0;
    Str userName_;
    Str password_;
    QenAPI::SmartPtr<QenAPI::AuthContext> auth_;
    QenAPI::SmartPtr<QenAPI::ServerContext> directoryServers_;
    QenAPI::SmartPtr<QenAPI::ServerContext> authServers_;
    QenAPI::SmartPtr<QenAPI::ServerContext> profileServers_;
    ServerAddressList chatServers_;
    ServerAddressList gameServers_;
    int32_t chosenServer_ = -1;
    std::unique_ptr<RoomList> rooms_;
    QenChatRoom* chatRoom_ = nullptr;
    QenGameRoom* gameRoom_ = nullptr;
    Str preferredRoom_;
    plat::CriticalSection loginLock_;
    QenAPI::SmartPtr<QenAPI::GetCertOp> login_;

public:
    // Server picking by ping.
    // Every game server at once, in list order; event 84 goes into the queue. The game thread then sleeps 100 ms.
    void PingGameServers(const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // Clears the pick and opens the picker on top, which answers the owner with one of the two codes.
    void ShowServerPicker(const RegisteredObject* owner, uint32_t confirmCode, uint32_t cancelCode);
    // The picked server (index 1 and on) to the front, the others keeping their order.
    void MoveChosenServerToFront();
    // The picker's list, built once per screen: a text already there stays.
    void FormatPingServerText(Str& out) override;
    // One server's ping ("host:port") for the game browser; event 87 into the client's own queue.
    void PingServerAsync(const char* address);

    // The create-game and join-game status screens, opened by their scripts on top of the prompts.
    // The game room keeps the password, and the screen drives it; the host's marks the room hosting.
    void RunQenCreateGameStatusScript(::QenRoom* gameRoom, const char* gameName, const char* mapName,
                                      const char* password, int32_t gameType, int32_t careerFlag, int32_t playerSlots,
                                      const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                                      uint32_t failureCode) override;
    void RunQenJoinGameStatusScript(const char* gameName, const char* password, const RegisteredObject* owner,
                                    uint32_t successCode, uint32_t cancelCode, uint32_t failureCode);

private:
    // Event 87: the browser shows the ping of the games at that address.
    void OnServerPinged(const uint8_t* payload, uint32_t length);
    // The patch download and the account tool (LobbyPatch.cpp, AccountTool.cpp).
public:
    // Application event 25: the offer of the patch (26 yes, 27 no), or the notice that there is none.
    void ShowPatchPrompt() override;
    // Application event 26: the download screen, started on the directory's file name and address.
    void RunQenDownloadScript() override;
    enum class PatchStart { Started, NoAddress, Refused };
    // The body goes to "downloads/<name>.part" of the game folder; events 86 (progress) and 85 (done)
    // come through the client's queue. A name that is not a plain file name is refused, an address
    // that names only a host starts nothing.
    PatchStart StartPatchDownload(const char* fileName, const char* address);
    // "<address>.sig" of the download started last, into memory; its end is event 85 too. Null when
    // no download was started.
    QenAPI::SmartPtr<QenAPI::HTTPGetOp> StartSignatureDownload();
    // "RegisterApp" of the INI file: a program of the game folder or a web address, opened with the
    // game minimised; anything else is refused with a console line.
    static void LaunchAccountTool();
    // Set by the download screen's code 22006, cleared by each download; nothing reads it.
    bool DownloadStopMark() const { return downloadStop_; }
    void SetDownloadStopMark(bool on) { downloadStop_ = on; }

private:
    bool downloadStop_ = false;
    std::string downloadServer_;
    std::string downloadPath_;
};

} // namespace lobby
