// The mission set-up screen on the host and on a joined machine: session messages from outside (updates,
// readiness, chat, the start), the screen's own codes and the page buttons' command texts, in any order.
#include "FuzzSession.h"
#include "net/lobby/OpsPrompt.h"

namespace {

constexpr uint32_t kCodes[] = {kOpsOkay,          kOpsLeave,          kOpsToggleReady, kOpsSlotChanged,
                               kOpsFirstSideChanged, kOpsSecondSideChanged, kOpsOptionChanged, kOpsPlayerChanged,
                               kOpsChatLine};

// Each record: a length byte, then that many bytes; its first byte says what it is.
void Feed(OpsPrompt& ops, const uint8_t* data, size_t size) {
    while (size >= 2) {
        const size_t length = std::min<size_t>(data[0], size - 1);
        const uint8_t* record = data + 1;
        data += 1 + length;
        size -= 1 + length;
        if (length < 1) continue;
        const uint8_t kind = record[0];
        const uint8_t* rest = record + 1;
        const size_t restSize = length - 1;
        switch (kind % 4) {
        case 0:
            fuzz_session::Feed(ops, rest, restSize);
            break;
        case 1: {
            const std::string text(reinterpret_cast<const char*>(rest), restSize);
            ops.HandleMessage(kCodes[kind / 4 % (sizeof kCodes / sizeof kCodes[0])],
                              reinterpret_cast<uintptr_t>(text.c_str()), text.size() + 1);
            break;
        }
        case 2:
            ops.RunControlCommand(std::string(reinterpret_cast<const char*>(rest), restSize).c_str());
            break;
        default:
            ops.SelectPlayer(static_cast<int8_t>(kind) >> 2);
            ops.SelectTacticalAid(restSize ? static_cast<int8_t>(rest[0]) : 0);
            ops.Update();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    fuzz_session::Services services;
    {
        std::unique_ptr<OpsPrompt> ops = fuzz_session::Start<OpsPrompt>(services, data[0] & 1);
        Feed(*ops, data + 1, size - 1);
    }
    ReleasePendingSessionParams();
    SetSessionServices(nullptr);
    return 0;
}
