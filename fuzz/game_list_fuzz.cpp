// The game browser's entry points with input from outside: a host's advert,
// a full record, a mod list answer, a ping answer, and the list's definition
// text. The first byte chooses the entry point, the second the sender.
#include "FuzzSession.h"
#include "net/lobby/GameListScreen.h"

namespace {

// What a listed game sends its host goes nowhere.
class SinkLinks : public SetupLinks {
public:
    void SendToHost(const GameSetup&, int32_t, const uint8_t*, uint32_t, bool) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    fuzz_session::Services services;
    services.setup.lan = data[1] & 0x80 ? 0 : 1;
    SinkLinks links;
    SetSessionServices(&services);
    SetSetupLinks(&links);
    const uint8_t* p = data + 2;
    const auto n = static_cast<uint32_t>(size - 2);
    const uint32_t from = fuzz_session::Peer(data[1]);
    {
        const std::string definition = data[0] % 5 == 4 ? std::string(reinterpret_cast<const char*>(p), n)
                                                        : "a b c:1 2 3:4 5 6:2:2:status,20,x;name,80;ping,40";
        LanGameListScreen list(definition.c_str(), nullptr);
        // One listed game whose host is the sender, so that the answers find it.
        GameSetup host;
        host.gameName.Assign("listed");
        host.mapName.Assign("demo");
        uint8_t advert[kShortGameInfoSize];
        host.BuildGameInfo(advert);
        list.OnShortGameInfo(advert, sizeof advert, from, 0, 1);
        switch (data[0] % 5) {
        case 0:
            list.OnShortGameInfo(p, n, from, data[1] & 1 ? 0xFFFFFFFFu : 0, data[1] & 2);
            break;
        case 1:
            list.OnNetMessage(1, 0, 0, 15, p, n, from, 0);
            break;
        case 2:
            list.OnModInfoResponse(p, n, from);
            list.OnModInfoResponse(p, n, from);
            break;
        case 3:
            if (n >= 4)
                list.OnServerPingResponse(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24, from);
            list.OnPingResult(static_cast<int8_t>(data[1]), static_cast<int32_t>(n),
                              std::string(reinterpret_cast<const char*>(p), n).c_str());
            break;
        default:
            break;
        }
        list.SortBy("status");
        list.SortBy("ping");
        list.ScrollBy(3);
        list.Update();
        for (int32_t i = 0; i < list.GameCount(); ++i)
            for (int32_t c = 0; c < list.ColumnCount(); ++c)
                (void)list.CellText(list.ColumnAt(c), list.GameAt(i));
        const plat::Point point{5, 30};
        list.OnLButtonDown(&point);
        list.RemoveSelected();
    }
    SetSetupLinks(nullptr);
    SetSessionServices(nullptr);
    return 0;
}
