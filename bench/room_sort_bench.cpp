// The lobby's two list orders beside std::stable_sort of the same records by
// the same key: the rooms screen's sort by member count over 2,000 rooms
// (name order first, then the count), and a room's member list of 256
// members built from one member-list reply (names converted, each inserted
// in name order).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/SortedIndex.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/RoomParent.h"
#include "online/core/StringConvert.h"
#include "online/services/RoutingGroupOps.h"

namespace {

constexpr int kRooms = 2000;
constexpr int kMembers = 256;

// A small generator with a fixed rule, so equal seeds give equal data in each run and for both
// rivals. The result lies between 0 and 32,767; the seed's overflow simply wraps.
uint32_t Next(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7FFF;
}

// Makes 3 to 12 letters in mixed case, and moves the caller's seed on so that the next name
// differs.
std::string Name(uint32_t& seed) {
    std::string name;
    const uint32_t length = 3 + Next(seed) % 10;
    for (uint32_t i = 0; i < length; ++i)
        name.push_back(static_cast<char>((Next(seed) % 2 ? 'a' : 'A') + Next(seed) % 26));
    return name;
}

struct RoomRecord {
    std::string name;
    uint32_t members;
};

// With 2,000 rooms and only 40 possible counts, many rooms tie, so the name order within a count
// matters.
std::vector<RoomRecord> Rooms() {
    uint32_t seed = 7;
    std::vector<RoomRecord> rooms;
    for (int i = 0; i < kRooms; ++i)
        rooms.push_back({Name(seed), Next(seed) % 40});
    return rooms;
}

void RoomsByClients_Ours(benchmark::State& state) {
    const std::vector<RoomRecord> records = Rooms();
    for (auto _ : state) {
        // Building the list is not timed. It is rebuilt for each iteration because the sort would
        // otherwise start from sorted data.
        state.PauseTiming();
        lobby::RoomList list;
        for (const RoomRecord& r : records) {
            auto* entry = new lobby::RoomEntry;
            entry->name = Str(r.name.c_str());
            entry->memberCount = r.members;
            list.Append(entry);
        }
        state.ResumeTiming();
        int32_t row = -1;
        list.SortByColumn("clients", kRooms / 2, &row);
        benchmark::DoNotOptimize(row);
        state.PauseTiming();
        list.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(RoomsByClients_Ours)->Name("rooms_by_clients_2000/ours");

void RoomsByClients_StableSort(benchmark::State& state) {
    const std::vector<RoomRecord> records = Rooms();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<lobby::RoomEntry*> list;
        for (const RoomRecord& r : records) {
            auto* entry = new lobby::RoomEntry;
            entry->name = Str(r.name.c_str());
            entry->memberCount = r.members;
            list.push_back(entry);
        }
        state.ResumeTiming();
        // Name order comes first, and the stable sort by count then keeps it among equals. Rooms
        // b/5, a/5, c/2 become a/5, b/5, c/2 and finally c/2, a/5, b/5.
        std::stable_sort(list.begin(), list.end(), [](const lobby::RoomEntry* a, const lobby::RoomEntry* b) {
            return CompareNoCase(a->name.Text(), b->name.Text()) < 0;
        });
        std::stable_sort(list.begin(), list.end(), [](const lobby::RoomEntry* a, const lobby::RoomEntry* b) {
            return a->memberCount < b->memberCount;
        });
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        // The vector holds plain pointers, so the entries are deleted by hand, outside the timed
        // part.
        for (auto* entry : list)
            delete entry;
        state.ResumeTiming();
    }
}
BENCHMARK(RoomsByClients_StableSort)->Name("rooms_by_clients_2000/std_stable_sort");

// The rooms' parent, with nothing behind it.
class Parent : public lobby::RoomParent {
public:
    // Only the game room is started, since the member list is all this parent is used for.
    Parent() : game(*this) { game.Start(); }
    // The benchmark reads its result from the room itself, so events passed to the parent can be
    // ignored.
    void OnRoomEvent(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t, uint32_t) override {}
    QenAPI::SmartPtr<QenAPI::AuthContext> RoomAuthContext() override { return nullptr; }
    lobby::RoomList& Rooms() override { return rooms; }
    ::QenRoom* ChatRoom() override { return nullptr; }
    ::QenRoom* GameRoom() override { return &game; }
    lobby::QenChatRoom* TheChatRoom() override { return nullptr; }
    lobby::QenGameRoom* TheGameRoom() override { return &game; }
    void QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>&) override {}
    void EndReachabilityTest() override {}
    bool FirstGameServer(QenAPI::IPAddr&) override { return false; }
    QenAPI::SmartPtr<QenAPI::ServerContext> DirectoryServers() override { return nullptr; }
    const char* VersionKeyName(int32_t) override { return ""; }
    const RegisteredObject* PromptOwner() override { return nullptr; }
    void PollQenRooms() override {}
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}

    lobby::RoomList rooms;
    lobby::QenGameRoom game;
};

// Builds a finished reply in memory, so no server is involved and the network adds nothing to the
// time.
QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> Reply() {
    uint32_t seed = 11;
    QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> op(new QenAPI::RoutingGetMembersOfGroupOp);
    // Ids run from 1 to 256 while the names are random, so walking the members by id does not
    // yield name order.
    for (uint16_t id = 1; id <= kMembers; ++id) {
        QenAPI::SmartPtr<QenAPI::RoutingMemberInfo> member(new QenAPI::RoutingMemberInfo);
        member->ClientId = id;
        member->Client = new QenAPI::RoutingClientInfo;
        member->Client->ClientId = id;
        member->Client->ClientName = QenAPI::StringToWString(Name(seed));
        op->Members[id] = member;
    }
    op->SetMode(QenAPI::AsyncOp::ModeBlock);
    // Marks the operation as successful without running it, so it can be posted like an answered
    // request.
    op->ForceFinish(QenAPI::WS_Success);
    return op;
}

void MemberList_Ours(benchmark::State& state) {
    Parent parent;
    const QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> op = Reply();
    for (auto _ : state) {
        // Posting and pumping happen on the same thread, so the reply is handled before the count
        // is read. The same reply is posted in each iteration.
        LobbyPayload().Post(*parent.game.Queue(), kLobbyMemberList, QenAPI::SmartPtr<QenAPI::AsyncOp>(op));
        parent.game.Pump();
        benchmark::DoNotOptimize(parent.game.ClientCount());
    }
}
BENCHMARK(MemberList_Ours)->Name("member_list_256/ours");

void MemberList_StableSort(benchmark::State& state) {
    const QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> op = Reply();
    std::vector<std::unique_ptr<lobby::RoomClient>> list;
    for (auto _ : state) {
        // Freeing the previous clients falls within the timed part; the vector keeps its capacity.
        list.clear();
        for (const auto& [id, member] : op->Members) {
            auto client = std::make_unique<lobby::RoomClient>();
            client->clientId = id;
            const std::string name = QenAPI::WStringToString(member->Client->ClientName);
            // string::copy writes no terminator, so the comparison below relies on the array
            // starting out zeroed. The limit leaves the last byte free; generated names have at
            // most 12 letters.
            name.copy(client->name, sizeof client->name - 1);
            list.push_back(std::move(client));
        }
        // strcmp compares byte values, so capitals come before small letters: "Zed" sorts ahead of
        // "abe", unlike the rooms' comparison without case.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a->name, b->name) < 0;
        });
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(MemberList_StableSort)->Name("member_list_256/std_stable_sort");

} // namespace

BENCHMARK_MAIN();
