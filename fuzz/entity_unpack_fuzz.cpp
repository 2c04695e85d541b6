// Received entity state from arbitrary bytes: one entity's variable block, and
// a run of entity entries (u16 slot, u16 serial, u16 class id, then a block)
// applied to a client record as its update messages are. A fault must drop
// the link, never end the process or read past the data.
#include <cstddef>
#include <cstdint>

#include "game/entity/EntityHandle.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarBBox.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarTimer.h"
#include "game/entity/NetVarTransform.h"
#include "game/entity/NetVarVectors.h"
#include "game/entity/ReceiveLink.h"
#include "game/entity/WireBytes.h"
#include "platform/platform.h"

namespace {

// One variable of every kind that can stand in a variable list.
class EveryKind : public GameEntity {
public:
    NetVarU8 u8{2, 0};
    NetVarS8 s8{2, 0};
    NetVarU16 u16{2, 1};
    NetVarInt i32{2, 0};
    NetVarFloat f32{2, 0};
    NetVarFloat16 f16{2, 0};
    NetVarVector vector{2, 0};
    NetVarVector16 vector16{2, 0};
    NetVarVectorInt vectorInt{2, 0};
    NetVarBBox box{2, 0};
    NetVarString text{2, 1};
    EntityHandle handle{2, 0};
    NetVarTransform transform{1, 0};
    NetVarTimer timer{1, 0};
    EntityMessage message{1, 0};
    NetVarSound sound{2, 0};
};

class FuzzLink : public ReceiveLink {
public:
    bool IsRemote() const override { return true; }
    void Drop(const char*) override { dropped = true; }
    bool dropped = false;
};

EntityRecord* gRecord = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    gRecord = new EntityRecord;
    gRecord->side = EntityRecord::kClientSide;
    CurrentRecordScope scope(gRecord);
    new EveryKind;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const auto length = static_cast<uint32_t>(size);
    FuzzLink link;
    const UnpackResult whole = gRecord->variables.Unpack(data, length, &link);
    if (whole.bytesRead > length) __builtin_trap();

    FuzzLink entries;
    uint32_t position = 0;
    while (!entries.dropped && length - position >= 6) {
        const uint16_t classId = GetU16(data + position + 4);
        position += 6;
        const uint32_t code = classId == 0 ? kMsgClientIgnored : kMsgVariableBlock;
        const int32_t read = gRecord->ClientHandleMessage(code, data + position, length - position, &entries);
        if (read < 0 || static_cast<uint32_t>(read) > length - position) __builtin_trap();
        if (code == kMsgClientIgnored) continue;
        if (read == 0) break;
        position += static_cast<uint32_t>(read);
    }
    return 0;
}
