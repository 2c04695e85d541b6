/*
 * Turns the start entities of a loaded mission into live characters, once, on the server.
 * CollectCharacterStarts drives the pass: it seeds the random generator, has SpawnTeamAtStarts
 * fill the ten roster positions, then groups character starts by name and has
 * SpawnCharacterAtStart build one character from a randomly picked start of a group. Both builders
 * write "Key=value" texts and hand them to CreateEntity, then set what the texts do not carry,
 * such as weapons. Officer data comes from the roster in roster modes, otherwise from the career
 * or the mission queries. The starts and the world spawn entity are removed last, since the pass
 * works on them until then.
 */
#include "game/level/TeamPlacement.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/Career.h"
#include "game/app/CharacterPlacement.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/CharDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/data/Random.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"
#include "game/level/StartPoints.h"

namespace {

// Constructing the one static instance registers it as the placement service, so callers reach the
// pass through the interface without linking to this code.
class LevelPlacement : public CharacterPlacementService {
public:
    LevelPlacement() { SetCharacterPlacement(this); }
    void CollectCharacterStarts(GameEntity& worldSpawn, Career* career) override {
        ::CollectCharacterStarts(worldSpawn, career);
    }
};

LevelPlacement gPlacement;

// Officer numbers run alongside roster positions: position 0 is officer 68 and position 9 is
// officer 77.
constexpr int32_t kFirstOfficer = 68;
constexpr int32_t kRosterPositions = 10;
// Characters are numbered from 10 on, because positions 0 to 9 belong to the roster.
constexpr int32_t kFirstCharacterNumber = 10;
constexpr int32_t kSkillMost = 10;
// One above kSkillMost, so no clamped value can equal it. A table entry with this stress takes its
// three skills as written, without difficulty modifiers or clamping.
constexpr int32_t kStressAsWritten = 11;

// The career's answers, or the mission queries' when the pass has no career.
class CareerAnswers {
public:
    explicit CareerAnswers(Career* career) : career_(career), queries_(TheMissionQueries()) {}
    int32_t EntryPort(int32_t element) const {
        return career_ ? career_->GetEntryPort(element) : queries_.GetEntryPort(element);
    }
    bool WasKilled(const char* name) const {
        return career_ ? career_->WasCharacterKilled(name) : queries_.WasCharacterKilled(name);
    }
    const char* LastName(int32_t officer) const {
        const char* name = career_ ? career_->GetOfficerLastName(officer) : queries_.GetOfficerLastName(officer);
        // The name is printed through %s, which must not be given a null pointer.
        return name ? name : "";
    }
    int32_t Race(int32_t officer) const {
        return career_ ? career_->GetOfficerRace(officer) : queries_.GetOfficerRace(officer);
    }
    int32_t PrimaryWeapon(int32_t officer) const {
        return career_ ? career_->GetPrimaryWeapon(officer) : queries_.GetPrimaryWeapon(officer);
    }
    int32_t LoadoutCount(int32_t officer, int32_t code) const {
        return career_ ? career_->GetLoadoutCount(officer, code) : queries_.GetLoadoutCount(officer, code);
    }
    OfficerAttributes Attributes(int32_t officer) const {
        OfficerAttributes out;
        if (!career_) {
            queries_.GetOfficerAttributes(officer, out);
            return out;
        }
        // An officer without a record keeps the default attributes of OfficerAttributes.
        if (const OfficerRecord* record = career_->Officer(officer)) {
            out.stress = record->attributes[0];
            out.marksmanship = record->attributes[1];
            out.aggression = record->attributes[2];
            out.experience = record->years;
            out.leadership = record->leadership;
        }
        return out;
    }

private:
    Career* career_;
    MissionQueries& queries_;
};

// The live entities of the server's main list, in list order.
template <class Visit> void ForEachServerEntity(Visit visit) {
    EntityServerGame* server = TheServerGame();
    if (!server) return;
    EntityList& list = server->MainList();
    // The count is read again at each step because a visit may change the list. A visit that
    // returns false ends the walk.
    for (int32_t i = 0; i < list.Count(); ++i) {
        EntityRecord* record = list.At(i);
        if (record && !record->deleted && record->entity && !visit(*record->entity)) return;
    }
}

template <class T> std::vector<T*> LiveStarts() {
    // Callers create and remove entities while they go through the starts, so they work from this
    // copied list of pointers and not from the live one.
    std::vector<T*> out;
    ForEachServerEntity([&out](GameEntity& e) {
        if (e.IsKindOfId(T::sClass.Id())) out.push_back(static_cast<T*>(&e));
        return true;
    });
    return out;
}

bool IsRosterMode(MissionQueries& q) {
    return q.IsMultiplayer() || q.IsSinglePlayerMode() || q.IsCustomCareer();
}

int32_t Clamp(int32_t v) {
    return std::clamp(v, 0, kSkillMost);
}

std::string Text(const char* format, ...) VESK_PRINTF_LIKE(1, 2);
std::string Text(const char* format, ...) {
    char buffer[kParamStringSize];
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut at kParamStringSize - 1 characters, so a very long name
    // or skin arrives shortened.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Text keys of a start's place, each coordinate truncated toward zero.
std::string OriginText(const GVector& p) {
    return Text("Origin=%d %d %d", static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z));
}

GameEntity* Create(const char* className, const std::vector<std::string>& texts) {
    // These pointers borrow from texts, which has to stay alive and unchanged until CreateEntity
    // returns.
    std::vector<const char*> strings;
    for (const std::string& t : texts)
        strings.push_back(t.c_str());
    return CreateEntity(className, strings.data(), static_cast<int>(strings.size()));
}

// The difficulty modifier pair of an officer: easy or hard, swapped for an unfriendly start.
void OfficerModifiers(bool friendly, int32_t& stress, int32_t& marks) {
    stress = marks = 0;
    const int32_t difficulty = TheMissionQueries().GetDifficulty();
    // Only difficulties 0 and 2 change anything; at other values both modifiers stay 0.
    if (difficulty != 0 && difficulty != 2) return;
    // At difficulty 0 a friendly officer gets the easy pair and an unfriendly one the hard pair;
    // at difficulty 2 it is the other way round.
    const bool easy = (difficulty == 0) == friendly;
    stress = GetConfigInt(easy ? "EasyOfficerStressMod" : "HardOfficerStressMod", 0);
    marks = GetConfigInt(easy ? "EasyOfficerMarkMod" : "HardOfficerMarkMod", 0);
}

void CharacterModifiers(int32_t type, int32_t& stress, int32_t& marks, int32_t& aggression) {
    stress = marks = aggression = 0;
    const int32_t difficulty = TheMissionQueries().GetDifficulty();
    if (difficulty != 0 && difficulty != 2) return;
    const bool easy = difficulty == 0;
    // Type 3 reads the suspect settings and other types the civilian ones, which have no
    // marksmanship modifier, so marks stays 0 for them.
    if (type == 3) {
        stress = GetConfigInt(easy ? "EasySuspectStressMod" : "HardSuspectStressMod", 0);
        aggression = GetConfigInt(easy ? "EasySuspectAggMod" : "HardSuspectAggMod", 0);
        marks = GetConfigInt(easy ? "EasySuspectMarkMod" : "HardSuspectMarkMod", 0);
    } else {
        stress = GetConfigInt(easy ? "EasyCivilianStressMod" : "HardCivilianStressMod", 0);
        aggression = GetConfigInt(easy ? "EasyCivilianAggMod" : "HardCivilianAggMod", 0);
    }
}

// The start of the position: the wanted port first, else the first of the role.
vsk_start* ChooseOfficerStart(int32_t position, int32_t wantedPort) {
    vsk_start* first = nullptr;
    for (vsk_start* start : LiveStarts<vsk_start>()) {
        if (start->mRole.value != position) continue;
        // A match on the port ends the search at once. The first start of the role is only
        // remembered, so list order decides when the port is not there.
        if (start->mEntryPort.value == wantedPort) return start;
        if (!first) first = start;
    }
    if (first)
        EntityDebugPrint("Entry port %d not found for role %d -- using %d", static_cast<int>(wantedPort),
                         static_cast<int>(position), static_cast<int>(first->mEntryPort.value));
    return first;
}

// The leader's place when the level has no start for it: a placed officer of role 0 gives its start up.
vsk_start* LeaderStartFromCharacter(int32_t port) {
    Char* leader = nullptr;
    ForEachServerEntity([&leader](GameEntity& e) {
        // Only the class "vsk" counts, and the walk stops at the first one with role 0.
        Char* c = StrEqualNoCase(e.GetClassName(), "vsk") ? AsChar(&e) : nullptr;
        if (c && c->mCharRole.value == 0) leader = c;
        return leader == nullptr;
    });
    if (!leader) return nullptr;
    // The start is made before the character is removed, because its name and position are read
    // from that character. "Position" 0 is written as it is: the base of 7 is subtracted only from
    // values above 0.
    GameEntity* made = Create("vsk_start", {Text("TargetName=%s", leader->GetName()), Text("EntryPort=%d", port),
                                            "Position=0", OriginText(leader->mPos.value)});
    leader->Remove();
    return made && made->IsKindOfId(vsk_start::sClass.Id()) ? static_cast<vsk_start*>(made) : nullptr;
}

const char* CareerSkin(int32_t position) {
    if (position == 1 || position == 2) return "vsk_red";
    if (position == 3 || position == 4) return "vsk_blue";
    // Position 0 and positions 5 to 9 end up here.
    return "vsk_elem";
}

// The career's magazines of a gun item by its pair of loadout codes.
struct CareerGun {
    const char* item;
    int32_t firstCode;
};
// The career's primary weapon number is the index into this table, so the order matters. The
// second code of a gun is firstCode + 1: weapon 1, the mp5, reads its two counts from codes 13 and
// 14.
constexpr CareerGun kCareerPrimaries[] = {{"m4", 9}, {"mp5", 13}, {"benelli", 11}, {"MP5S", 17}};
constexpr CareerGun kCareerSidearm = {"1911", 15};

// The gun's two loads; nothing for an item that is no gun.
// What the pass made, for the log.
void NotePlaced(const Char& c) {
    const GVector& p = c.mPos.value;
    EntityDebugPrint("Placed %s '%s' (character %d, role %d) at %d %d %d", c.GetClassName(), c.GetName(),
                     static_cast<int>(c.mCharID.value), static_cast<int>(c.mCharRole.value), static_cast<int>(p.x),
                     static_cast<int>(p.y), static_cast<int>(p.z));
}

void GiveCareerLoadout(Char& officer, const CareerAnswers& career, int32_t n) {
    CharInventory& inventory = officer.Inventory();
    const int32_t weapon = career.PrimaryWeapon(n);
    // A weapon number outside the table gives no primary loads and leaves mPrimaryItem as the new
    // officer had it.
    if (weapon >= 0 && weapon < 4) {
        const CareerGun& gun = kCareerPrimaries[weapon];
        const int32_t index = inventory.FindItemIndex(gun.item);
        SetGunLoads(inventory.GetItem(index), career.LoadoutCount(n, gun.firstCode),
                            career.LoadoutCount(n, gun.firstCode + 1));
        officer.mPrimaryItem.value = static_cast<uint8_t>(index);
    }
    const int32_t sidearm = inventory.FindItemIndex(kCareerSidearm.item);
    SetGunLoads(inventory.GetItem(sidearm), career.LoadoutCount(n, kCareerSidearm.firstCode),
                        career.LoadoutCount(n, kCareerSidearm.firstCode + 1));
    officer.mSecondaryItem.value = static_cast<uint8_t>(sidearm);
    const struct {
        const char* name;
        int32_t code;
    } counted[] = {{"Flashbang", 6}, {"CSGas", 7}, {"Semtex", 8}};
    for (const auto& item : counted)
        inventory.GetItem(inventory.FindItemIndex(item.name))->SetCount(career.LoadoutCount(n, item.code));
    for (const char* name : {"Handcuffs", "Chemlite", "Toolkit", "Optiwand"})
        inventory.GetItem(inventory.FindItemIndex(name))->SetCount(kUnlimitedItemCount);
    // Sent after the loads and counts are set, naming the primary now in place, or an empty name
    // if there is none.
    CharItem* primary = inventory.GetItem(officer.mPrimaryItem.value);
    officer.PostItemTransEvent(primary ? primary->GetName() : "", nullptr);
}

} // namespace

void SpawnTeamAtStarts(Career* careerArgument, int32_t n, int32_t p) {
    MissionQueries& q = TheMissionQueries();
    const CareerAnswers career(careerArgument);
    const bool roster = IsRosterMode(q);
    // In roster modes an empty slot places nobody. A career has no such test, so there a position
    // stays empty only when no start is found or creation fails.
    if (roster && !q.IsRosterSlotFilled(p)) return;
    // Positions 0 to 4 enter through the port of element 0, positions 5 to 9 through that of
    // element 1.
    const int32_t port = career.EntryPort(p <= 4 ? 0 : 1);
    vsk_start* start = ChooseOfficerStart(p, port);
    // Only the leader's position may take over a character's place; the other positions go without
    // an officer when the level has no start for them.
    if (!start && p == 0) start = LeaderStartFromCharacter(career.EntryPort(0));
    if (!start) {
        EntityDebugPrint("No valid start points found for position %d -- character not created", static_cast<int>(p));
        return;
    }
    const OfficerAttributes record = career.Attributes(n);
    int32_t stressMod = 0, marksMod = 0;
    OfficerModifiers(start->mFriendlyToVESK.value != 0, stressMod, marksMod);
    // In roster modes the name, model, race and "Position" come from the player in the slot, so
    // "Position" is a client id there; "CharRole", added below, carries p in both cases. Stress
    // and marksmanship are held to 0 to 10 after the difficulty modifiers, while aggression,
    // experience and leadership go in as recorded.
    std::vector<std::string> texts = {
        Text("TargetName=%s", roster ? q.GetRosterPlayerName(p) : career.LastName(n)),
        Text("Skin=%s", roster ? q.GetRosterModelName(p) : CareerSkin(p)),
        "Mass=50",
        Text("BoundHeightA=%d", static_cast<int>(GetConfigInt("CharBoundHeightA", 16))),
        Text("BoundHeightB=%d", static_cast<int>(GetConfigInt("CharBoundHeightB", 20))),
        "BoundBoxHeight=30",
        "BoundRadius=18",
        "CollideWorld=1",
        "CollideActors=1",
        "RenderOffset=0 -35.5 0",
        "HeightOffGround=36",
        "Visible=1",
        "CharRadius=10",
        OriginText(start->mPos.value),
        Text("Position=%d", static_cast<int>(roster ? q.GetRosterClientId(p) : p)),
        "Type=1",
        Text("Stress=%d", static_cast<int>(Clamp(record.stress + stressMod))),
        Text("Marksmanship=%d", static_cast<int>(Clamp(record.marksmanship + marksMod))),
        Text("Aggression=%d", static_cast<int>(record.aggression)),
        Text("Experience=%d", static_cast<int>(record.experience)),
        Text("Leadership=%d", static_cast<int>(record.leadership)),
        Text("Race=%d", static_cast<int>(roster ? q.GetRosterRace(p) : career.Race(n))),
        Text("Angle=%f", static_cast<double>(start->mAngle.value)),
        Text("friendly=%d", static_cast<int>(start->mFriendlyToVESK.value)),
        "ImmuneToCSGas=1",
    };
    if (roster) {
        texts.push_back(Text("camo=%s", q.GetRosterCamoName(p)));
        texts.push_back(Text("ArmorClass=%s", q.GetRosterArmorClass(p)));
        texts.push_back(Text("SpeedMult=%f", static_cast<double>(q.GetRosterSpeedMult(p))));
    }
    texts.push_back(Text("CharRole=%d", static_cast<int>(p)));
    Char* officer = AsChar(Create("vsk", texts));
    if (!officer) return;
    officer->mAimType.value = 1;
    NotePlaced(*officer);
    // The two loadouts exclude each other: a roster officer takes the player's choice, and a
    // career officer gets counts from the career's answers for officer n.
    if (roster)
        officer->TakeRosterLoadout();
    else
        GiveCareerLoadout(*officer, career, n);
}

int SpawnCharacterAtStart(char_start& start, int32_t& nextNumber) {
    // The first three characters of the skin name the entity class, so a skin "kid_a" creates a
    // "kid". The length is capped at the skin's own, as a shorter skin must not be read past its
    // end.
    const std::string className(start.mSkin.value.Text(), std::min<size_t>(3, std::strlen(start.mSkin.value.Text())));
    // The table is searched by the start's name. A name without an entry begins with zero skills,
    // to which the modifiers still apply.
    const CharData* entry = GetCharData(start.GetName());
    int32_t stress = entry ? entry->stress : 0;
    int32_t marks = entry ? entry->marksmanship : 0;
    int32_t aggression = entry ? entry->aggression : 0;
    // With stress 9 and a modifier of 3 the sum 12 is held to 10. With stress 11 in the table this
    // block is skipped, and marksmanship and aggression go through untouched as well.
    if (stress != kStressAsWritten) {
        int32_t stressMod = 0, marksMod = 0, aggressionMod = 0;
        CharacterModifiers(start.mType.value, stressMod, marksMod, aggressionMod);
        stress = Clamp(stress + stressMod);
        marks = Clamp(marks + marksMod);
        aggression = Clamp(aggression + aggressionMod);
    }
    // A start that names its aggression keeps it, past the table's range.
    if (start.aggressionKey >= 0) aggression = start.aggressionKey;
    // A character with health of 15 or less, or of the class "kid", collides with neither world
    // nor actors; both keys below take this one value.
    const int collide = start.mHealth.value > 15 && !StrEqualNoCase(className.c_str(), "kid") ? 1 : 0;
    const std::vector<std::string> texts = {
        Text("TargetName=%s", start.GetName()),
        Text("Skin=%s", start.mSkin.value.Text()),
        "Mass=50",
        Text("BoundHeightA=%d", static_cast<int>(GetConfigInt("CharBoundHeightA", 16))),
        Text("BoundHeightB=%d", static_cast<int>(GetConfigInt("CharBoundHeightB", 20))),
        "BoundBoxHeight=30",
        "BoundRadius=18",
        Text("CollideWorld=%d", collide),
        Text("CollideActors=%d", collide),
        "RenderOffset=0 -35.5 0",
        "HeightOffGround=36",
        "Visible=1",
        "CharRadius=10",
        OriginText(start.mPos.value),
        Text("Position=%d", static_cast<int>(nextNumber)),
        Text("Type=%d", static_cast<int>(start.mType.value)),
        Text("Stress=%d", static_cast<int>(stress)),
        Text("Marksmanship=%d", static_cast<int>(marks)),
        Text("Aggression=%d", static_cast<int>(aggression)),
        Text("Experience=%d", static_cast<int>(entry ? entry->experience : 0)),
        Text("Angle=%f", static_cast<double>(start.mAngle.value)),
        Text("Health=%d", static_cast<int>(start.mHealth.value)),
        Text("friendly=%d", static_cast<int>(start.mFriendlyToVESK.value)),
        Text("ImmuneToCSGas=%d", static_cast<int>(start.mImmuneToCSGas.value)),
        Text("ArmorClass=%s", entry ? entry->armorClass.Text() : ""),
    };
    Char* c = AsChar(Create(className.c_str(), texts));
    // This also happens when the skin's first three characters name no character class. Nothing is
    // placed, and the result 0 says so.
    if (!c) {
        EntityDebugPrint("Cannot create character -- unknown class '%s'", className.c_str());
        return 0;
    }
    ++nextNumber;
    NotePlaced(*c);
    c->mIsClientControlled.value = 0;
    c->mStartMode.value = start.mStartMode.value;
    // Weapons go only to characters of type 3 with health above 15, judged by the created
    // character and not by its start. The holstered bit of the start's flags becomes the last
    // argument.
    if (c->mCharType.value == 3 && c->mHealth.value > 15)
        c->SelectWeapon(start.mGunType1.value, start.mAmmoPercent1.value, start.mGunType2.value,
                        start.mAmmoPercent2.value, (start.mFlags.value & kStartHolstered) ? 1 : 0);
    if (!start.mHidingLoc.value.IsEmpty()) c->HideIn(start.mHidingLoc.value.Text(), nullptr);
    return 1;
}

void DeleteOfficerStarts() {
    // LiveStarts has copied the pointers first, so removing a start cannot upset the loop.
    for (vsk_start* start : LiveStarts<vsk_start>())
        start->Remove();
}

void DeleteCharacterStarts() {
    for (char_start* start : LiveStarts<char_start>())
        start->Remove();
}

void CollectCharacterStarts(GameEntity& worldSpawn, Career* career) {
    // A seed of -1 leaves the generator as it is. Any other seed makes the picks below repeatable,
    // as long as the starts come in the same order and the draws are made in the same sequence.
    if (TheMissionQueries().GetGameSeed() != -1) GameSrand(static_cast<uint32_t>(TheMissionQueries().GetGameSeed()));
    worldSpawn.SetName("worldspawn");
    for (int32_t p = 0; p < kRosterPositions; ++p)
        SpawnTeamAtStarts(career, kFirstOfficer + p, p);
    int32_t number = kFirstCharacterNumber;
    const CareerAnswers answers(career);
    // Gathered once, after the officers are placed. The pointers have to stay good through the
    // loop, which is why no start is removed before the loop is done.
    std::vector<char_start*> starts = LiveStarts<char_start>();
    for (size_t i = 0; i < starts.size(); ++i) {
        char_start* first = starts[i];
        if (first->mUsed.value) continue;
        first->mUsed.value = 1;
        std::vector<char_start*> group = {first};
        // The search begins after i because earlier starts of the same name would already have
        // taken this one into their group. Names match without regard to case.
        for (size_t j = i + 1; j < starts.size(); ++j) {
            if (starts[j]->mUsed.value || !StrEqualNoCase(starts[j]->GetName(), first->GetName())) continue;
            starts[j]->mUsed.value = 1;
            group.push_back(starts[j]);
            if (static_cast<int32_t>(group.size()) >= kMaxStartsOfOneName)
                worldSpawn.Error("Maximum of %d character starts exceeded", static_cast<int>(kMaxStartsOfOneName));
        }
        // Only the first start's flags decide for the group. The others are already marked as
        // used, so skipping here leaves the character out at all its places.
        if ((first->mFlags.value & kStartSkipIfKilled) && answers.WasKilled(first->GetName())) {
            EntityDebugPrint("Character '%s' was killed in previous mission -- excluding", first->GetName());
            continue;
        }
        // A group of three draws 0, 1 or 2. The draw comes before the number check, so a character
        // left out for lack of a number still uses up one random value, while a killed one uses
        // none.
        const int32_t pick = RandomInt(0, static_cast<int32_t>(group.size()) - 1);
        if (number > kLastCharacterNumber) {
            EntityDebugPrint("Character '%s' left out: no character number is left", first->GetName());
            continue;
        }
        SpawnCharacterAtStart(*group[static_cast<size_t>(pick)], number);
        ++number;
    }
    DeleteOfficerStarts();
    DeleteCharacterStarts();
    // Removed last because the loop reports errors through it. The caller must not count on the
    // entity after this call.
    worldSpawn.Remove();
}
