// The career save file: a header, the leadership totals, the five loadouts,
// the finished missions' records and the 66 officers, little-endian, texts in
// 100-byte fields. Saves go through a scratch file renamed over the old one;
// loads read the file into memory and check every count against what is left.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "engine/GFileStream.h"
#include "engine/SortedIndex.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/CareerSaveBytes.h"
#include "game/app/CareerWorld.h"
#include "game/app/GameSetup.h"
#include "game/data/MODataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "platform/files.h"
#include "platform/process.h"

using careersave::ByteReader;
using careersave::ByteWriter;

namespace {

// Byte offsets in this header: save name 0, header size 100, version 104, ready flag 108, next
// mission 109, element 209, leader 210, four roles 211, entry port 215, record count 216, campaign
// flag 218, campaign name 219, node number 320, scenario name 322. The readers use these numbers
// directly, so BuildSave must keep the order and widths.
constexpr uint32_t kHeaderSize = 424;
constexpr uint32_t kOldHeaderSize = 220;
constexpr uint32_t kVersion = 262;
constexpr uint32_t kOldVersion = 261;
// Fourteen 4-byte values: the weapon, three counts and two loads of five.
constexpr size_t kLoadoutSize = 56;
// The fixed start of a mission record: a 100-byte name, three 4-byte values, the result with 3
// zero bytes, and nine 4-byte counters, 100 + 12 + 4 + 36.
constexpr size_t kBlockASize = 152;
constexpr size_t kBlockBSize = 44;
// A 100-byte name, a 4-byte id, eight single bytes and six 2-byte counts, 100 + 4 + 8 + 12.
constexpr size_t kCharacterSize = 124;
// The header holds the number of mission records in one byte.
constexpr size_t kMostRecords = 255;
// Far beyond any career; a bigger file is not read.
constexpr int64_t kMostSaveBytes = 64 << 20;
constexpr const char* kCareersFolder = "careers";
// Saves are written to "$$$temp<process id>_<n>.sav" first.
constexpr const char* kScratchPrefix = "$$$temp";

// Test hook: a write of more than this many bytes in all fails; -1 for none.
int64_t gWriteLimit = -1;

// A plain file name: no separator, drive colon or ".." part.
bool IsPlainName(const char* name) {
    // With separators refused, the name is a single path part, so comparing all of it with ".." is
    // enough; "a..b" passes.
    if (!name || !*name) return false;
    if (std::strpbrk(name, "\\/:")) return false;
    return std::strcmp(name, "..") != 0;
}

// Save refuses such names because the cleanup could delete a career stored under one, and
// ListSaves leaves them out.
bool IsScratchName(const char* name) {
    return CompareNoCaseN(name, kScratchPrefix, std::strlen(kScratchPrefix)) == 0;
}

// Scratch files left by a program that ended while saving; those of programs
// still running (saving now) stay.
void DeleteLeftoverScratchFiles() {
    const size_t prefix = std::strlen(kScratchPrefix);
    for (const plat::DirEntry& entry : plat::ListDirectory(kCareersFolder)) {
        if (entry.isDirectory || !IsScratchName(entry.name.c_str())) continue;
        char* end = nullptr;
        // For "$$$temp1234_5.sav" the owner is 1234 and end stops at the underscore. A name
        // without digits or without the underscore after them is left alone.
        const long long owner = std::strtoll(entry.name.c_str() + prefix, &end, 10);
        if (end == entry.name.c_str() + prefix || *end != '_' || plat::IsProcessRunning(owner)) continue;
        plat::DeleteFile(std::string(kCareersFolder) + "\\" + entry.name);
    }
}

// Puts the name into the path unchanged, so callers check it with IsPlainName first.
std::string SavePath(const char* name) {
    return std::string(kCareersFolder) + "\\" + name + ".sav";
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    const int64_t size = plat::FileSize(path);
    // A negative size counts as a failure, and the upper limit is tested before any memory is
    // taken for the file.
    if (size < 0 || size > kMostSaveBytes) return false;
    GFileStream file;
    if (!file.Open(path.c_str(), GStream::kRead)) return false;
    out.resize(static_cast<size_t>(size));
    const uint32_t read = out.empty() ? 0 : file.Read(out.data(), static_cast<uint32_t>(out.size()));
    file.Close();
    // After a short read only the bytes that arrived are kept and the result is still true; the
    // header and count checks then work with the real length. An empty file also gives true, with
    // no bytes.
    out.resize(read);
    return true;
}

// The header checked: a known version and a whole header of its size. The
// campaign part of an old header reads as zero.
bool ReadHeader(const std::vector<uint8_t>& file, uint8_t (&header)[kHeaderSize]) {
    // 108 bytes reach just past the version, which fills bytes 104 to 107.
    if (file.size() < 108) return false;
    const uint32_t version = careersave::Get32(file.data() + 104);
    const uint32_t expected = version == kVersion ? kHeaderSize : version == kOldVersion ? kOldHeaderSize : 0;
    if (expected == 0 || file.size() < expected) return false;
    // The size stored in the file must agree with its version: 262 goes with 424 and 261 with 220.
    if (careersave::Get32(file.data() + 100) != expected) return false;
    std::memset(header, 0, sizeof header);
    std::memcpy(header, file.data(), expected);
    // An old header is 220 bytes long, so its last two bytes were copied as well. Clearing from
    // 218 makes the campaign flag 0, and LoadBytes then takes the save for one without a campaign.
    if (version == kOldVersion) std::memset(header + 218, 0, kHeaderSize - 218);
    return true;
}

// A text field as the game writes it: its last byte 0, nothing after its end.
bool IsSoundText(const uint8_t* field) {
    // The search stops at the field's 100 bytes, so a text with no end is noticed without reading
    // into the next field.
    const size_t length = strnlen(reinterpret_cast<const char*>(field), careersave::kTextSize);
    if (length >= careersave::kTextSize) return false;
    return std::all_of(field + length, field + careersave::kTextSize, [](uint8_t byte) { return byte == 0; });
}

// An officer record the game could have written; a file whose officers are
// not is no career save (random bytes would load as garbage officers).
bool IsSoundOfficer(const uint8_t* p) {
    // These are the limits OfficerRecord::Read clamps to, but here a value beyond them refuses the
    // file. The attribute and medal bytes may hold anything and are not tested.
    return IsSoundText(p) && IsSoundText(p + 100) && IsSoundText(p + 200) && p[300] < kOfficerRaces &&
           p[304] <= kMaxOfficerYears && p[306] <= 100 && p[307] <= 100 && p[312] <= 4;
}

void WriteTotals(ByteWriter& out, const LeadershipTotals& totals) {
    for (int32_t i = 0; i < LeadershipTotals::kSavedCount; ++i)
        out.Put32(static_cast<uint32_t>(totals.value[i]));
}

// p must hold four bytes for each saved total; both callers pass a block of kBlockBSize bytes.
void ReadTotals(const uint8_t* p, LeadershipTotals& totals) {
    for (int32_t i = 0; i < LeadershipTotals::kSavedCount; ++i)
        totals.value[i] = static_cast<int32_t>(careersave::Get32(p + 4 * i));
}

} // namespace

// The limit stays in force for later saves until it is set again; -1 lifts it.
void SetCareerSaveWriteLimit(int64_t bytes) {
    gWriteLimit = bytes;
}

void OfficerRecord::Write(uint8_t (&out)[kOfficerRecordSize]) const {
    // Bytes that no field covers are written as 0 instead of whatever the caller's buffer held.
    std::memset(out, 0, sizeof out);
    careersave::PutText(out, firstName.Text());
    careersave::PutText(out + 100, lastName.Text());
    careersave::PutText(out + 200, nickName.Text());
    out[300] = static_cast<uint8_t>(race);
    std::memcpy(out + 301, attributes, 3);
    out[304] = years;
    out[305] = attribute4;
    out[306] = leadership;
    out[307] = health;
    std::memcpy(out + 308, medals, 4);
    out[312] = personality;
}

// Uses the same offsets as Write, so a field moved in one must move in the other, and in
// IsSoundOfficer too.
void OfficerRecord::Read(const uint8_t (&in)[kOfficerRecordSize]) {
    firstName.Assign(careersave::GetText(in).c_str());
    lastName.Assign(careersave::GetText(in + 100).c_str());
    nickName.Assign(careersave::GetText(in + 200).c_str());
    // Values a menu would index by stay in their ranges.
    race = std::min<uint32_t>(in[300], kOfficerRaces - 1);
    std::memcpy(attributes, in + 301, 3);
    years = std::min<uint8_t>(in[304], kMaxOfficerYears);
    attribute4 = in[305];
    leadership = std::min<uint8_t>(in[306], 100);
    health = std::min<uint8_t>(in[307], 100);
    std::memcpy(medals, in + 308, 4);
    personality = std::min<uint8_t>(in[312], 4);
}

void LoadoutRecord::Write(uint8_t (&out)[kLoadoutRecordSize]) const {
    ByteWriter writer;
    writer.Put32(primaryWeapon);
    writer.Put32(flashbangs);
    writer.Put32(gasGrenades);
    writer.Put32(c2Charges);
    for (const uint32_t count : firstLoad)
        writer.Put32(count);
    for (const uint32_t count : secondLoad)
        writer.Put32(count);
    // Copies exactly the record size out of the writer, so the values put above must add up to at
    // least that many bytes; a new field changes the size and the offsets in Read.
    std::memcpy(out, writer.bytes.data(), sizeof out);
}

void LoadoutRecord::Read(const uint8_t (&in)[kLoadoutRecordSize]) {
    primaryWeapon = careersave::Get32(in);
    // An unknown weapon becomes weapon 0, while the grenade, charge and load counts are taken as
    // they are.
    if (primaryWeapon >= static_cast<uint32_t>(kPrimaryWeapons)) primaryWeapon = 0;
    flashbangs = careersave::Get32(in + 4);
    gasGrenades = careersave::Get32(in + 8);
    c2Charges = careersave::Get32(in + 12);
    // The first load starts at byte 16 and the second 20 bytes later, at 36: for i = 2 the values
    // come from 24 and 44.
    for (int32_t i = 0; i < 5; ++i) {
        firstLoad[i] = careersave::Get32(in + 16 + 4 * i);
        secondLoad[i] = careersave::Get32(in + 36 + 4 * i);
    }
}

// Writes the fixed block, the totals, the events, the characters and then the objectives, in the
// order ReadMissionRecord takes them. The event and character counts stand in the fixed block, the
// objective count directly before its entries.
void WriteMissionRecord(const MissionRecord& record, ByteWriter& out) {
    out.PutText(record.name.Text());
    out.Put32(static_cast<uint32_t>(record.events.size()));
    out.Put32(static_cast<uint32_t>(record.characters.size()));
    uint32_t elapsedBits;
    // The four bytes of elapsed are stored as they are, not converted to a whole number, so
    // loading gives back the same value.
    std::memcpy(&elapsedBits, &record.elapsed, 4);
    out.Put32(elapsedBits);
    out.Put8(static_cast<uint8_t>(record.result));
    // Fills up the result byte so that the counters start at 116, where the reader expects them:
    // 100 + 12 + 1 + 3.
    out.PutZeros(3);
    // The order must match the counters array in ReadMissionRecord; the file holds nothing that
    // tells one counter from another.
    for (const int32_t counter : {record.officersDowned, record.officersEvacuated, record.hostagesEvacuated,
                                  record.hostagesKilled, record.civiliansEvacuated, record.civiliansKilled,
                                  record.suspectsEvacuated, record.suspectsKilled, record.bombsDefused}) {
        out.Put32(static_cast<uint32_t>(counter));
    }
    WriteTotals(out, record.totalsA);
    for (const uint32_t word : record.events)
        out.Put32(word);
    for (const auto& entry : record.characters) {
        out.PutText(entry->name.Text());
        out.Put32(entry->charId);
        out.Put8(static_cast<uint8_t>(entry->type));
        for (const uint8_t flag : {entry->secured, entry->shot, entry->downed, entry->killedAsThreat,
                                   entry->killedAsNonThreat, entry->evacuated, entry->health}) {
            out.Put8(flag);
        }
        for (const uint16_t count :
             {entry->firedAt, entry->shotsAtSuspects, entry->evidence, entry->flashbangs, entry->gas, entry->c2}) {
            out.Put16(count);
        }
    }
    const MODataTable* table = record.objectives.get();
    // A record without an objective table is written with a count of 0, which loads as an empty
    // table.
    const int32_t count = table ? table->Count() : 0;
    out.Put32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t packed[kPackedObjectiveSize];
        const MissionObjective* objective = table->GetEntry(i);
        // A missing entry is written as a default objective, because the count already in the file
        // promises one packed block for each index.
        PackedObjective(objective ? *objective : MissionObjective()).Write(packed);
        out.PutBytes(packed, sizeof packed);
    }
}

// Gives false as soon as the data runs out or a count cannot fit, and leaves in the record what
// was read up to there. A false result also means the reader may no longer stand at the start of
// the next record.
bool ReadMissionRecord(ByteReader& in, MissionRecord& record) {
    const uint8_t* a = in.Take(kBlockASize);
    if (!a) return false;
    record.name.Assign(careersave::GetText(a).c_str());
    const uint32_t eventCount = careersave::Get32(a + 100);
    const uint32_t characterCount = careersave::Get32(a + 104);
    const uint32_t elapsedBits = careersave::Get32(a + 108);
    std::memcpy(&record.elapsed, &elapsedBits, 4);
    // Not stored in the file: each record read back counts as scored.
    record.scored = true;
    record.result = a[112] <= 2 ? a[112] : 0;
    int32_t* counters[9] = {&record.officersDowned,    &record.officersEvacuated,  &record.hostagesEvacuated,
                            &record.hostagesKilled,    &record.civiliansEvacuated, &record.civiliansKilled,
                            &record.suspectsEvacuated, &record.suspectsKilled,     &record.bombsDefused};
    for (int32_t i = 0; i < 9; ++i)
        *counters[i] = static_cast<int32_t>(careersave::Get32(a + 116 + 4 * i));
    // Made before the later checks can return, so a record cut after its fixed block still has a
    // table, if an empty one.
    record.objectives = std::make_shared<MODataTable>();

    const uint8_t* b = in.Take(kBlockBSize);
    if (!b) return false;
    ReadTotals(b, record.totalsA);

    // Dividing what is left avoids the overflow that eventCount * 4 could have: with 10 bytes left
    // at most 2 events pass. The check also keeps a bad count from reserving huge memory, and
    // ensures that each Take below finds its bytes.
    if (eventCount > in.Left() / 4) return false;
    record.events.reserve(eventCount);
    for (uint32_t i = 0; i < eventCount; ++i)
        record.events.push_back(careersave::Get32(in.Take(4)));

    // The same test for the characters, so p in the loop needs no null check.
    if (characterCount > in.Left() / kCharacterSize) return false;
    for (uint32_t i = 0; i < characterCount; ++i) {
        const uint8_t* p = in.Take(kCharacterSize);
        auto entry = std::make_unique<MissionCharacter>();
        entry->name.Assign(careersave::GetText(p).c_str());
        entry->charId = careersave::Get32(p + 100);
        entry->type = p[104];
        entry->secured = p[105];
        entry->shot = p[106];
        entry->downed = p[107];
        entry->killedAsThreat = p[108];
        entry->killedAsNonThreat = p[109];
        entry->evacuated = p[110];
        entry->health = p[111];
        uint16_t* counts[6] = {
            &entry->firedAt, &entry->shotsAtSuspects, &entry->evidence, &entry->flashbangs, &entry->gas, &entry->c2};
        for (int32_t c = 0; c < 6; ++c)
            *counts[c] = careersave::Get16(p + 112 + 2 * c);
        record.characters.push_back(std::move(entry));
    }

    const uint8_t* countBytes = in.Take(4);
    if (!countBytes) return false;
    const uint32_t objectiveCount = careersave::Get32(countBytes);
    if (objectiveCount > in.Left() / kPackedObjectiveSize) return false;
    for (uint32_t i = 0; i < objectiveCount; ++i) {
        uint8_t packed[kPackedObjectiveSize];
        std::memcpy(packed, in.Take(kPackedObjectiveSize), sizeof packed);
        // Objectives are stored packed, so each goes through the wire form and is unpacked before
        // the table gets it.
        PackedObjective wire;
        wire.Read(packed);
        MissionObjective objective;
        wire.Unpack(objective);
        record.objectives->Add(objective);
    }
    return true;
}

// Builds the whole save in memory. When the current mission has result 1, it is saved as if
// already filed: its totals are added, its record follows the history and the next mission moves
// on, while totals_ and history_ stay unchanged. It fails only when there are too many records.
bool Career::BuildSave(const char* name, std::vector<uint8_t>& out) const {
    // Works on a copy, so saving twice does not add the mission twice: 40 in totals_ and 5 in the
    // mission save as 45, and totals_ keeps 40.
    LeadershipTotals totals = totals_;
    const bool postMission = current_ && current_->result == 1;
    if (postMission) {
        for (int32_t i = 0; i < LeadershipTotals::kSavedCount; ++i)
            totals.value[i] += current_->totalsA.value[i];
    }
    const size_t records = history_.size() + (postMission ? 1 : 0);
    // The current mission counts too: 255 filed records and a finished mission make 256, which the
    // count byte cannot hold.
    if (records > kMostRecords) return false;

    ByteWriter writer;
    writer.PutText(name);
    writer.Put32(kHeaderSize);
    writer.Put32(kVersion);
    const CampaignRecord* campaign = campaigns_ && campaigns_->IsCustomCareer() ? campaigns_->Current() : nullptr;
    Str nextMission(currentMission_.Text());
    if (postMission) {
        if (campaign) {
            nextMission.Assign(campaigns_->CurrentMapName());
        } else {
            // A negative index, meaning no next mission was found, selects map 0; if there is no
            // such map the name is saved empty.
            const int32_t next = NextMissionIndex();
            const MapData* map = GetMapDataByIndex(next < 0 ? 0 : next);
            nextMission.Assign(map ? map->name.Text() : "");
        }
    }
    writer.Put8(postMission ? 1 : missionReady_);
    writer.PutText(nextMission.Text());
    writer.Put8(static_cast<uint8_t>(element_));
    writer.Put8(static_cast<uint8_t>(leader_));
    for (const uint32_t role : roles_)
        writer.Put8(static_cast<uint8_t>(role));
    writer.Put8(postMission ? 0 : static_cast<uint8_t>(entryPorts_[0]));
    writer.Put8(static_cast<uint8_t>(records));
    writer.Put8(0);
    if (campaign) {
        writer.Put8(1);
        writer.PutText(campaign->name.Text());
        writer.Put8(0);
        writer.Put16(campaign->CurrentNodeNumber());
        writer.PutText(campaign->CurrentScenarioName());
        writer.PutZeros(2);
    } else {
        // Writes 206 zeros, as many bytes as the campaign branch: 1 + 100 + 1 + 2 + 100 + 2. The
        // header is therefore 424 bytes long either way, and the zero flag at 218 says there is no
        // campaign.
        writer.PutZeros(kHeaderSize - 218);
    }

    WriteTotals(writer, totals);
    for (const LoadoutRecord& loadout : loadouts_) {
        uint8_t bytes[kLoadoutRecordSize];
        loadout.Write(bytes);
        writer.PutBytes(bytes, sizeof bytes);
    }
    for (const auto& record : history_)
        WriteMissionRecord(*record, writer);
    if (postMission) {
        // The current record borrows the career's objectives until it is filed.
        if (!current_->objectives) current_->objectives = objectives_;
        WriteMissionRecord(*current_, writer);
    }
    // Officer 0 is not saved; LoadBytes starts at 1 as well.
    for (int32_t number = 1; number < kCareerOfficers; ++number) {
        uint8_t bytes[kOfficerRecordSize];
        officers_[number].Write(bytes);
        writer.PutBytes(bytes, sizeof bytes);
    }
    out = std::move(writer.bytes);
    return true;
}

// Returns 1 when the save is in place and 0 otherwise. It works only inside a career, and a null
// name means the autosave name from the string table.
int Career::Save(const char* name) {
    if (!inCareer_) return 0;
    Str chosen(name ? name : LookupString("AutoSaveFilename"));
    if (!IsPlainName(chosen.Text()) || IsScratchName(chosen.Text())) return 0;
    std::vector<uint8_t> bytes;
    // The bytes are complete before the disk is touched, so a career that cannot be saved leaves
    // the folder as it was.
    if (!BuildSave(chosen.Text(), bytes)) return 0;

    if (!plat::DirectoryExists(kCareersFolder)) plat::CreateDirectory(kCareersFolder);
    DeleteLeftoverScratchFiles();
    const std::string scratch = plat::UniqueFileName(kCareersFolder, kScratchPrefix, ".sav");
    GFileStream file;
    bool saved = file.Open(scratch.c_str(), GStream::kWrite);
    if (saved) {
        uint32_t size = static_cast<uint32_t>(bytes.size());
        // With a limit of 100 a 500-byte save writes 100 bytes; the comparison below then fails
        // and the save takes the same path as on a full disk.
        if (gWriteLimit >= 0 && size > static_cast<uint64_t>(gWriteLimit)) size = static_cast<uint32_t>(gWriteLimit);
        saved = file.Write(bytes.data(), size) == bytes.size();
        // The old save is replaced only by one the disk holds whole.
        saved = file.Flush() && saved;
        // Close stands before the && so that it also runs after a failed write, and the file is
        // closed before it is renamed or deleted.
        saved = file.Close() && saved;
        // Renaming is the last step and needs all the earlier ones to have worked; otherwise only
        // the scratch file is removed.
        saved = saved && plat::RenameFile(scratch, SavePath(chosen.Text()));
        if (!saved) plat::DeleteFile(scratch);
    }
    if (!saved) DebugPrint("Could not save the career %s; the old save is kept", chosen.Text());
    return saved ? 1 : 0;
}

// LoadBytes can fail after it has replaced part of the career, so a failed load ends in a new
// career, even when the file was not found.
int Career::Load(const char* name) {
    if (LoadFile(name)) return 1;
    StartNewCareer();
    return 0;
}

bool Career::LoadFile(const char* name) {
    if (!IsPlainName(name)) return false;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(SavePath(name), file)) return false;
    return LoadBytes(file.data(), file.size());
}

// A bad header or squad number returns before anything changes. A later failure leaves the career
// partly loaded, so a caller other than Load has to deal with that itself.
bool Career::LoadBytes(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    uint8_t header[kHeaderSize];
    if (!ReadHeader(file, header)) return false;
    // Either 424 or 220, as ReadHeader has checked; the body starts there.
    const uint32_t headerSize = careersave::Get32(header + 100);
    // Squad numbers outside the squad would index past the officers.
    const uint8_t element = header[209], leader = header[210];
    if (element < 1 || element > 6 || leader < 1 || leader >= kCareerOfficers) return false;
    for (int32_t i = 0; i < 4; ++i) {
        if (header[211 + i] < 1 || header[211 + i] >= kCareerOfficers) return false;
    }

    // Called only after the header has passed, and before the fields below, which are laid over
    // the new career.
    StartNewCareer();
    missionReady_ = header[108] != 0;
    element_ = element;
    leader_ = leader;
    for (int32_t i = 0; i < 4; ++i)
        roles_[i] = header[211 + i];
    entryPorts_[0] = header[215];
    const std::string mission = careersave::GetText(header + 109);
    // One text from the header sets the current mission, the next mission and the map index.
    // FindDropInMission is given currentMission_, so it must come after this line.
    currentMission_.Assign(mission.c_str());
    nextMission_.Assign(mission.c_str());
    missionIndex_ = MapIndexOf(mission.c_str());
    dropInMission_ = World().FindDropInMission(currentMission_.Text());

    ByteReader in(file.data() + headerSize, file.size() - headerSize);
    // Missing totals or loadouts are passed over here, but a file that ends this early still fails
    // in the officer loop, which needs each record whole.
    if (const uint8_t* p = in.Take(kBlockBSize)) ReadTotals(p, totals_);
    for (LoadoutRecord& loadout : loadouts_) {
        const uint8_t* p = in.Take(kLoadoutSize);
        if (!p) break;
        uint8_t bytes[kLoadoutRecordSize];
        std::memcpy(bytes, p, sizeof bytes);
        loadout.Read(bytes);
    }
    const uint32_t records = header[216];
    for (uint32_t i = 0; i < records; ++i) {
        auto record = std::make_unique<MissionRecord>();
        ReadMissionRecord(in, *record); // a cut record is kept with what was read
        history_.push_back(std::move(record));
    }
    for (int32_t number = 1; number < kCareerOfficers; ++number) {
        const uint8_t* p = in.Take(kOfficerRecordSize);
        // This is also the check on all that came before: if a mission record was cut or misread,
        // the reader stands at the wrong place and the bytes here are unlikely to look like
        // officers.
        if (!p || !IsSoundOfficer(p)) return false;
        uint8_t bytes[kOfficerRecordSize];
        std::memcpy(bytes, p, sizeof bytes);
        officers_[number].Read(bytes);
    }

    if (setup_) setup_->careerGame = 1;
    // Zero for a career without a campaign and for each old header. Such a save returns here with
    // the network flags cleared; any other value goes on to restore a network campaign.
    if (header[218] == 0) {
        if (setup_) setup_->multiplayer = setup_->lan = 0;
        if (campaigns_) campaigns_->SetCustomCareer(false);
        return true;
    }
    if (setup_) setup_->host = setup_->multiplayer = 1;
    if (!campaigns_) return false;
    campaigns_->SetCustomCareer(true);
    campaigns_->Load(careersave::GetText(header + 219).c_str());
    // Asked for only after Load has been given the saved campaign's name. If there is no current
    // campaign, the whole load fails, although the officers have already been read.
    CampaignRecord* campaign = campaigns_->Current();
    if (!campaign) return false;
    campaign->GotoNode(careersave::Get16(header + 320), campaigns_->Links());
    return true;
}

// Gives the next mission's name, or an empty text if the name or file is no good. The text is held
// in one static, so the next call replaces it and callers must copy what they want to keep.
const char* Career::ReadSaveSummary(const char* name) {
    static Str summary;
    summary.Assign("");
    if (!IsPlainName(name)) return summary.Text();
    std::vector<uint8_t> file;
    uint8_t header[kHeaderSize];
    if (ReadWholeFile(SavePath(name), file) && ReadHeader(file, header))
        summary.Assign(careersave::GetText(header + 109).c_str());
    return summary.Text();
}

const char* Career::ReadSaveSummaryBytes(const uint8_t* data, size_t size) {
    // A static of its own, so a call here does not disturb the text returned by ReadSaveSummary.
    static Str summary;
    summary.Assign("");
    const std::vector<uint8_t> file(data, data + size);
    uint8_t header[kHeaderSize];
    if (ReadHeader(file, header)) summary.Assign(careersave::GetText(header + 109).c_str());
    return summary.Text();
}

// The save lists of the save and restore screens.
std::vector<SavedCareer> Career::ListSaves(bool multiplayerOnly) {
    std::vector<SavedCareer> saves;
    for (const plat::DirEntry& entry : plat::ListDirectory(kCareersFolder)) {
        const std::string& file = entry.name;
        // Needs more than four characters, which keeps size() - 4 from wrapping round and leaves
        // out a file called just ".sav".
        if (entry.isDirectory || file.size() <= 4 || !StrEqualNoCase(file.c_str() + file.size() - 4, ".sav")) continue;
        const std::string name = file.substr(0, file.size() - 4);
        if (!IsPlainName(name.c_str()) || IsScratchName(name.c_str())) continue;
        std::vector<uint8_t> bytes;
        uint8_t header[kHeaderSize];
        if (!ReadWholeFile(std::string(kCareersFolder) + "\\" + file, bytes)) {
            DebugPrint("Skipped the career save %s: it cannot be read", file.c_str());
            continue;
        }
        if (!ReadHeader(bytes, header)) {
            DebugPrint("Skipped the career save %s: it is not a career save", file.c_str());
            continue;
        }
        SavedCareer save;
        save.name.Assign(name.c_str());
        // The display text is the name stored inside the file, while name comes from the file name
        // and is the one to load by; they differ once a file has been renamed.
        save.display.Assign(careersave::GetText(header).c_str());
        save.nextMission.Assign(careersave::GetText(header + 109).c_str());
        // The campaign flag also marks a save as multiplayer, in line with LoadBytes, which turns
        // multiplayer on for it.
        save.multiplayer = header[218] != 0;
        if (multiplayerOnly && !save.multiplayer) continue;
        saves.push_back(std::move(save));
    }
    // Names are sorted without regard to case, and names that compare equal keep the order of the
    // directory listing.
    std::stable_sort(saves.begin(), saves.end(), [](const SavedCareer& a, const SavedCareer& b) {
        return CompareNoCase(a.name.Text(), b.name.Text()) < 0;
    });
    return saves;
}

void Career::ListSavedCareers(std::vector<SavedCareer>& out, int32_t multiplayerOnly) {
    out = ListSaves(multiplayerOnly != 0);
}

const char* Career::GetLastHistoryName() const {
    // An empty history gives an empty text, not null, and back() may not be called on an empty
    // vector.
    return history_.empty() ? "" : history_.back()->name.Text();
}
