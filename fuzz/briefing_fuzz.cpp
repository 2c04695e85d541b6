// The mission text a server sends, from arbitrary bytes, through the client's
// receiving checks into the briefing: objective records (message 51) fill the
// career's objectives, and mission-status messages (18, and 24 with the
// results) reach the HUD's mission status element, which opens the
// objectives or the result form over the application started as the program
// starts it. The forms are updated and drawn with their mark-up. Each record
// of the input is {u8 kind, u16 length, then the payload}. Nothing may crash,
// overrun or hang.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/app/Career.h"
#include "game/app/PromptStack.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "game/data/MissionObjective.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetPeer.h"
#include "platform/headless.h"
#include "ui/hud/HudRoot.h"

namespace {

GameApp* gApp = nullptr;

Career* TheCareer() { return gApp ? gApp->career : nullptr; }

class Player : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 1; }
};

// The client's end of the link as far as the mission text goes.
class Peer : public NetPeer {
protected:
    void OnObjectiveRecord(std::unique_ptr<MissionObjective> objective) override {
        if (Career* career = TheCareer(); career && objective) career->AddObjectiveRecord(*objective);
    }
    void OnMissionStatus(const uint8_t* header, const uint8_t* summaries, uint32_t count, int flag) override {
        TheHudService().ShowBriefing(header, summaries, count, flag);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384 || !gApp) return 0;
    Player player;
    {
        HudRoot root(player);
        root.Show();
        Peer peer;
        uint32_t sequence = 1;
        size_t at = 0;
        while (at + 3 <= size) {
            const uint8_t kind = data[at];
            const uint32_t length = data[at + 1] | static_cast<uint32_t>(data[at + 2]) << 8;
            at += 3;
            const uint32_t available = static_cast<uint32_t>(size - at) < length ? static_cast<uint32_t>(size - at)
                                                                                  : length;
            const uint32_t type = kind % 3 == 0 ? kMsgObjectiveRecord
                                  : kind % 3 == 1 ? kMsgMissionStatus
                                                  : kMsgMissionResultsStatus;
            // From this process: the link's sender binding is not what is tested here.
            peer.OnNetMessage(sequence++, 0, 0, type, data + at, available, 0, 0);
            at += available;
            if (type != kMsgObjectiveRecord) {
                root.Update();
                plat::headless::AdvanceTime(40);
                FrameTick(gApp);
                DrainMessages();
            }
            if (kind & 0x80) gApp->PopAllPrompts();
        }
    }
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    if (Career* career = TheCareer()) career->DeleteObjectives();
    return 0;
}
