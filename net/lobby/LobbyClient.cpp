/*
 * Sets up, drives and tears down the single online lobby client, and answers the simple questions
 * its rooms and the application put to it. CreateInstance publishes the client and then runs
 * Start, which loads the verifier key, starts the two rooms and fills the directory server list
 * from the INI file or, failing that, from built-in hosts. After that the Pump calls move events
 * along and PollQenRooms keeps the rooms alive during a game. Questions about the machine and the
 * application go through one shared hook table, which Start already consults, so replacements must
 * be installed before it.
 */
#include "net/lobby/LobbyClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/IniFilePath.h"
#include "engine/resources/PathText.h"
#include "engine/resources/ResourcePathList.h"
#include "game/app/GameApp.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/process.h"

namespace lobby {

namespace {

LobbyClient* gInstance = nullptr;
int32_t gFirewallState = kFirewallUntested;

// Checked between directory entries only, so a single slow host lookup can run past it.
constexpr uint32_t kIniReadLimitMs = 30000;
constexpr uint32_t kKeepAliveMs = 240000;
constexpr int kMaxDirectoryKeys = 20;
constexpr const char* kEditionFile = "VESK3JX.pdf";
constexpr const char* kKeyFileFailure = "Couldn't load authentication key.";
constexpr const char* kKeyFileName = "kver.pub";
constexpr uint32_t kPathsValueSize = ResourcePathList::kValueBufferSize;
constexpr size_t kMaxPathEntries = ResourcePathList::kMaxEntries;
// Tried third, second, first: the list ends up in this order.
constexpr const char* kBuiltInDirectoryHosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};

bool ResolveHost(const std::string& host, uint16_t port, QenAPI::IPAddr& out) {
    return out.SetHostPort(host, port);
}

bool InSearchPaths(const char* fileName) {
    FileManagerList* files = gEngineGlobals->fileManager;
    return files && files->Exists(fileName) != 0;
}

bool InGame() {
    GameApp* app = TheGameApp();
    return app && app->appScreen == kScreenGame;
}

int32_t NetPort() {
    GameApp* app = TheGameApp();
    return app ? app->prefs.netPort : Preferences().netPort;
}

// Starts out with the program's own functions, so the hooks can be called without a null check.
LobbyHooks gHooks{ResolveHost, InSearchPaths, InGame, NetPort};

// The verifier key: the setting, else "kver.pub" of the first content folder that "Paths" names and that
// holds one, else the game's own data folder's; never the current folder's. Archives in "Paths" hold
// resources, not the key.
std::string VerifierKeyPath(const char* iniPath) {
    char setting[260] = {};
    plat::GetPrivateProfileString(gEngineGlobals->appName, "VerifierKey", "", setting, sizeof setting, iniPath);
    // An explicit setting wins even when no such file exists; the search below is then never
    // tried.
    if (setting[0]) return plat::ResolvePath(setting);
    std::vector<char> paths(kPathsValueSize);
    plat::GetPrivateProfileString(gEngineGlobals->appName, "Paths", "", paths.data(), kPathsValueSize, iniPath);
    for (const std::string& entry : SplitPathList(paths.data(), kMaxPathEntries)) {
        const std::string lower = LowerCaseAscii(entry);
        // Compared in lower case, so "Maps.RES" is passed over like "maps.res".
        if (lower.find(".res") != std::string::npos || lower.find(".zip") != std::string::npos) continue;
        const std::string key = plat::ResolvePath(JoinDirectory(entry, kKeyFileName));
        if (plat::FileExists(key)) return key;
    }
    std::string folder = plat::GameFolder();
    // The empty test must come first: back() on an empty string is undefined.
    if (folder.empty() || folder.back() != '/') folder += '/';
    // Returned without looking whether the file is there; a missing key shows up as the load
    // failure in Start.
    return folder + "data/" + kKeyFileName;
}

} // namespace

int32_t QenFirewallState() {
    return gFirewallState;
}

void SetQenFirewallState(int32_t state) {
    gFirewallState = state;
}

// Each null member falls back on its own, so passing a default LobbyHooks restores all four.
void SetLobbyHooks(const LobbyHooks& hooks) {
    gHooks.resolve = hooks.resolve ? hooks.resolve : ResolveHost;
    gHooks.inSearchPaths = hooks.inSearchPaths ? hooks.inSearchPaths : InSearchPaths;
    gHooks.inGame = hooks.inGame ? hooks.inGame : InGame;
    gHooks.netPort = hooks.netPort ? hooks.netPort : NetPort;
}

int32_t LobbyNetPort() {
    return gHooks.netPort();
}

LobbyClient::LobbyClient()
    : auth_(new QenAPI::AuthContext), directoryServers_(new QenAPI::ServerContext),
      authServers_(new QenAPI::ServerContext), profileServers_(new QenAPI::ServerContext),
      rooms_(std::make_unique<RoomList>()) {}

LobbyClient::~LobbyClient() {
    // Both rooms were built with a reference to this client, so they are let go while its members
    // still exist.
    if (chatRoom_) chatRoom_->Release();
    if (gameRoom_) gameRoom_->Release();
    chatRoom_ = nullptr;
    gameRoom_ = nullptr;
    // The entries go with the list's clearing.
    if (rooms_) rooms_->Clear();
    rooms_.reset();
    gameServers_.clear();
    chatServers_.clear();
    // The login's secrets go with the client.
    if (auth_) {
        auth_->SetUserName(u"");
        auth_->SetPassword(u"");
    }
    userName_ = Str();
    password_ = Str();
    // ReleaseInstance has cleared both pointers beforehand; these tests serve a client destroyed
    // another way, and keep it from clearing a pointer that names a different client.
    if (gInstance == this) gInstance = nullptr;
    if (TheLobbyClient() == this) SetLobbyClient(nullptr);
}

void LobbyClient::CreateInstance() {
    if (gInstance) return;
    gInstance = new LobbyClient;
    // Published before Start, so code that runs during the start can already find the client.
    SetLobbyClient(gInstance);
    gInstance->Start();
}

void LobbyClient::ReleaseInstance() {
    if (!gInstance) return;
    LobbyClient* client = gInstance;
    // Cleared before the release, so nothing that runs during the teardown can reach the client
    // through Instance().
    gInstance = nullptr;
    if (TheLobbyClient() == client) SetLobbyClient(nullptr);
    client->Release();
}

LobbyClient* LobbyClient::Instance() {
    return gInstance;
}

void LobbyClient::Start() {
    const IniFilePath ini("vesk.ini");
    // Taken first, so the module's start and the key loading also count towards the 30 seconds
    // allowed for the directory servers.
    const uint32_t startTime = plat::timeGetTime();
    LobbyModule::Start();
    // The program's own file stands for the integrity answer; whether it opens is not checked.
    auth_->AddHashFile(u"VESK3", plat::GetModuleFileName());
    if (!QenAPI::AuthContext::LoadVerifierKeyFile(VerifierKeyPath(ini.Path()))) {
        GEngine::Error(gEngineGlobals->game, "%s", kKeyFileFailure);
        // Without an engine to report it the failure still ends the process.
        plat::WriteFatalText(kKeyFileFailure);
        plat::ExitProcess(1);
    }
    chatRoom_ = new QenChatRoom(*this);
    chatRoom_->Start();
    gameRoom_ = new QenGameRoom(*this);
    gameRoom_->Start();
    // "UK" gives names such as "VESK3-UK-PatchUrl", "1" gives "VESK3-1-PatchUrl". They must be set
    // before the directory's answer is handled, which compares its data objects with them.
    SetEditionKeys(gHooks.inSearchPaths(kEditionFile) ? "UK" : "1");
    // Only an empty list is filled, so a repeated start adds no server twice. The second test
    // finds the list still empty when the INI file gave no usable entry.
    if (directoryServers_->Count() == 0) ReadDirectoryServers(startTime, ini.Path());
    if (directoryServers_->Count() == 0) {
        for (int i = 2; i >= 0; --i)
            directoryServers_->AddAddress(QenAPI::IPAddr(kBuiltInDirectoryHosts[i], kDefaultDirectoryPort));
    }
}

void LobbyClient::SetEditionKeys(const char* edition) {
    // In the order of the VersionKey enum: StoreVersionKey switches on the same index, so a
    // swapped line would store one text as another.
    static const char* const kFormats[kVersionKeyCount] = {"VESK3-%s-ValidVersions", "VESK3-%s-PatchUrl",
                                                           "VESK3-%s-PatchFilename", "VESK3-%s-MOTD"};
    for (int k = 0; k < kVersionKeyCount; ++k)
        std::snprintf(versionKeys_[k], sizeof versionKeys_[k], kFormats[k], edition);
}

// Reads Server1 to Server20 and resolves each through the hook, which may block. A host that
// cannot be resolved is left out and the reading goes on.
void LobbyClient::ReadDirectoryServers(uint32_t startTime, const char* iniPath) {
    for (int i = 1; i <= kMaxDirectoryKeys; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Server%d", i);
        char value[256] = {};
        plat::GetPrivateProfileString("DirectoryServers", key, "", value, sizeof value, iniPath);
        // The first missing or empty key ends the list: with Server1 and Server3 set, only Server1
        // is read.
        if (!value[0]) return;
        const char* colon = std::strchr(value, ':');
        if (!colon) continue;
        // The port is taken as a 16-bit value: 70000 is 4464.
        const uint16_t port = static_cast<uint16_t>(std::strtoul(colon + 1, nullptr, 10));
        // Also drops a port that does not start with a number, for which strtoul gives 0, and
        // 65536, which the cast turns into 0.
        if (port == 0) continue;
        // The text before the first colon: "host:15104" has it at 4, which leaves "host".
        const std::string host(value, static_cast<size_t>(colon - value));
        QenAPI::IPAddr address;
        if (gHooks.resolve(host, port, address)) directoryServers_->AddAddress(address);
        // Unsigned subtraction stays right when the millisecond timer wraps past zero.
        if (plat::timeGetTime() - startTime > kIniReadLimitMs) return;
    }
}

void LobbyClient::Pump() {
    LobbyModule::Pump();
    if (chatRoom_) chatRoom_->Pump();
    if (gameRoom_) gameRoom_->Pump();
}

void LobbyClient::PollQenRooms() {
    if (!gHooks.inGame()) return;
    const uint32_t now = plat::timeGetTime();
    // 0 means the clock has not started: the first poll in a game only starts it, so the first
    // keep-alive goes out over four minutes later. Leaving a game does not reset it, so a return
    // after a longer break sends one at once.
    if (lastKeepAlive_ == 0) {
        lastKeepAlive_ = now;
        return;
    }
    if (now - lastKeepAlive_ <= kKeepAliveMs) return;
    if (gameRoom_) gameRoom_->KeepAlive();
    if (chatRoom_) chatRoom_->KeepAlive();
    lastKeepAlive_ = now;
}

void LobbyClient::SetLogin(const char* userName, const char* password) {
    // Null is stored as empty text. These copies reach the library's login context only when
    // OnServiceDirectory handles a successful answer.
    userName_.Assign(userName ? userName : "");
    password_.Assign(password ? password : "");
}

void LobbyClient::Pump(NetInbox& session) {
    // Pumped first, so notices the game room receives in this turn reach the session in the same
    // turn.
    Pump();
    if (gameRoom_) gameRoom_->MoveReceivedTo(session);
}

QenAPI::SmartPtr<QenAPI::AuthContext> LobbyClient::RoomAuthContext() {
    return auth_;
}

QenAPI::SmartPtr<QenAPI::ServerContext> LobbyClient::DirectoryServers() {
    return directoryServers_;
}

bool LobbyClient::FirstGameServer(QenAPI::IPAddr& address) {
    // The address is left untouched when there is no server, so the caller must look at the
    // result.
    if (gameServers_.empty()) return false;
    address = gameServers_.front()->address;
    return true;
}

const char* LobbyClient::VersionKeyName(int32_t index) {
    // An index outside the four keys gives empty text, never null.
    return index >= 0 && index < kVersionKeyCount ? versionKeys_[index] : "";
}

const RegisteredObject* LobbyClient::PromptOwner() {
    return next;
}

uint32_t LobbyClient::OwnRoutingId() {
    // 0 stands for no id while there is no game room.
    return gameRoom_ ? gameRoom_->OwnClientId() : 0;
}

const char* LobbyClient::ChatRoomName() {
    return chatRoom_ ? chatRoom_->Name() : "";
}

// The chat status screens come with the online screens.
void LobbyClient::RunQenChatStatusScript(uint32_t) {}

::QenRoom* LobbyClient::ChatRoom() {
    return chatRoom_;
}

::QenRoom* LobbyClient::GameRoom() {
    return gameRoom_;
}

} // namespace lobby
