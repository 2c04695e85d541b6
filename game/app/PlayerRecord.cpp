// The 67-byte player record and the mission names of a join request.
#include <string>
#include <vector>

#include "game/app/GameSetup.h"
#include "game/app/RecordBytes.h"

using namespace recordbytes;

namespace {

constexpr uint32_t kJoinCountAt = 76;
constexpr uint32_t kJoinNamesAt = 80;

} // namespace

void PlayerInfo::WriteRecord(uint8_t* out) const {
    std::memset(out, 0, kPlayerRecordSize);
    PutText(out, 32, name.Text());
    out[32] = static_cast<uint8_t>(slot);
    out[33] = static_cast<uint8_t>(race);
    out[34] = static_cast<uint8_t>(clientId);
    Put16(out + 35, static_cast<uint32_t>(status));
    Put32(out + 37, routingId);
    out[41] = firewall;
    out[42] = ready;
    for (int32_t i = 0; i < kLoadoutWords; ++i)
        Put16(out + 43 + 2 * i, loadout[i]);
    out[65] = computer;
    out[66] = firstSide;
}

void PlayerInfo::SetFromRecord(const uint8_t* record) {
    name.Assign(std::string(GetText(record, 32)).c_str());
    // Bytes that stand for -1 (no slot, a computer player's client id) come back as -1.
    slot = static_cast<int8_t>(record[32]);
    race = record[33];
    clientId = static_cast<int8_t>(record[34]);
    status = Get16(record + 35);
    routingId = Get32(record + 37);
    firewall = record[41];
    ready = record[42];
    for (int32_t i = 0; i < kLoadoutWords; ++i)
        loadout[i] = Get16(record + 43 + 2 * i);
    computer = record[65];
    firstSide = record[66];
    local = 0;
    kept = 0;
    left = 0;
    missionCounters[0] = missionCounters[1] = 0;
    if (setup) setup->SetPlayerSlot(*this, slot);
    SetMissionNames(nullptr, 0);
}

bool PlayerInfo::SetMissionNames(const uint8_t* payload, uint32_t size) {
    if (!payload || size < kJoinNamesAt) return false;
    const uint32_t count = Get32(payload + kJoinCountAt);
    if (count > (size - kJoinNamesAt) / kMissionNameSize) return false;
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        names.emplace_back(GetText(payload + kJoinNamesAt + i * kMissionNameSize, kMissionNameSize));
    std::vector<const char*> pointers;
    for (const std::string& n : names)
        pointers.push_back(n.c_str());
    SetMissionNames(pointers.data(), static_cast<int32_t>(count));
    return true;
}
