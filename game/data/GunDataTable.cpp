/*
 * Turns the lines of the gun file into GunData records and answers questions about them by name,
 * index or random pick. The table's scanner calls ParseEntry for a line, which builds a record
 * through GunData::Parse and passes it on only if the whole line was valid. Ammo names are
 * resolved to indices during that parse, so the ammo table must be obtainable while guns load. The
 * free functions fetch the table through GameTables on each call, which loads it at first use, and
 * fall back to a neutral result when there is none.
 */
#include "game/data/GunDataTable.h"

#include <cstring>
#include <memory>

#include "game/data/AmmoDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/data/TableWords.h"

namespace {

// Registers the class during static initialisation, so that the tables can create it by name. The
// class name has to equal the one in the guns row of GameTables.
PluginRegistration<DataTable, GunDataTable> gRegistration(kPluginDataTable, GunDataTable::kClassName,
                                                          GunDataTable::kClassId);

const ScanningFormat kFormat{"Guns", "Section 'Guns' not found", "Error reading gun data, line %d  %s", kDataLineSize};

constexpr int kWordCount = 25;
constexpr float kDegreesToRadians = 0.017453292f;
const char kPartEnds[] = " ,\t";

// Set from outside, so that this code can make gun items without knowing their classes.
// CreateGunItem returns null until then.
GunItemFactory gGunItemFactory = nullptr;

// Copies the part up to one of the ends; the text behind the run of ends
// that follows goes to after. False when no end follows or the part is too long.
bool NextPart(const char* text, const char* ends, char (&part)[kWordBufferSize], const char*& after) {
    const char* end = nullptr;
    if (!CopyUntil(text, ends, part, sizeof part, &end) || *end == '\0') return false;
    // Skipping the whole run lets "9mm, 30" and "9mm,30" give the same parts, but it also means
    // that an empty part between two commas is not noticed.
    after = end + std::strspn(end, ends);
    return true;
}

// "()", or "(" name, count, count and optionally "," delay ")".
const char* ParseAmmoSlot(const char* word, AmmoSlot& slot) {
    // Reset first, so that "()" leaves the slot in its default state. GunData::Parse relies on
    // that default having a negative ammo index when it rejects a gun without primary ammo.
    slot = AmmoSlot();
    if (std::strcmp(word, "()") == 0) return nullptr;
    if (word[0] != '(') return "invalid ammo format";
    char name[kWordBufferSize], count[kWordBufferSize], third[kWordBufferSize];
    const char* p = word + 1;
    if (!NextPart(p, kPartEnds, name, p) || !NextPart(p, kPartEnds, count, p)) return "invalid ammo format";
    const char* close = nullptr;
    // The third part runs up to the bracket and so holds both the second count and the optional
    // delay: in "(9mm,30,90,0.5)" it is "90,0.5", which gives countB 90 and fireDelay 0.5.
    if (!CopyUntil(p, ")", third, sizeof third, &close) || *close != ')') return "invalid ammo format";
    AmmoDataTable* ammo = GetAmmoTable();
    const int32_t index = ammo ? ammo->FindKey(name) : -1;
    if (index < 0) return "invalid ammo type";
    // This is a position in the ammo table, not a name, so it is meaningful only as long as that
    // table keeps its order.
    slot.ammo = index;
    slot.countA = TextToInt(count);
    slot.countB = TextToInt(third);
    const char* comma = std::strchr(third, ',');
    slot.fireDelay = comma ? TextToFloat(comma + 1) : 0.0f;
    return nullptr;
}

} // namespace

IndexKey GunDataKey(const GunData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

void SetGunItemFactory(GunItemFactory factory) {
    gGunItemFactory = factory;
}

// Collects all the words before it assigns a field, so a line that is too short leaves the record
// untouched. Later failures leave it partly filled, and the caller has to discard it.
bool GunData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor words(line);
    // Slot 0 stays unused so that an index equals the word's number in the line.
    char w[kWordCount + 1][kWordBufferSize]; // w[1] .. w[25]
    for (int i = 1; i <= kWordCount; ++i) {
        if (!words.Next(w[i])) {
            reason = "Unable to read entry.";
            return false;
        }
    }
    // The friendly name is the remainder of the line, not a single word, and may therefore contain
    // blanks.
    if (words.Rest()[0] == '\0') {
        reason = "Unable to read friendly name.";
        return false;
    }
    name.Assign(w[1]);
    AssignDisplayText(friendlyName, words.Rest());
    value2 = TextToFloat(w[2]);
    skinIndex = TextToInt(w[3]);
    // The unsigned cast makes negative values large, so one test enforces the range 0 to 3.
    if (static_cast<uint32_t>(skinIndex) > 3) {
        reason = "invalid skin index";
        return false;
    }
    fireDelay = TextToFloat(w[4]);
    // The file gives degrees and the record keeps radians: 90 becomes about 1.5708.
    angle = TextToFloat(w[5]) * kDegreesToRadians;
    shotSound.Assign(w[6]);
    secondaryShotSound.Assign(w[7]);
    flashSprite.Assign(w[8]);
    secondFlashSprite.Assign(w[9]);
    thirdSound.Assign(w[12]);
    value13 = TextToInt(w[13]);
    kind = TextToInt(w[14]);
    value15 = TextToFloat(w[15]);
    if (!ParseVector3(w[16], vector)) return false;
    range = TextToFloat(w[17]);
    value18 = TextToInt(w[18]);
    value19 = TextToFloat(w[19]);
    aimPenaltyFactor = TextToFloat(w[20]);
    loudnessFactor = TextToFloat(w[21]);
    flashSize = TextToFloat(w[22]);
    flashlightText.Assign(w[23]);
    shownWhenPutAway = TextToInt(w[24]);
    available = TextToInt(w[25]);
    if ((reason = ParseAmmoSlot(w[10], primary)) != nullptr) return false;
    if ((reason = ParseAmmoSlot(w[11], secondary)) != nullptr) return false;
    if (primary.ammo < 0) {
        reason = "primary ammo must be specified";
        return false;
    }
    return true;
}

// Accepts three forms: "()" for no flashlight, a bracketed list of seven parts (three colour
// values, two sizes, sprite, corona), or a plain number that switches the default light on or off.
// Fields other than flashlightPresent keep their values when the light is off.
void GunData::ParseFlashlight(const char* text) {
    if (!text) text = "";
    if (std::strcmp(text, "()") == 0) {
        flashlightPresent = 0;
        return;
    }
    const char* value = text;
    if (text[0] == '(') {
        value = text + 1;
        char parts[6][kWordBufferSize];
        const char* p = value;
        bool complete = true;
        for (auto& part : parts) {
            const char* end = nullptr;
            // Six parts must each end in a comma; the seventh ends at the bracket. Nothing is
            // stored until all seven are found, so a broken list cannot leave half its values
            // behind.
            if (!CopyUntil(p, ",", part, sizeof part, &end) || *end != ',') {
                complete = false;
                break;
            }
            p = end + 1;
        }
        char corona[kWordBufferSize];
        const char* close = nullptr;
        if (complete && CopyUntil(p, ")", corona, sizeof corona, &close) && *close == ')') {
            flashlightPresent = 1;
            for (int i = 0; i < 3; ++i)
                flashlightColour[i] = TextToFloat(parts[i]);
            flashlightSize1 = TextToFloat(parts[3]);
            flashlightSize2 = TextToFloat(parts[4]);
            GetSpriteData(parts[5], &flashlightSprite);
            GetSpriteData(corona, &flashlightCorona);
            return;
        }
    }
    // A list that did not match also arrives here with its bracket skipped, so "(1)" is read like
    // "1". A value other than zero gives a white light with sizes 20 and 40.
    flashlightPresent = TextToInt(value);
    if (flashlightPresent) {
        for (float& c : flashlightColour)
            c = 1.0f;
        flashlightSize1 = 20.0f;
        flashlightSize2 = 40.0f;
        flashlightSprite = 0;
        GetSpriteData("flight_corona", &flashlightCorona);
    }
}

void GunDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* GunDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<GunData>();
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    // The record passes to the caller; on failure above, the unique_ptr deletes it.
    return entry.release();
}

CharItem* GunDataTable::CreateGunItem(const char* name) {
    const int32_t index = FindKey(name);
    GunData* record = index >= 0 ? GetEntry(index) : nullptr;
    // Parse does not check the kind, so the range the factory is called with, 0 to 2, is enforced
    // here.
    if (!record || !gGunItemFactory || record->kind < 0 || record->kind > 2) return nullptr;
    return gGunItemFactory(record->kind, name, record);
}

int32_t GunDataTable::PickRandomPrimary(bool fixed) const {
    if (fixed) {
        // A weighted list of record indices: 8 fills 7 of the 20 places and so comes up about 35
        // percent of the time, 16 only 5 percent. The numbers depend on the order of records in
        // the gun file.
        static const int32_t kFixed[20] = {8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 10, 10, 11, 12, 13, 14, 14, 15, 15, 16};
        return kFixed[GameRand() % 20];
    }
    int32_t found[100];
    int32_t n = 0;
    // The last record never takes part.
    for (int32_t i = 0; i < Count() - 1 && n < 100; ++i) {
        const GunData* gun = GetEntry(i);
        // Kind 0 marks sidearms, so the other kinds count as primary. Matches after the hundredth
        // are not considered, and 0 is returned when there are none.
        if (gun && gun->available && gun->kind != 0) found[n++] = i;
    }
    return n == 0 ? 0 : found[GameRand() % n];
}

int32_t GunDataTable::PickRandomSidearm(bool fixed) const {
    if (fixed) {
        // Record 0 fills six of the nine places; 5, 6 and 7 have one each.
        static const int32_t kFixed[9] = {5, 6, 7, 0, 0, 0, 0, 0, 0};
        return kFixed[GameRand() % 9];
    }
    int32_t found[50];
    int32_t n = 0;
    for (int32_t i = 0; i < Count() - 1 && n < 50; ++i) {
        const GunData* gun = GetEntry(i);
        if (gun && gun->available && gun->kind == 0) found[n++] = i;
    }
    return n == 0 ? 0 : found[GameRand() % n];
}

// Null before the tables are installed, or if the loaded table is of another class. The first
// successful call loads the file.
GunDataTable* GetGunTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<GunDataTable*>(tables->Get(GameTable::Guns)) : nullptr;
}

GunData* GetGunData(const char* name, int32_t* outIndex) {
    GunDataTable* guns = GetGunTable();
    if (!guns) {
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return guns->FindEntry(name, outIndex);
}

GunData* GetGunDataByIndex(int32_t index) {
    GunDataTable* guns = GetGunTable();
    return guns ? guns->GetEntry(index) : nullptr;
}

const char* GetGunName(int32_t index) {
    const GunData* gun = GetGunDataByIndex(index);
    return gun ? gun->name.Text() : "<unknown>";
}

// Gives 0 without a gun table but -1 when the table has no entry for the name, so callers must not
// take 0 as proof that the gun exists.
int32_t GetGunIndex(const char* name) {
    GunDataTable* guns = GetGunTable();
    if (!guns) return 0;
    const int32_t index = guns->FindIndex(name);
    return guns->Index().EntryAt(index) ? index : -1;
}

bool IsSecondaryGun(int32_t index) {
    const GunData* gun = GetGunDataByIndex(index);
    // An index without a record counts as not secondary.
    return gun && gun->kind == 0;
}
