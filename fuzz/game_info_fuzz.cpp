// Every reader of the pre-game records over one setup: the first byte picks
// the reader, the rest is the record as it came off the wire.
#include <cstdint>
#include <string>

#include "game/app/GameSetup.h"

namespace {

// Messages to the host go nowhere: the readers are what is fuzzed.
class QuietLinks : public SetupLinks {
public:
    void SendToHost(const GameSetup&, int32_t, const uint8_t*, uint32_t, bool) override {}
};

QuietLinks gLinks;
GameSetup* gSetup = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetSetupLinks(&gLinks);
    gSetup = new GameSetup;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const uint8_t* record = data + 1;
    const auto n = static_cast<uint32_t>(size - 1);
    GameSetup& setup = *gSetup;
    setup.host = pick & 0x80 ? 1 : 0;
    switch (pick & 0x0F) {
    case 0:
        setup.modListComplete = pick & 0x40 ? 1 : 0;
        setup.LoadFromGameInfo(record, n, 1, 2, 0, true);
        break;
    case 1:
        setup.JoinFromFullGameInfo(record, n, 1, 2);
        break;
    case 2:
        setup.ApplyGameInfoUpdate(record, n, pick & 0x40 ? 1 : 0);
        break;
    case 3:
        setup.careerGame = pick & 0x40 ? 1 : 0;
        setup.modRequestId = n >= 4 ? record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24 : 0;
        setup.ReadModList(record, n);
        break;
    case 4:
        setup.SetServerPingReply(record, n);
        break;
    case 5: {
        PlayerInfo player;
        player.SetMissionNames(record, n);
        break;
    }
    case 6:
        setup.ParseScenarioNameLists(std::string(reinterpret_cast<const char*>(record), n).c_str());
        setup.NextEntryPoint(pick >> 4 & 1);
        break;
    default:
        setup.LoadFromFullGameInfo(record, n);
        break;
    }
    if (setup.GetPlayerListSize() > 64) setup.Reset();
    return 0;
}
