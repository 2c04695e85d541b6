/*
 * Turns session data into message payloads and reads texts back out of them. The builders start
 * from a zeroed buffer of the fixed size, fill fields at set offsets and append any variable part
 * behind it, so bytes they do not write go out as zero. Offsets here must match those the
 * receiving handlers use, such as OnClientJoined. Nothing is sent from here and no state is kept;
 * the only thing changed outside the returned buffers is the GameSetup that ReadScenarioTexts
 * fills.
 */
#include "net/lobby/SessionMessages.h"

#include <algorithm>
#include <cstring>

#include "game/app/GameSetup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"

// The search for the NUL stops at size, so an unterminated field is taken whole: with size 4, "ab"
// and a NUL gives two characters, "abcd" gives four.
std::string FieldText(const uint8_t* p, uint32_t size) {
    if (!p) return "";
    const void* end = std::memchr(p, 0, size);
    return std::string(reinterpret_cast<const char*>(p),
                       end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : size);
}

// The last byte is always left zero, so a 40-character name in a 30-byte field keeps 29
// characters. Clearing comes before the null check, which makes a null text an empty field instead
// of leftover bytes.
void PutField(uint8_t* p, uint32_t size, const char* text) {
    std::memset(p, 0, size);
    if (!text || size == 0) return;
    std::memcpy(p, text, std::min<size_t>(std::strlen(text), size - 1));
}

namespace {

// The data must not lie inside out itself, because the insert may move the buffer it is reading
// from.
void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t word[4];
    PutU32(word, value);
    Append(out, word, 4);
}

// The NUL is sent as well; it is what separates one text from the next for the reader.
void AppendText(std::vector<uint8_t>& out, const char* text) {
    Append(out, text, std::strlen(text) + 1);
}

// An empty full record: the version, nothing else.
void EmptyRecord(uint8_t* out) {
    std::memset(out, 0, kFullGameInfoSize);
    PutU16(out, kFullGameInfoVersion);
}

// The size must cover the four leading bytes, the full record and the two-byte mask behind it. The
// mask is written after the fill, so it says everything changed whatever the fill left there.
std::vector<uint8_t> RecordMessage(const GameSetup& setup, uint32_t size) {
    std::vector<uint8_t> out(size, 0);
    setup.FillGameInfoUpdate(kChangeEverything, out.data());
    PutU16(out.data() + 4 + kFullGameInfoSize, kChangeEverything);
    return out;
}

} // namespace

std::vector<uint8_t> BuildJoinRequest(const char* name, const char* password, uint32_t routingId, uint8_t firewall,
                                      uint8_t race, uint32_t address, const std::vector<std::string>& missions) {
    // The buffer gets its final size at once, so the mission names are placed by offset: the third
    // starts at 80 + 2 * kMissionNameSize. Bytes 72 to 75 stay zero.
    std::vector<uint8_t> out(kJoinReqSize + kMissionNameSize * missions.size(), 0);
    PutField(out.data(), kJoinNameField, name);
    PutField(out.data() + 30, kPasswordField, password);
    PutU32(out.data() + 62, routingId);
    out[66] = firewall;
    out[67] = race;
    PutU32(out.data() + 68, address);
    PutU32(out.data() + 76, static_cast<uint32_t>(missions.size()));
    for (size_t i = 0; i < missions.size(); ++i)
        PutField(out.data() + kJoinReqSize + i * kMissionNameSize, kMissionNameSize, missions[i].c_str());
    return out;
}

std::vector<uint8_t> BuildJoinRefusal(uint32_t result) {
    std::vector<uint8_t> out(kJoinReplySize, 0);
    PutU32(out.data(), 0xFFFFFFFFu);
    PutU32(out.data() + 4, result);
    EmptyRecord(out.data() + 8);
    return out;
}

// The result word at offset 4 is left at zero, which is kJoinAccepted. Mod records start at 1070,
// so with two mods the scenario texts start at 1070 + 2 * 36 = 1142.
std::vector<uint8_t> BuildJoinAdmission(int32_t clientId, const GameSetup& setup,
                                        const std::vector<RequiredMod>& mods) {
    std::vector<uint8_t> out(kJoinReplySize, 0);
    PutU32(out.data(), static_cast<uint32_t>(clientId));
    setup.BuildFullGameInfo(out.data() + 8);
    for (const RequiredMod& mod : mods) {
        uint8_t record[kModRecordSize];
        PutField(record, kMissionNameSize, mod.name);
        PutU32(record + kMissionNameSize, mod.checksum);
        Append(out, record, sizeof record);
    }
    // The data pointer is fetched again here because the appends above may have moved the buffer.
    PutU32(out.data() + 1066, static_cast<uint32_t>(mods.size()));
    if (setup.scenarioIndex >= 0) {
        // Name first, then lists: ReadScenarioTexts relies on this order.
        AppendText(out, setup.scenarioName.Text());
        AppendText(out, setup.packedEntryPointLists.Text());
    }
    return out;
}

std::vector<uint8_t> BuildClientJoined(const GameSetup& setup, const char* name, int32_t clientId, int32_t slot,
                                       uint8_t race, uint8_t firewall) {
    std::vector<uint8_t> out = RecordMessage(setup, kClientJoinedSize);
    PutField(out.data() + 1064, kPlayerNameField, name);
    PutU32(out.data() + 1096, static_cast<uint32_t>(clientId));
    PutU32(out.data() + 1100, static_cast<uint32_t>(slot));
    out[1104] = race;
    // The flag is a whole word on the wire, filling bytes 1105 to 1108 and ending the message.
    PutU32(out.data() + 1105, firewall ? 1 : 0);
    return out;
}

std::vector<uint8_t> BuildClientLeft(const GameSetup& setup, int32_t clientId) {
    std::vector<uint8_t> out = RecordMessage(setup, kClientLeftSize);
    PutU32(out.data() + 1064, static_cast<uint32_t>(clientId));
    return out;
}

std::vector<std::vector<uint8_t>> BuildModInfoResponse(uint32_t value, const std::vector<RequiredMod>& active,
                                                       const std::vector<std::string>* campaignMissions) {
    const uint32_t total = static_cast<uint32_t>(active.size());
    constexpr uint32_t kFrameRoom = kMaxDatagramFrame - kFrameHeaderSize;
    std::vector<std::vector<uint8_t>> datagrams;
    // Splits the mods into groups of twelve: 30 mods give datagrams of 12, 12 and 6. The second
    // condition makes an empty list still produce one header, so the requester gets an answer.
    for (size_t first = 0; first < active.size() || datagrams.empty(); first += kModsPerDatagram) {
        const size_t count = std::min<size_t>(kModsPerDatagram, active.size() - std::min(first, active.size()));
        std::vector<uint8_t> one(kModInfoHeaderSize, 0);
        PutU32(one.data(), value);
        PutU32(one.data() + 4, total);
        PutU32(one.data() + 8, static_cast<uint32_t>(count));
        PutU32(one.data() + 12, static_cast<uint32_t>(datagrams.size()));
        for (size_t i = first; i < first + count; ++i) {
            uint8_t record[kModRecordSize];
            PutField(record, kMissionNameSize, active[i].name);
            PutU32(record + kMissionNameSize, active[i].checksum);
            Append(one, record, sizeof record);
        }
        datagrams.push_back(std::move(one));
        if (active.empty()) break;
    }
    if (campaignMissions) {
        // The list rides in the last datagram while it fits, else in a header-only one of its own;
        // names that still do not fit stay out and the count says how many follow.
        size_t listSize = 4;
        for (const std::string& name : *campaignMissions)
            listSize += std::min<size_t>(name.size(), kMissionNameSize - 1) + 1;
        const std::vector<uint8_t>& tail = datagrams.back();
        // A datagram with all twelve records never takes the list, even if there were room: it is
        // 20 + 12 * 36 = 452 bytes long.
        const bool full = tail.size() == kModInfoHeaderSize + kModsPerDatagram * kModRecordSize;
        if (full || tail.size() + listSize > kFrameRoom) {
            // The record count at offset 8 stays zero, since this datagram carries no mods.
            std::vector<uint8_t> extra(kModInfoHeaderSize, 0);
            PutU32(extra.data(), value);
            PutU32(extra.data() + 4, total);
            PutU32(extra.data() + 12, static_cast<uint32_t>(datagrams.size()));
            datagrams.push_back(std::move(extra));
        }
        // Taken afresh because the push above may have moved the vector's elements, leaving tail
        // dangling.
        std::vector<uint8_t>& last = datagrams.back();
        // Kept as an offset, not a pointer, since each append may reallocate. The zero written
        // next is replaced once the number of names is known.
        const size_t countAt = last.size();
        AppendU32(last, 0);
        uint32_t written = 0;
        for (const std::string& name : *campaignMissions) {
            const std::string cut = name.substr(0, kMissionNameSize - 1);
            if (last.size() + cut.size() + 1 > kFrameRoom) break;
            AppendText(last, cut.c_str());
            ++written;
        }
        PutU32(last.data() + countAt, written);
    }
    // The number of datagrams is settled only after the mission list has been placed, so it is
    // stamped into each header last.
    for (auto& d : datagrams)
        PutU32(d.data() + 16, static_cast<uint32_t>(datagrams.size()));
    return datagrams;
}

std::vector<uint8_t> BuildFullGameInfoResponse(const GameSetup& setup, const char* downloadUrl) {
    std::vector<uint8_t> out(kFullInfoResponseHead, 0);
    PutField(out.data(), kDownloadUrlField, downloadUrl);
    const int32_t count = setup.GetPlayerListSize();
    PutU32(out.data() + 128, static_cast<uint32_t>(count));
    // Each player takes 34 bytes: byte 0 stays zero, byte 1 is the computer flag and the name
    // starts at 2. Three players make 132 + 3 * 34 = 234 bytes.
    for (int32_t i = 0; i < count; ++i) {
        const PlayerInfo* player = setup.PlayerAt(i);
        uint8_t entry[kFullInfoPlayerSize] = {};
        entry[1] = player->computer;
        PutField(entry + 2, kPlayerNameField, player->name.Text());
        Append(out, entry, sizeof entry);
    }
    return out;
}

void ReadScenarioTexts(GameSetup& setup, const uint8_t* payload, uint32_t size, uint32_t textsAt) {
    if (size <= textsAt) return;
    const std::string name = FieldText(payload + textsAt, size - textsAt);
    setup.scenarioName = Str(name.c_str());
    // Skips the name and its NUL: a four-letter name at 100 puts the lists at 105. If the name ran
    // to the message end without a NUL, this is size + 1, so the check below returns and the lists
    // stay as they were.
    const uint32_t listsAt = textsAt + static_cast<uint32_t>(name.size()) + 1;
    if (size <= listsAt) return;
    const std::string lists = FieldText(payload + listsAt, size - listsAt);
    setup.packedEntryPointLists = Str(lists.c_str());
    setup.ParseScenarioNameLists(lists.c_str());
}
