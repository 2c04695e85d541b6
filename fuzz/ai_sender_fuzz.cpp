// Client writes to the AI status entity as the server takes them (any field
// index, any bytes, any client) and any team numbers to its getters and
// setters. Nothing may crash, and a side's chosen mode may only ever hold 0
// or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/core/AISender.h"
#include "game/entity/EntityRecord.h"
#include "platform/platform.h"

namespace {

template <class T> T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    AISender* sender = nullptr;
    {
        CurrentRecordScope scope(record);
        sender = new AISender;
    }
    const EntityHandle none;
    while (size > 0) {
        const uint8_t op = Take<uint8_t>(data, size);
        const int32_t team = Take<int8_t>(data, size);
        switch (op % 8) {
        case 0: { // a client's variable block entry
            const int32_t client = Take<uint8_t>(data, size) % 16;
            const uint16_t index = Take<uint16_t>(data, size);
            NetVar* var = index < record->variables.Count() ? record->variables.At(index) : nullptr;
            if (!var || var->Mode() != kModeClientToServer || !sender->AcceptsClientWrites(client)) break;
            const uint32_t used = var->Unpack(data, static_cast<uint32_t>(size));
            data += used;
            size -= used;
            sender->CheckClientWrite(client, *var);
            break;
        }
        case 1: sender->SetTeamValid(Take<uint8_t>(data, size), static_cast<int8_t>(team)); break;
        case 2: {
            const GVector p{Take<float>(data, size), Take<float>(data, size), Take<float>(data, size)};
            sender->SetTeamCommand(p, Take<int32_t>(data, size), none, static_cast<int8_t>(team),
                                   Take<uint8_t>(data, size));
            break;
        }
        case 3: sender->GoDynamic(team); break;
        case 4: sender->ClearTeamStatus(static_cast<int8_t>(team)); break;
        case 5: sender->SetDynamicMode(Take<uint8_t>(data, size) & 1, team); break;
        case 6: sender->SetLastLocation(none, none, {1, 2, 3}, static_cast<int8_t>(team)); break;
        default:
            (void)sender->GetCommand(team), (void)sender->GetCharacter(team), (void)sender->IsTeamValid(team);
            (void)sender->GetLastPoint(team), (void)sender->GetLastCell(team), (void)sender->GetLastDoor(team);
            (void)sender->GetRoleCommandPoint(team), (void)sender->GetLeaderTarget(team, team & 7);
            (void)sender->HasLastCell(static_cast<int8_t>(team));
            break;
        }
        // The server never sets a mode above 1 itself; a client's never stands.
        if (op % 8 == 0 && (sender->mDynamicMode1.value > 1 || sender->mDynamicMode2.value > 1)) std::abort();
    }
    delete sender;
    record->entity = nullptr;
    record->Release();
    return 0;
}
