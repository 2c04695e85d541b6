// The service directory query: where the authentication, profile, chat and
// game servers are, and the product's current settings, in one message.
#include <set>
#include <string>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyClient.h"
#include "online/core/ServerContext.h"
#include "online/services/GetDirOp.h"
#include "platform/clock.h"

namespace lobby {

namespace {
constexpr uint32_t kServersFlags = 0x4000002;
constexpr uint32_t kProductFlags = 0x6000623;
constexpr uint32_t kGameServersFlags = 0x6000022;
constexpr uint32_t kTimeoutMs = 10000;
constexpr uint32_t kSleepMs = 250;
} // namespace

void LobbyClient::QueryServiceDirectory(const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    QenAPI::SmartPtr<QenAPI::GetMultiDirOp> op(new QenAPI::GetMultiDirOp(DirectoryServers()));
    op->SetGetFlags(kServersFlags);
    op->SetDataTypes({});
    op->AddPath(kAuthPath);
    op->AddPath(kProfilePath);
    std::set<std::string> types{kGroupsType, kFixedRoomsType};
    for (int key = kValidVersionsKey; key < kVersionKeyCount; ++key)
        if (const char* name = VersionKeyName(static_cast<VersionKey>(key)); *name) types.insert(name);
    op->SetGetFlags(kProductFlags);
    op->SetDataTypes(std::move(types));
    op->AddPath(kChatPath);
    op->SetGetFlags(kGameServersFlags);
    op->SetDataTypes({});
    op->AddPath(kGamePath);
    if (queue) op->SetCompletion(MakeLobbyCompletion(PostDirectoryRead, queue));
    op->RunAsync(kTimeoutMs);
    plat::Sleep(kSleepMs);
}

} // namespace lobby
