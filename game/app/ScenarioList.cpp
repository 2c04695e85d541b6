/*
 * Turns scenario text files into Scenario records, keeps them grouped by map name, and writes
 * start entities as key=value texts. Scan loads each file into memory and hands it to
 * LoadScenarioFile, which runs a ScenarioReader over it and files an accepted record under its
 * map. Lookups by index work on the group picked by SelectMap, so a map has to be selected before
 * SelectScenarioByIndex can find anything. The current scenario is either borrowed from a group or
 * owned by the list, and borrowed_ decides whether it gets deleted. The list's scoring values
 * start from the configuration and are replaced when a scenario is selected.
 */
#include "game/app/ScenarioList.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/DataLine.h"
#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "engine/GFileStream.h"
#include "engine/GMemStream.h"
#include "game/app/Career.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/CharDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "platform/files.h"

namespace {

constexpr size_t kLineSize = 3001; // lines are cut at 3000 characters
// 4 << 20 is 4,194,304 bytes; Scan skips a larger file before allocating a buffer for it.
constexpr int64_t kMostScenarioBytes = 4 << 20;
constexpr const char* kScenarioFolder = "Scenarios";

// Compares at most length characters. A text shorter than the prefix fails at its terminator, so
// it is never read past its end. Only the start has to match: whatever follows the prefix in text
// is ignored.
bool StartsWithNoCase(const char* text, const char* prefix, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
        // Both characters are equal here, so a zero means that both strings ended together.
        if (a == 0) return true;
    }
    return true;
}

// Names that differ only in case count as equal, so the stable sort in Scan leaves them in the
// order the directory listing gave.
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Fields split at runs of the separator characters; none is ever empty.
std::vector<std::string> SplitFields(const char* line, const char* separators) {
    // Because runs of separators collapse, an empty column does not hold its place: "a", two tabs
    // and "b" give two fields, and later columns move one to the left.
    std::vector<std::string> fields;
    const char* p = line;
    while (*p) {
        p += std::strspn(p, separators);
        if (!*p) break;
        const size_t n = std::strcspn(p, separators);
        fields.emplace_back(p, n);
        p += n;
    }
    return fields;
}

// Leading blanks and trailing text are tolerated: "12abc" gives 12, and text without a number
// gives 0. The clamp matters where long is wider than 32 bits; there a huge value becomes the
// nearest int32_t limit instead of wrapping.
int32_t Decimal(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// "\n", "\t" and "\/" undone; any other backslash stays.
std::string Unescape(const std::string& text) {
    // A backslash cannot be escaped itself: of two backslashes before an n, the first stays and
    // the second still forms a line break with the n. A backslash at the very end is kept.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 't' || next == '/') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '/';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

enum class Section { MissionInfo, Objectives, OfficerStarts, OpposingStarts, Characters, Scoring };

struct SectionName {
    const char* name;
    size_t length;
    Section section;
};
// Each length must equal the length of its name, since only that many characters of a header line
// are compared.
constexpr SectionName kSections[] = {
    {"Mission_Info", 12, Section::MissionInfo}, {"Objectives", 10, Section::Objectives},
    {"VESK_Start", 10, Section::OfficerStarts}, {"Terr_Start", 10, Section::OpposingStarts},
    {"Characters", 10, Section::Characters},    {"DM_Scoring", 10, Section::Scoring},
};

class ScenarioReader {
public:
    explicit ScenarioReader(Scenario& scenario) : s_(scenario) {}

    // Works as a small state machine over the lines: a header outside braces picks the section,
    // and the lines up to the closing brace go to that section's reader. The first refused line
    // ends the read with false, leaving the Scenario partly filled, so the caller has to discard
    // it.
    bool Read(GMemStream& stream) {
        char line[kLineSize];
        int lineNumber = 0;
        Section section = Section::MissionInfo;
        // Starting inside a body lets mission info lines be read even before any header or opening
        // brace.
        bool inBody = true;
        while (ReadDataLine(stream, line, sizeof line, &lineNumber)) {
            // This comes before the brace tests, so a description line that begins with a brace is
            // kept as text.
            if (inFullDesc_) {
                ReadFullDescLine(line);
                continue;
            }
            if (line[0] == '{') {
                inBody = true;
                continue;
            }
            if (line[0] == '}') {
                // The end of the scoring body ends the whole read; whatever follows it in the file
                // is not looked at.
                if (inBody && section == Section::Scoring) break;
                inBody = false;
                continue;
            }
            if (!inBody) {
                for (const SectionName& known : kSections) {
                    // A header that matches no known name leaves the previous section in force.
                    if (StartsWithNoCase(line, known.name, known.length)) section = known.section;
                }
                continue;
            }
            if (!ReadLine(section, line)) return false;
        }
        // The file ended without an "[end]" line; the text gathered so far still becomes the
        // description.
        if (inFullDesc_) s_.description.Assign(Unescape(fullDesc_).c_str());
        // A usable scenario needs at least one objective, one character, one start entry for each
        // side and a short name. The scoring section is optional, as the constructor has already
        // filled those values.
        return !s_.objectives.empty() && !s_.characters.empty() && !s_.officerStarts.empty() &&
               !s_.opposingStarts.empty() && !s_.shortName.IsEmpty();
    }

private:
    // False refuses the whole file, not just the line. Scoring lines cannot refuse it.
    bool ReadLine(Section section, const char* line) {
        switch (section) {
        case Section::MissionInfo:
            return ReadInfo(line);
        case Section::Objectives:
            return ReadObjective(line);
        case Section::OfficerStarts:
            return ReadStart(line, s_.officerStarts);
        case Section::OpposingStarts:
            return ReadStart(line, s_.opposingStarts);
        case Section::Characters:
            return ReadCharacter(line);
        case Section::Scoring:
            ReadScoring(line);
            return true;
        }
        return true;
    }

    bool ReadInfo(const char* line) {
        const std::vector<std::string> fields = SplitFields(line, "\t");
        if (fields.empty()) return true;
        const char* key = fields[0].c_str();
        if (StrEqualNoCase(key, "[fulldesc]")) {
            inFullDesc_ = true;
            fullDesc_.clear();
            return true;
        }
        // Keys outside these four are skipped, so a file may carry extra ones, but a known key
        // without a value refuses the file.
        Str* target = StrEqualNoCase(key, "MapName")       ? &s_.mapName
                      : StrEqualNoCase(key, "ShortName")   ? &s_.shortName
                      : StrEqualNoCase(key, "ShortDesc")   ? &s_.shortDesc
                      : StrEqualNoCase(key, "LoadingText") ? &s_.loadingText
                                                           : nullptr;
        if (!target) return true;
        if (fields.size() < 2) return false;
        // Only the loading text has its escapes undone here; the other values are stored as
        // written.
        target->Assign(target == &s_.loadingText ? Unescape(fields[1]).c_str() : fields[1].c_str());
        if (target == &s_.shortName) s_.title = s_.shortName;
        return true;
    }

    // Only the part of a line before its first inner tab is kept, and lines are joined with
    // nothing between them. Line breaks in the shown text therefore come from a written "\n",
    // undone once the whole text is together.
    void ReadFullDescLine(const char* line) {
        const std::vector<std::string> fields = SplitFields(line, "\t");
        if (fields.empty()) return;
        if (StrEqualNoCase(fields[0].c_str(), "[end]")) {
            inFullDesc_ = false;
            s_.description.Assign(Unescape(fullDesc_).c_str());
            return;
        }
        fullDesc_ += fields[0];
    }

    // "Suspect Arrest 2 My text" gives the target "Suspect", the kind "Arrest", the count 2 and
    // the text key "My text". Blanks separate the first three fields, so a target or kind cannot
    // contain one.
    bool ReadObjective(const char* line) {
        const char* separators = " \t";
        const std::vector<std::string> fields = SplitFields(line, separators);
        if (fields.size() < 3) return false;
        ScenarioObjective objective;
        objective.target.Assign(fields[0].c_str());
        objective.kind.Assign(fields[1].c_str());
        objective.count = Decimal(fields[2]);
        // The text key is the rest of the line after the count, up to the next tab.
        const char* p = line;
        // Walks the raw line again because the split fields have lost the blanks inside the text
        // key. At the end of the line both steps are 0, so p stays on the terminator and the key
        // comes out empty.
        for (int32_t field = 0; field < 3; ++field) {
            p += std::strspn(p, separators);
            p += std::strcspn(p, separators);
        }
        p += std::strspn(p, separators);
        objective.textKey.Assign(std::string(p, std::strcspn(p, "\t\r\n")).c_str());
        s_.objectives.push_back(std::move(objective));
        return true;
    }

    // The first field serves as both name and label, and all later ones are rooms. An entry
    // without a room refuses the file.
    static bool ReadStart(const char* line, std::vector<ScenarioStartEntry>& starts) {
        const std::vector<std::string> fields = SplitFields(line, "\t");
        if (fields.size() < 2) return false;
        ScenarioStartEntry entry;
        entry.name.Assign(fields[0].c_str());
        entry.label.Assign(fields[0].c_str());
        for (size_t i = 1; i < fields.size(); ++i)
            entry.rooms.emplace_back(fields[i].c_str());
        starts.push_back(std::move(entry));
        return true;
    }

    // Reads tab-separated columns, numbered from 1. Missing columns keep the record's defaults,
    // but the rooms start at column 19, so a line with fewer columns is refused.
    bool ReadCharacter(const char* line) {
        const std::vector<std::string> fields = SplitFields(line, "\t");
        ScenarioCharacter character;
        auto field = [&](size_t number) -> const std::string* {
            return number <= fields.size() ? &fields[number - 1] : nullptr;
        };
        // A missing column does not count as zero and so sets no flag, while a column without a
        // number does, since Decimal gives 0 for it.
        auto zero = [&](size_t number) { return field(number) && Decimal(*field(number)) == 0; };
        if (field(1)) character.skin.Assign(field(1)->c_str());
        if (field(2)) character.name.Assign(field(2)->c_str());
        // Drops the first and last character, which are expected to be quotation marks but are not
        // checked. A shorter column leaves the display name empty.
        if (const std::string* shown = field(3); shown && shown->size() >= 2)
            character.displayName.Assign(shown->substr(1, shown->size() - 2).c_str());
        // Any word other than "NONE" marks a hostage, though it only matters when the skin is not
        // a suspect's.
        const bool hostageWord = field(4) && !StrEqualNoCase(field(4)->c_str(), "NONE");
        if (field(5)) character.weapon = GunIndexOf(*field(5));
        if (field(6)) character.ammoPercent = Decimal(*field(6));
        if (field(7)) character.weapon2 = GunIndexOf(*field(7));
        if (field(8)) character.ammoPercent2 = Decimal(*field(8));
        if (field(9)) character.health = Decimal(*field(9));
        if (field(10)) character.immuneToGas = Decimal(*field(10)) != 0;
        // Pairs of column number and flag bit; a bit is set when its column reads 0. With only
        // columns 11 and 12 at 0, the flags are 4 + 64 = 68. Columns 13 and 18 share bit 2, so
        // either of them sets it.
        static constexpr std::pair<size_t, uint32_t> kZeroBits[] = {{11, 4}, {12, 64}, {13, 2}, {14, 32},
                                                                    {15, 8}, {16, 16}, {18, 2}};
        for (const auto& [number, bit] : kZeroBits) {
            if (zero(number)) character.spawnFlags |= bit;
        }
        // Runs the other way from the table above: 1 sets the bit, and any other value leaves it
        // clear.
        if (field(17) && Decimal(*field(17)) == 1) character.spawnFlags |= 128;
        for (size_t number = 19; number <= fields.size(); ++number)
            character.rooms.emplace_back(fields[number - 1].c_str());
        if (character.rooms.empty()) return false;
        // The skin decides first: a suspect model is type 3 and unfriendly whatever the hostage
        // column says.
        if (IsSuspectModelName(character.skin.Text())) {
            character.type = 3;
            character.friendly = 0;
        } else {
            character.friendly = 1;
            character.type = hostageWord ? 4 : 2;
        }
        s_.characters.push_back(std::move(character));
        return true;
    }

    // An unknown weapon name does not refuse the file; it is reported and index 0 is used in its
    // place.
    static int32_t GunIndexOf(const std::string& name) {
        const int32_t index = GetGunIndex(name.c_str());
        if (index >= 0) return index;
        DebugPrint("Scenario weapon '%s' is not a gun", name.c_str());
        return 0;
    }

    // Takes the number after the first blank or tab. Unknown keys and lines without a gap are
    // ignored, and a score the file does not name keeps its configured value.
    void ReadScoring(const char* line) {
        // The position in this list is the index into scoring, so the order must follow the
        // DeathmatchScore enum.
        static constexpr const char* kKeys[kDeathmatchScores] = {"DeathmatchEnemyKill", "DeathmatchFriendlyKill",
                                                                 "DeathmatchUnarmedKill", "DeathmatchCapture",
                                                                 "DeathmatchDeath"};
        const char* gap = std::strpbrk(line, " \t");
        if (!gap) return;
        for (int32_t i = 0; i < kDeathmatchScores; ++i) {
            if (StartsWithNoCase(line, kKeys[i], std::strlen(kKeys[i]))) {
                s_.scoring[i] = Decimal(std::string(gap + 1));
                return;
            }
        }
    }

    Scenario& s_;
    // Carries over from line to line: set by "[fulldesc]" in ReadInfo and cleared by "[end]" in
    // ReadFullDescLine.
    bool inFullDesc_ = false;
    std::string fullDesc_;
};

} // namespace

// Taking the array by reference to its full size makes the compiler reject an array of another
// length.
void ReadConfigScoring(int32_t (&out)[kDeathmatchScores]) {
    out[kScoreEnemyKill] = GetConfigInt("DeathmatchEnemyKill", 1);
    out[kScoreFriendlyKill] = GetConfigInt("DeathmatchFriendlyKill", -1);
    out[kScoreUnarmedKill] = GetConfigInt("DeathmatchUnarmedKill", -1);
    out[kScoreCapture] = GetConfigInt("DeathmatchCapture", 2);
    out[kScoreDeath] = GetConfigInt("DeathmatchDeath", -1);
}

// Marks every slot as unset, which SpawnOfficerStarts tests for, and loads the configured scores
// first so that a scenario file only has to name those it changes.
Scenario::Scenario() {
    for (GVector& position : startPositions)
        position = GVector{kUnsetStart, kUnsetStart, kUnsetStart};
    ReadConfigScoring(scoring);
}

// Leaves the rooms, spawn flags, origin and angle as they were, so a caller reusing a record has
// to set those itself.
void Scenario::SetCharacter(ScenarioCharacter& character, const char* skin, const char* targetName,
                            const char* displayName, int32_t type, bool friendly, int32_t weapon, int32_t ammoPercent,
                            int32_t weapon2, int32_t ammoPercent2) {
    character.skin.Assign(skin);
    character.name.Assign(targetName);
    character.displayName.Assign(displayName);
    character.type = type;
    character.friendly = friendly;
    character.weapon = weapon;
    character.ammoPercent = ammoPercent;
    character.weapon2 = weapon2;
    character.ammoPercent2 = ammoPercent2;
    character.health = 100;
    character.immuneToGas = 0;
    // Immunity was cleared just before, so a skin without table data ends up not immune.
    if (const SkinData* data = GetSkinData(skin); data && data->gasImmune) character.immuneToGas = 1;
}

namespace {

// The format attribute has the compiler check the arguments against the format string.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass only measures, the second writes. "Type=%d" with 3 measures 6
// characters, and the string is made exactly that long. A formatting error gives an empty string.
std::string Text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra 1 makes room for the terminator, which lands on the one the string already holds.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

} // namespace

std::vector<std::string> CharacterStartTexts(const ScenarioCharacter& c) {
    // Texts are built to their length; names never overrun a buffer.
    return {
        "TargetName=" + std::string(c.name.Text()),
        Text("Origin=%f %f %f", c.origin.x, c.origin.y, c.origin.z),
        Text("Angle=%f", c.angle),
        Text("Type=%d", c.type),
        "Skin=" + std::string(c.skin.Text()),
        Text("weapon=%d", c.weapon),
        Text("AmmoPercent=%d", c.ammoPercent),
        Text("weapon2=%d", c.weapon2),
        Text("AmmoPercent2=%d", c.ammoPercent2),
        Text("Health=%d", c.health),
        Text("ImmuneToCSGas=%d", c.immuneToGas ? 1 : 0),
        Text("spawnflags=%u", c.spawnFlags),
        Text("friendly=%d", c.friendly ? 1 : 0),
    };
}

void SpawnCharacterStart(const ScenarioCharacter& character, StartSpawner& spawner) {
    spawner.Spawn("char_start", CharacterStartTexts(character));
}

// An empty list returns before the draw, which avoids a division by zero and leaves the random
// sequence where it was. A room listed twice is twice as likely to be picked.
const char* PickRoom(const std::vector<Str>& rooms) {
    if (rooms.empty()) return "";
    return rooms[static_cast<size_t>(GameRand()) % rooms.size()].Text();
}

const char* PickRoom(const ScenarioStartEntry& entry) {
    return PickRoom(entry.rooms);
}

// Slots 0 to 4 form the first element and 5 to 9 the second, each with its own entry port. Without
// a career the port is 0, and a slot without a player is spawned as friendly.
void Scenario::SpawnOfficerStarts(StartSpawner& spawner, GameSetup* setup, const Career* career) const {
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        const GVector& at = startPositions[slot];
        // Testing x alone is enough, as the constructor sets all three coordinates to the marker
        // together.
        if (at.x == kUnsetStart) continue;
        PlayerInfo* player = setup ? setup->FindPlayerBySlot(slot) : nullptr;
        const int32_t port = career ? career->GetEntryPort(slot < 5 ? 0 : 1) : 0;
        // Position is 0 for slot 0 and slot + 7 for the others, so slot 1 gives 8 and slot 9 gives
        // 16.
        spawner.Spawn("vsk_start", {
                                       Text("Origin=%f %f %f", at.x, at.y, at.z),
                                       Text("Angle=%f", startAngles[slot]),
                                       Text("EntryPort=%d", port),
                                       Text("Position=%d", slot == 0 ? 0 : slot + 7),
                                       Text("friendly=%d", player ? player->firstSide : 1),
                                   });
        // In team games, computer players take the camouflage of their element's leader, who sits
        // in slot 0 or 5. The leaders themselves are left out, and without a leader a player keeps
        // his own. A player found here implies that setup is not null.
        if (player && player->computer && IsTeamGameType() && slot != 0 && slot != 5) {
            if (PlayerInfo* leader = setup->FindPlayerBySlot(slot < 5 ? 0 : 5)) player->SetCamo(leader->loadout[kCamo]);
        }
    }
}

ScenarioList::ScenarioList() {
    ReadConfigScoring(scoring_);
}

ScenarioList::~ScenarioList() {
    DropCurrent();
}

// Deletes only a scenario the list owns; a borrowed one still belongs to its group. The state left
// behind is null and borrowed, so a second call does nothing.
void ScenarioList::DropCurrent() {
    if (current_ && !borrowed_) delete current_;
    current_ = nullptr;
    borrowed_ = true;
}

// A file that cannot be read or parsed is skipped, and the scan goes on with the next one.
void ScenarioList::Scan(Progress progress) {
    std::vector<std::string> names;
    for (const plat::DirEntry& entry : plat::ListDirectory(kScenarioFolder)) {
        if (!entry.isDirectory) names.push_back(entry.name);
    }
    // Case-blind order, so that every machine numbers the scenarios alike.
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    for (size_t i = 0; i < names.size(); ++i) {
        // Reported before the file is read: three files give 33, 66 and 100. An empty folder gives
        // no report at all.
        if (progress) progress(static_cast<int>(100 * (i + 1) / names.size()));
        const std::string path = std::string(kScenarioFolder) + "\\" + names[i];
        const int64_t size = plat::FileSize(path);
        GFileStream file;
        if (size < 0 || size > kMostScenarioBytes || !file.Open(path.c_str(), GStream::kRead)) {
            DebugPrint("Skipped the scenario %s: it cannot be read", names[i].c_str());
            continue;
        }
        // Declared before the memory stream, so the buffer outlives the stream opened on it.
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // The stream is opened on the count actually read, so a short read does not pass unread
        // zero bytes to the parser.
        const uint32_t read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file.Close();
        GMemStream stream;
        if (!stream.OpenOnBuffer(bytes.data(), read, false, GStream::kRead)) continue;
        if (!LoadScenarioFile(stream, names[i].c_str()))
            DebugPrint("Skipped the scenario %s: it is not a scenario", names[i].c_str());
    }
}

// The scenario's name is the file name without its last four characters: "bank.txt" becomes
// "bank". A name of four characters or fewer is kept whole, and a null one becomes empty.
bool ScenarioList::LoadScenarioFile(GMemStream& stream, const char* fileName) {
    auto scenario = std::make_unique<Scenario>();
    const size_t length = fileName ? std::strlen(fileName) : 0;
    scenario->name.Assign(std::string(fileName ? fileName : "", length > 4 ? length - 4 : length).c_str());
    if (!ScenarioReader(*scenario).Read(stream)) return false;
    // Taking front() relies on no group being empty: a group is only added together with its first
    // scenario.
    for (auto& group : groups_) {
        if (StrEqualNoCase(group->scenarios.front()->mapName.Text(), scenario->mapName.Text())) {
            group->scenarios.push_back(std::move(scenario));
            return true;
        }
    }
    auto group = std::make_unique<ScenarioGroup>();
    group->scenarios.push_back(std::move(scenario));
    // The groups are held by pointer, so growing this vector does not move them and selected_
    // stays valid.
    groups_.push_back(std::move(group));
    // A selection made before this map had scenarios finds them now.
    if (!selected_ && !selectedMap_.IsEmpty()) SelectMap(selectedMap_.Text());
    return true;
}

// The name is remembered even when no group matches, which lets LoadScenarioFile complete the
// selection later. The current scenario is not changed.
void ScenarioList::SelectMap(const char* mapName) {
    selectedMap_.Assign(mapName);
    selected_ = nullptr;
    for (auto& group : groups_) {
        if (StrEqualNoCase(group->scenarios.front()->mapName.Text(), selectedMap_.Text())) {
            selected_ = group.get();
            return;
        }
    }
}

int32_t ScenarioList::GetScenarioCount() const {
    return selected_ ? static_cast<int32_t>(selected_->scenarios.size()) : 0;
}

// The returned scenario stays owned by its group, so callers must not delete it.
Scenario* ScenarioList::GetScenario(int32_t index) const {
    if (!selected_ || index < 0 || index >= GetScenarioCount()) return nullptr;
    return selected_->scenarios[static_cast<size_t>(index)].get();
}

// An index outside the group, or no selected map, leaves no current scenario and the scoring
// values as they were. Otherwise the scores are copied, so changing the list's values does not
// alter the scenario.
void ScenarioList::SelectScenarioByIndex(int32_t index) {
    DropCurrent();
    current_ = GetScenario(index);
    borrowed_ = true;
    if (current_) std::copy(std::begin(current_->scoring), std::end(current_->scoring), scoring_);
}

// Releases any scenario owned before. Unlike SelectScenarioByIndex, it does not touch the list's
// scoring values.
void ScenarioList::SetOwnedCurrent(std::unique_ptr<Scenario> scenario) {
    DropCurrent();
    current_ = scenario.release();
    borrowed_ = false;
}

// Gives the short name from the file's text, not the file-based name that FindScenario compares.
const char* ScenarioList::ScenarioName(int32_t index) const {
    const Scenario* scenario = GetScenario(index);
    return scenario ? scenario->shortName.Text() : nullptr;
}

// Any side other than 0 is taken as the opposing team.
const char* ScenarioList::EntryPointName(int32_t side, int32_t index) const {
    if (!current_ || index < 0) return nullptr;
    const std::vector<ScenarioStartEntry>& starts = side == 0 ? current_->officerStarts : current_->opposingStarts;
    return static_cast<size_t>(index) < starts.size() ? starts[static_cast<size_t>(index)].label.Text() : nullptr;
}

// Replaces scores taken over from a selected scenario; they return only when a scenario is
// selected again.
void ScenarioList::ReadDeathmatchScoring() {
    ReadConfigScoring(scoring_);
}

void ScenarioList::GetCharacterWeapons(const char* targetName, int32_t& weapon, int32_t& ammoPercent, int32_t& weapon2,
                                       int32_t& ammoPercent2) const {
    // Cleared first, so the caller gets defined values on every early return as well.
    weapon = ammoPercent = weapon2 = ammoPercent2 = 0;
    if (!current_ || !targetName) return;
    for (const ScenarioCharacter& character : current_->characters) {
        if (!StrEqualNoCase(character.name.Text(), targetName)) continue;
        weapon = character.weapon;
        ammoPercent = character.ammoPercent;
        weapon2 = character.weapon2;
        ammoPercent2 = character.ammoPercent2;
        return;
    }
}

// Searches all groups, whatever map is selected. The position counts within the group where the
// match was found, so it works as an index for GetScenario only while that group's map is
// selected. It is left unwritten when nothing matches.
Scenario* ScenarioList::FindScenario(const char* name, int32_t* position) const {
    if (!name) return nullptr;
    for (const auto& group : groups_) {
        for (size_t i = 0; i < group->scenarios.size(); ++i) {
            if (StrEqualNoCase(group->scenarios[i]->name.Text(), name)) {
                if (position) *position = static_cast<int32_t>(i);
                return group->scenarios[i].get();
            }
        }
    }
    return nullptr;
}
