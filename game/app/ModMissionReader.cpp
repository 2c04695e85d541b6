// The description files of mods and drop-in missions: modinfo.dat and missioninfo.dat.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/DataLine.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/scene/SceneFileHeader.h"
#include "game/app/ModManager.h"
#include "game/data/DataFileReader.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/StringDataTable.h"

namespace {

enum class KeyKind { Integer, Text };

// One row ties a key of the Mission_Info section to a field of DropInMission by a pointer to
// member, so ReadMissionKeys needs no branch per key. Which pointer may be used depends on kind:
// text for Text, number for Integer, the other being null.
struct MissionKey {
    const char* key;
    uint32_t bit;
    KeyKind kind;
    int32_t low, high; // the range of an integer
    Str DropInMission::*text;
    int32_t DropInMission::*number;
};

constexpr int32_t kAny = INT32_MAX;

// A new key needs a row here with the pointer that fits its kind, a bit of its own and, for an
// integer, both limits. The limits are inclusive: Dot_X accepts 0 and 800, while 801 fails the
// mission.
const MissionKey kMissionKeys[] = {
    {"Version", kMissionVersion, KeyKind::Integer, -kAny, kAny, nullptr, &DropInMission::version},
    {"MapName", kMissionMapName, KeyKind::Text, 0, 0, &DropInMission::mapName, nullptr},
    {"Dot_X", kMissionDotX, KeyKind::Integer, 0, 800, nullptr, &DropInMission::dotX},
    {"Dot_Y", kMissionDotY, KeyKind::Integer, 0, 600, nullptr, &DropInMission::dotY},
    {"ShortDesc", kMissionShortDesc, KeyKind::Text, 0, 0, &DropInMission::shortDesc, nullptr},
    {"ShortDesc_Type", kMissionShortDescType, KeyKind::Text, 0, 0, &DropInMission::shortDescBorder, nullptr},
    {"ShortDesc_Top", kMissionShortDescTop, KeyKind::Integer, 0, 600, nullptr, &DropInMission::shortDescTop},
    {"ShortDesc_Bottom", kMissionShortDescBottom, KeyKind::Integer, 0, 600, nullptr, &DropInMission::shortDescBottom},
    {"ShortDesc_Left", kMissionShortDescLeft, KeyKind::Integer, 0, 800, nullptr, &DropInMission::shortDescLeft},
    {"ShortDesc_Right", kMissionShortDescRight, KeyKind::Integer, 0, 800, nullptr, &DropInMission::shortDescRight},
    {"Estab_Bmp", kMissionEstabBmp, KeyKind::Text, 0, 0, &DropInMission::estabPicture, nullptr},
    {"FullDesc", kMissionFullDesc, KeyKind::Text, 0, 0, &DropInMission::fullDesc, nullptr},
    {"ShortDesc_PicTop", kMissionPicTop, KeyKind::Integer, 0, 600, nullptr, &DropInMission::picTop},
    {"ShortDesc_PicLeft", kMissionPicLeft, KeyKind::Integer, 0, 800, nullptr, &DropInMission::picLeft},
    {"LoadingText", kMissionLoadingText, KeyKind::Text, 0, 0, &DropInMission::loadingText, nullptr},
    {"ShortName", kMissionShortName, KeyKind::Text, 0, 0, &DropInMission::shortName, nullptr},
    {"InfoURL", kMissionInfoUrl, KeyKind::Text, 0, 0, &DropInMission::infoUrl, nullptr},
    {"Author", kMissionAuthor, KeyKind::Text, 0, 0, &DropInMission::author, nullptr},
    {"DownloadURL", kMissionDownloadUrl, KeyKind::Text, 0, 0, &DropInMission::downloadUrl, nullptr},
};

const MissionKey* FindMissionKey(const char* key) {
    for (const MissionKey& k : kMissionKeys)
        if (StrEqualNoCase(k.key, key)) return &k;
    return nullptr;
}

// The decimal number at the start of the text, as atoi reads it; false when
// it lies outside low..high (a number beyond 32 bits is outside any range).
bool ReadNumber(const char* text, int32_t low, int32_t high, int32_t& out) {
    // strtoll sets errno on failure but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    // Text without a leading number, or a null one, reads as 0 and passes where 0 is in range;
    // "12abc" reads as 12.
    const long long value = std::strtoll(text ? text : "", nullptr, 10);
    // The comparison comes before the narrowing, so 4294967297 is refused instead of turning into
    // 1. On failure out keeps its old value.
    if (errno == ERANGE || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool IsBlockEnd(const char* line) {
    return line[0] == '}';
}

// "Unable to read section '%s' in missioninfo.dat for mission %s".
std::string SectionError(const char* section, const DropInMission& mission) {
    return std::string("Unable to read section '") + section + "' in missioninfo.dat for mission " +
           mission.name.Text();
}

} // namespace

// Nothing is reported: a missing section or a bad entry leaves the fields read so far in place.
// Unknown keys are passed over, unlike in ReadMissionKeys, and a repeated key takes its last
// value.
void ModManager::ReadModInfoFile(ModRecord& mod, GMemStream& stream) {
    DataFileReader reader(stream, kStringLineSize);
    if (!reader.SeekSection("ModInfo")) return;
    while (reader.NextLine()) {
        if (IsBlockEnd(reader.Line())) return;
        if (reader.Line()[0] == '{') continue;
        StringEntry entry;
        const char* reason = nullptr;
        // A bad entry ends the file, as it does in an optional data file.
        if (!entry.Parse(stream, reader.Line(), reason, reader.Counter())) return;
        if (StrEqualNoCase(entry.key.Text(), "Author"))
            mod.author = entry.text;
        else if (StrEqualNoCase(entry.key.Text(), "InfoURL"))
            mod.infoUrl = entry.text;
        else if (StrEqualNoCase(entry.key.Text(), "DownloadURL"))
            mod.downloadUrl = entry.text;
    }
}

// Starts after the section's "{" and consumes its "}". False with a filled error is a bad entry;
// false with an empty error means the data ran out, so error has to come in empty. Fields stored
// before a failure stay changed.
bool ModManager::ReadMissionKeys(DropInMission& mission, GMemStream& stream, int* lineCounter, std::string& error) {
    std::unique_ptr<char[]> line(new char[kStringLineSize]);
    while (ReadDataLine(stream, line.get(), kStringLineSize, lineCounter)) {
        if (IsBlockEnd(line.get())) return true;
        StringEntry entry;
        const char* reason = nullptr;
        if (!entry.Parse(stream, line.get(), reason, lineCounter)) {
            error = SectionError("Mission_Info", mission);
            return false;
        }
        const MissionKey* key = FindMissionKey(entry.key.Text());
        if (!key) {
            error = std::string("Unknown Mission_info value '") + entry.key.Text() + "' in mission file " +
                    mission.name.Text();
            return false;
        }
        if (key->kind == KeyKind::Text) {
            mission.*(key->text) = entry.text;
        } else if (!ReadNumber(entry.text.Text(), key->low, key->high, mission.*(key->number))) {
            error = std::string("Unable to read Mission_info value '") + entry.key.Text() + "' in mission file " +
                    mission.name.Text();
            return false;
        }
        // Reached only after the value was stored, so a set bit vouches for its field;
        // ReadMissionFile tests these bits at the end.
        mission.presentKeys |= key->bit;
    }
    return false; // the caller reports the cut file
}

// Reads sections until the outer "}": keys and entry points go to mission, map rows to out. After
// a false result both may be partly filled, so the caller should not use them as complete.
bool ModManager::ReadMissionFile(DropInMission& mission, GMemStream& stream, MissionFile& out, std::string& error) {
    int counter = 0;
    std::unique_ptr<char[]> line(new char[kStringLineSize]);
    auto next = [&]() { return ReadDataLine(stream, line.get(), kStringLineSize, &counter); };
    auto cut = [&]() {
        error = std::string("Error reading missioninfo.dat for mission ") + mission.name.Text() + " (line " +
                std::to_string(counter) + ")";
        return false;
    };
    // The whole file lies between "{" and "}".
    if (!next() || line[0] != '{') return cut();
    for (;;) {
        if (!next()) return cut();
        if (IsBlockEnd(line.get())) break;
        // Copied, because the next read overwrites the buffer that holds the name.
        const std::string section = line.get();
        if (!next()) return cut();
        if (line[0] != '{') {
            error = SectionError(section.c_str(), mission);
            return false;
        }
        const char* name = section.c_str();
        bool closed = false;
        if (StrEqualNoCase(name, "Mission_Info")) {
            // An empty error means the data ended inside the section, and cut() supplies the
            // message. On success the "}" is already consumed, hence the continue past the check
            // of closed.
            if (!ReadMissionKeys(mission, stream, &counter, error)) return error.empty() ? cut() : false;
            continue;
        }
        if (StrEqualNoCase(name, "EntryPoints")) {
            while (next()) {
                if ((closed = IsBlockEnd(line.get()))) break;
                mission.entryPoints.emplace_back(line.get());
            }
        } else if (StrEqualNoCase(name, "MapLoadData")) {
            while (next()) {
                if ((closed = IsBlockEnd(line.get()))) break;
                auto row = std::make_unique<MapLoadEntry>();
                const char* reason = nullptr;
                if (!row->Parse(line.get(), reason)) {
                    error = SectionError(name, mission);
                    return false;
                }
                out.mapLoadRows.push_back(std::move(row));
            }
        } else if (StrEqualNoCase(name, "Maps")) {
            while (next()) {
                if ((closed = IsBlockEnd(line.get()))) break;
                auto row = std::make_unique<MapData>();
                const char* reason = nullptr;
                if (!row->Parse(line.get(), reason)) {
                    error = SectionError(name, mission);
                    return false;
                }
                // shortName is whatever has been read by now, so Mission_Info has to come before
                // Maps for the row to get this file's ShortName.
                row->description = mission.shortName;
                out.mapRow = std::move(row);
            }
        } else {
            error = SectionError(name, mission);
            return false;
        }
        // The loops above also stop when the data runs out; closed is set only by a "}", so a
        // section broken off is refused.
        if (!closed) return cut();
    }
    // Comparing with the whole mask demands every required key: if the mask were 7 and the bits
    // present 5, then 5 & 7 is 5, not 7, and the mission is refused.
    if ((mission.presentKeys & kMissionRequiredKeys) != kMissionRequiredKeys) {
        error = std::string("Some required mission information is missing in mission file ") + mission.name.Text();
        return false;
    }
    return true;
}

// Needs mission.mapName, so it belongs after ReadMissionFile. Only the scene's header is read, not
// the scene itself.
bool ModManager::CheckMissionScene(const DropInMission& mission, FileManager& source, std::string& error) {
    const std::string sceneName = std::string(mission.mapName.Text()) + ".scn";
    uint32_t offset = 0, size = 0;
    std::unique_ptr<GStream> scene(source.OpenRegion(sceneName.c_str(), &offset, &size, 1));
    if (!scene) {
        error = "Couldn't find mission scene " + sceneName + " in " + mission.name.Text();
        return false;
    }
    uint8_t header[SceneFileHeader::kSize] = {};
    // The region can be shorter than a header; without the size test the read could run on into
    // what follows it in the same stream.
    const bool whole = size >= SceneFileHeader::kSize && scene->Seek(offset) &&
                       scene->Read(header, SceneFileHeader::kSize) == SceneFileHeader::kSize;
    const auto u32 = [&](size_t at) {
        // Put together low byte first, so the host's byte order does not matter: 01 02 00 00 gives
        // 0x0201. The casts precede the shifts because a byte of 0x80 or more, shifted by 24, does
        // not fit a signed int.
        return static_cast<uint32_t>(header[at]) | static_cast<uint32_t>(header[at + 1]) << 8 |
               static_cast<uint32_t>(header[at + 2]) << 16 | static_cast<uint32_t>(header[at + 3]) << 24;
    };
    if (!whole || u32(0) != SceneFileHeader::kMagic || u32(4) != SceneFileHeader::kVersion) {
        error = std::string("Invalid magic / version number for mission ") + mission.name.Text();
        return false;
    }
    return true;
}
