// The player's control message as the server receives it: the input is cut
// into 31-byte records, each applied to a character that then runs ten
// updates. The character's position must stay finite and within what the
// records could move it, and nothing may crash or hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzCharacter.h"
#include "platform/platform.h"

namespace {

const char kData[] = "StateTable\n{\n"
                     " standing stand Play(stand)\n standing move PlayMove(VSK_Move)\n standing aim Play(stand)\n"
                     " standing crouch StandToCrouch(stand) crouching\n crouching stand CrouchToStand(stand) standing\n"
                     " standing llean LLean\n standing rlean RLean\n standing nolean NoLean\n}\n"
                     "InventoryItems\n{\n None 0 0 0 0 use 0 0 0 0 0 0 0\n}\n"
                     "Animation\n{\n"
                     " stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " VSK_Move_F_Slow 0 lower walk 20 (0,0,0,0,0,0,0,0,40) 0 0 0 0 0\n"
                     " VSK_Move_F_Fast 0 lower run 20 (0,0,0,0,0,0,0,0,90) 0 0 0 0 0\n"
                     " VSK_Move_B_Slow 0 lower walk 20 (0,0,0,0,0,0,0,0,32) 0 0 0 0 0\n"
                     "}\nTransition\n{\n default default 0.2\n}\n";

constexpr size_t kRecord = 31;
// One record moves the character at most this far (the fastest row with the "faster" bit for a second and a
// fall), and all of them together the slack once more.
constexpr float kMostPerRecord = 1.5f * 90 + 384 + 1;
constexpr float kSlack = 48;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EntityRecord* record = nullptr;
    Char* c = MakeFuzzCharacter(kData, "player", record);
    if (!c) return 0;
    c->mIsClientControlled.value = 1;
    c->mControllingID.value = 2;
    size_t records = 0;
    for (size_t at = 0; at + kRecord <= size; at += kRecord) {
        c->ApplyClientUpdate(data + at);
        // The request byte a client writes, as the take-over rule sees it.
        (void)c->AcceptsClientRequest(2, data[at + 26]);
        for (int i = 0; i < 10; ++i)
            c->Update(0.04f);
        ++records;
        const GVector& p = c->mPos.value;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
        const float reach = kSlack + kMostPerRecord * static_cast<float>(records) + 10 * 0.04f * 90 * 3 * records;
        if (std::fabs(p.x) > reach || std::fabs(p.z) > reach || std::fabs(p.y) > reach) std::abort();
    }
    record->Release();
    return 0;
}
