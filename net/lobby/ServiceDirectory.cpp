// The service directory query: where the authentication, profile, chat and
// game servers are, and the product's current settings, in one message.
#include <set>
#include <string>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/RoomParent.h"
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

// Builds one query in three groups. The flags and data types set last hold for the paths added
// after them, so each group must set both before its AddPath calls; moving a path across a setter
// changes what is asked for it.
void RoomParent::QueryServiceDirectory(const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    QenAPI::SmartPtr<QenAPI::GetMultiDirOp> op(new QenAPI::GetMultiDirOp(DirectoryServers()));
    op->SetGetFlags(kServersFlags);
    op->SetDataTypes({});
    op->AddPath(u"/MorixServers/Auth");
    op->AddPath(u"/MorixServers/DBProxy");
    // A set, so a version key equal to another, or to one of the two fixed types, is asked for
    // once. Null and empty key names are left out.
    std::set<std::string> types{"_G", "_D"};
    for (int32_t i = 0; i < 4; ++i)
        if (const char* key = VersionKeyName(i); key && *key) types.insert(key);
    op->SetGetFlags(kProductFlags);
    op->SetDataTypes(std::move(types));
    op->AddPath(u"/Vesk3/Vesk3");
    op->SetGetFlags(kGameServersFlags);
    op->SetDataTypes({});
    op->AddPath(u"/Vesk3/Game");
    // Attached before RunAsync, so the answer cannot arrive ahead of its completion.
    if (queue) op->SetCompletion(MakeLobbyCompletion(PostDirectoryRead, queue));
    op->RunAsync(kTimeoutMs);
    plat::Sleep(kSleepMs);
}

} // namespace lobby
