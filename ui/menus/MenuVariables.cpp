/*
 * Answers the menus' questions about a subject and an attribute, both given by name, with a text,
 * a sprite, a frame number or a movie name. ResolveSubject turns the subject into an officer
 * number and AttributeType turns the attribute into a type and an argument; the text, sprite and
 * frame getters then switch on that type and read the career through Menus(), which may be null.
 * The single MenuVariables object also keeps state between calls: the current officer, the
 * tactical and gear selections, and the progress of the debrief's medal movies.
 */
#include "ui/menus/MenuVariables.h"

#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "ui/menus/MenuServices.h"

namespace {

// officer is -1 for names that stand for no single officer; ResolveSubject gives the same -1 for a
// name it doesn't find.
struct Subject {
    const char* name;
    int32_t officer;
};
// Numbers may repeat: "Player" and "Leader6" are both 12. The loadout officers are 68 to 72, the
// range Loadout tests, and the eight positions are 78 to 85.
const Subject kSubjects[] = {
    {"Player", 12},    {"Leader", 68},    {"Sergeant", 67},  {"Sergeant1", 1},  {"Sergeant2", 2},  {"Sergeant3", 3},
    {"Sergeant4", 4},  {"Sergeant5", 5},  {"Sergeant6", 6},  {"Leader1", 7},    {"Leader2", 8},    {"Leader3", 9},
    {"Leader4", 10},   {"Leader5", 11},   {"Leader6", 12},   {"Leader7", 13},   {"Leader8", 14},   {"Leader9", 15},
    {"Leader10", 16},  {"Leader11", 17},  {"Leader12", 18},  {"Red1", 69},      {"Red2", 70},      {"Blue1", 71},
    {"Blue2", 72},     {"Position1", 78}, {"Position2", 79}, {"Position3", 80}, {"Position4", 81}, {"Position5", 82},
    {"Position6", 83}, {"Position7", 84}, {"Position8", 85}, {"Suspects", -1},  {"Hostages", -1},  {"Civilians", -1},
    {"Officers", -1},  {"Van", -1},       {"Mission", -1},
};

// type selects the case in the getters' switches. argument matters only where a case uses it, as a
// loadout item for type 36 or a statistic for type 41; elsewhere it is the filler 19.
struct Attribute {
    const char* name;
    int32_t type;
    int32_t argument;
};
// The index is the statistic code passed to the career, so the order must not change.
// BuildMissionReport uses the same codes 0 to 14 as plain numbers.
const char* const kStatNames[15] = {"SuspectsShotsFired", "SuspectsDetained", "SuspectsArrested", "SuspectsInjured",
                                    "SuspectsFatality",   "HostagesSecured",  "HostagesSaved",    "HostagesInjured",
                                    "HostagesFatality",   "CiviliansSecured", "CiviliansSaved",   "CiviliansInjured",
                                    "CiviliansFatality",  "OfficersDowned",   "OfficersRescued"};
// Searched before kStatNames, and the first match wins. The type 41 rows continue the statistic
// codes with 15 to 19, so for "WeaponSeized" 19 is a real code and not the filler.
const Attribute kAttributes[] = {
    {"Years", 0, 19},
    {"Personality", 1, 19},
    {"FullName", 2, 19},
    {"FirstName", 3, 19},
    {"LastName", 4, 19},
    {"NickName", 5, 19},
    {"MugShot", 6, 19},
    {"SerialNumber", 7, 19},
    {"BodyShot", 8, 19},
    {"Biography", 9, 19},
    {"Medal1", 10, 19},
    {"Medal2", 11, 19},
    {"Medal3", 12, 19},
    {"Medal4", 13, 19},
    {"Medal5", 13, 19},
    {"Medal6", 13, 19},
    {"MedalEarned1", 16, 19},
    {"MedalEarned2", 17, 19},
    {"Ribbon1", 19, 19},
    {"Ribbon2", 20, 19},
    {"Ribbon3", 21, 19},
    {"Ribbon4", 22, 19},
    {"MissionSuccess", 18, 19},
    {"Description1", 23, 19},
    {"Description2", 24, 19},
    {"Race", 25, 19},
    {"Mission", 26, 19},
    {"MissionEntry", 27, 19},
    {"Primary", 28, 19},
    {"Primary_PL", 29, 19},
    {"Primary_SL", 30, 19},
    {"Secondary", 31, 19},
    {"Tactical", 34, 19},
    {"Gear", 35, 19},
    {"FlashBangCount", 36, 6},
    {"GasCount", 36, 7},
    {"C2Count", 36, 8},
    {"Primary_PLCount", 37, 19},
    {"Primary_SLCount", 38, 19},
    {"M4_PLCount", 36, 9},
    {"M4_SLCount", 36, 10},
    {"BEN_PLCount", 36, 11},
    {"BEN_SLCount", 36, 12},
    {"MP5_PLCount", 36, 13},
    {"MP5_SLCount", 36, 14},
    {"MP5S_PLCount", 36, 17},
    {"MP5S_SLCount", 36, 18},
    {"1911_PLCount", 32, 15},
    {"1911_SLCount", 33, 16},
    {"SelectStat", 39, 19},
    {"Rank", 40, 19},
    {"ShotsFired", 41, 18},
    {"FlashUsed", 41, 15},
    {"GasUsed", 41, 16},
    {"C2Used", 41, 17},
    {"WeaponSeized", 41, 19},
};

// Indexed by tacticalIndex. The length 7 is repeated as a literal in the getter and in the next
// and previous steps, so a new item means changing all of them; kGear works the same way with 5.
const char* const kTactical[] = {"Toolkit", "Handcuffs", "CS", "C2", "Flashbang", "Chemlight", "Optiwand"};
const char* const kGear[] = {"Shoes", "Helmet", "Holster", "Vest", "Belacalava"};
// Indexed by the career's primary weapon number. The key lists and weapon switches in
// GetMenuVariableText rely on this same order.
const char* const kPrimaryNames[] = {"M4", "MP5", "Benelli", "MP5S"};
const char* const kRaceKeys[] = {"WhiteBlueEyes", "WhiteBrownEyes", "WhiteGreenEyes", "Black", "Asian", "Hispanic"};
// The choices are 0 to 4; the sixth entry is also the fallback for a number out of range.
const char* const kPersonalityKeys[] = {"Personality0", "Personality1", "Personality2",
                                        "Personality3", "Personality4", "LastPersonality"};
// Indexed by the medal number, which doesn't follow the digit in the file name: 0 plays medal4 and
// 3 plays medal1.
const char* const kMedalMovies[] = {"medal4_crop_final.avi", "medal2_crop_final.avi", "medal3_crop_final.avi",
                                    "medal1_crop_final.avi"};

MenuServices* S() {
    return Menus();
}

// Callers test this before asking the career for a weapon or an item count, because only these
// five officers are treated as having a loadout.
bool Loadout(int32_t officer) {
    return officer >= 68 && officer <= 72;
}

// Without menu services the key itself comes back, so a caller still has something to show.
Str Menu(const char* key) {
    return S() ? S()->GetMenuString(key) : Str(key);
}

Str Number(int32_t n) {
    Str s;
    IntToStr(s, n);
    return s;
}

// The pointers are read only during the call, so callers may pass Text() of temporaries, which
// live until the end of the full expression.
Str Join(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts)
        s += p;
    return Str(s.c_str());
}

ResourceHandle SpriteNamed(const char* name) {
    GEngine* engine = gEngineGlobals->game;
    return engine ? engine->FindOrCreateSprite(name, false) : 0;
}

// The classic generator: 214013 and 2531011, bits 16..30.
int32_t NextRandom(uint32_t& seed) {
    // The unsigned product wraps, as the generator needs. A seed of 0 becomes 2531011 and yields
    // 38.
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

} // namespace

// Built on the first call and shared by every caller, so selections and movie progress outlast any
// one screen.
MenuVariables& TheMenuVariables() {
    static MenuVariables variables;
    return variables;
}

// "Current" follows currentOfficer and so can't be a row of the constant table.
int32_t MenuVariables::ResolveSubject(const char* subject) const {
    if (StrEqualNoCase(subject, "Current")) return currentOfficer;
    for (const Subject& s : kSubjects)
        if (StrEqualNoCase(subject, s.name)) return s.officer;
    return -1;
}

// Tries the table, then the bare statistic names as type 41, then the same names with "Total" in
// front as type 42, and last three single names. "TotalHostagesSaved" gives type 42 with argument
// 6. The argument pointer may be null; otherwise it is written on every path, also for an unknown
// name.
int32_t MenuVariables::AttributeType(const char* attribute, int32_t* argument) {
    auto give = [&](int32_t type, int32_t arg) {
        if (argument) *argument = arg;
        return type;
    };
    for (const Attribute& a : kAttributes)
        if (StrEqualNoCase(attribute, a.name)) return give(a.type, a.argument);
    for (int32_t code = 0; code < 15; ++code)
        if (StrEqualNoCase(attribute, kStatNames[code])) return give(41, code);
    for (int32_t code = 0; code < 15; ++code)
        if (StrEqualNoCase(attribute, ("Total" + std::string(kStatNames[code])).c_str())) return give(42, code);
    if (StrEqualNoCase(attribute, "DayNight")) return give(43, 19);
    if (StrEqualNoCase(attribute, "EntryPort")) return give(44, 19);
    if (StrEqualNoCase(attribute, "StealthMode")) return give(45, 19);
    return give(kUnknownType, 19);
}

Str MenuVariables::GetMenuString(const char* key) {
    return Menu(key);
}

void MenuVariables::SetMenuString(const char* key, const char* text) {
    if (S()) S()->SetMenuString(key, text);
}

// An officer without a loadout, or a weapon number outside 0 to 3, gives the first name, so the
// result is never null.
const char* MenuVariables::GetPrimaryWeaponName() {
    const int32_t p = S() && Loadout(currentOfficer) ? S()->Career().GetPrimaryWeapon(currentOfficer) : 0;
    return p >= 0 && p < 4 ? kPrimaryNames[p] : kPrimaryNames[0];
}

// An index out of range reads as the first item instead of running past the table.
const char* MenuVariables::GetTacticalItemName() const {
    return kTactical[tacticalIndex >= 0 && tacticalIndex < 7 ? tacticalIndex : 0];
}

const char* MenuVariables::GetGearItemName() const {
    return kGear[gearIndex >= 0 && gearIndex < 5 ? gearIndex : 0];
}

// Wraps at both ends: 6 goes on to 0 here, and PrevTacticalItem takes 0 back to 6.
void MenuVariables::NextTacticalItem() {
    tacticalIndex = tacticalIndex >= 6 ? 0 : tacticalIndex + 1;
}
void MenuVariables::PrevTacticalItem() {
    tacticalIndex = tacticalIndex <= 0 ? 6 : tacticalIndex - 1;
}
void MenuVariables::NextGearItem() {
    gearIndex = gearIndex >= 4 ? 0 : gearIndex + 1;
}
void MenuVariables::PrevGearItem() {
    gearIndex = gearIndex <= 0 ? 4 : gearIndex - 1;
}

// Cycles officer 12, the one "Player" resolves to, through personalities 0 to 4: 4 steps to 5,
// which wraps to 0. The sixth key in kPersonalityKeys is left out of the cycle.
void NextPlayerPersonality() {
    if (!Menus()) return;
    MenuCareer& c = Menus()->Career();
    const int32_t p = c.GetOfficerPersonality(12) + 1;
    c.SetOfficerPersonality(12, p >= 5 ? 0 : p);
}

void PrevPlayerPersonality() {
    if (!Menus()) return;
    MenuCareer& c = Menus()->Career();
    const int32_t p = c.GetOfficerPersonality(12);
    c.SetOfficerPersonality(12, p <= 0 ? 4 : p - 1);
}

// Special names are answered first, since most of them are not in the attribute table and would
// otherwise end as an unknown type. What remains goes through AttributeType and ResolveSubject
// into the switch. The result is empty without menu services, without an officer, or for a loadout
// value of an officer who has none.
Str MenuVariables::GetMenuVariableText(const char* subject, const char* attribute) {
    MenuServices* s = S();
    if (!s) return Str();
    MenuCareer& career = s->Career();
    // For these two subjects the attribute is the name of a game button, not of a variable.
    if (StrEqualNoCase(subject, "CommandName") || StrEqualNoCase(subject, "KeyName")) {
        const int32_t button = s->FindGameButton(attribute);
        if (button < 0) return Str();
        return StrEqualNoCase(subject, "CommandName") ? s->GameButtonText(button) : s->GameButtonKeyText(button);
    }
    if (StrEqualNoCase(attribute, "MissionReport")) return BuildMissionReport(subject);
    if (StrEqualNoCase(attribute, "Leadership")) return Number(career.GetMissionStat(22, -1, ""));
    if (StrEqualNoCase(attribute, "LeadershipTotal")) return Number(career.SumLeadership());
    if (StrEqualNoCase(attribute, "FullLeaderShip")) return BuildLeadershipReport();
    // Must come before the table lookup, where "Biography" is type 9 and would read the officer's
    // own biography; the player's text follows the chosen personality.
    if (StrEqualNoCase(subject, "Player") && StrEqualNoCase(attribute, "Biography")) {
        const int32_t p = career.GetOfficerPersonality(12);
        return Str::Concat(Menu("Text"), kPersonalityKeys[p >= 0 && p < 6 ? p : 5]);
    }
    int32_t argument = 19;
    const int32_t type = AttributeType(attribute, &argument);
    const int32_t o = ResolveSubject(subject);
    // Tested before the subject, so a misspelt attribute shows this text even when the subject is
    // no officer.
    if (type == kUnknownType) return Str("Houston. We have a problem.");
    // An officer value of no officer, or a loadout value of no loadout, is empty.
    if (o < 0) return Str();
    // Types that read a weapon or an item count; each must pass the Loadout test before the career
    // is asked.
    const bool loadoutType =
        type == 26 || (type >= 28 && type <= 30) || (type >= 32 && type <= 33) || (type >= 36 && type <= 38);
    // Types 26 and 28 to 30 describe the current officer's weapon whatever the subject, so that
    // officer is tested; the counts are read for the subject o.
    if (loadoutType && !Loadout(type == 26 || (type >= 28 && type <= 30) ? currentOfficer : o)) return Str();
    // -1 matches no weapon below, so the weapon cases fall back to "LastWeapon".
    const int32_t primary = Loadout(currentOfficer) ? career.GetPrimaryWeapon(currentOfficer) : -1;
    auto count = [&](int32_t item) { return Number(career.GetLoadoutCount(o, item)); };
    // Puts the count before a menu word: a count of 4 gives "4", a space and the text stored for
    // mag.
    auto withMag = [&](int32_t item, const char* mag) { return Join({count(item).Text(), " ", Menu(mag).Text()}); };
    switch (type) {
    case 0:
        return Number(career.GetOfficerYears(o));
    case 1: {
        const int32_t p = career.GetOfficerPersonality(o);
        return Menu(kPersonalityKeys[p >= 0 && p < 6 ? p : 5]);
    }
    case 2:
        return Join(
            {Menu("Ofcr").Text(), " ", career.GetOfficerFirstName(o).Text(), " ", career.GetOfficerLastName(o).Text()});
    case 3:
        return career.GetOfficerFirstName(o);
    case 4:
        return career.GetOfficerLastName(o);
    case 5:
        return career.GetOfficerNickName(o);
    case 7:
        return career.GetOfficerSerialNumber(o);
    case 9:
        return career.GetOfficerBiography(o);
    case 10:
    case 11:
    case 12:
    case 13: {
        // Types 10 to 13 are medals 0 to 3.
        const int32_t n = career.GetOfficerMedal(o, type - 10);
        return n == 0 ? Str("None") : Number(n);
    }
    case 19:
    case 20:
    case 21:
    case 22:
    case 25: {
        const int32_t r = career.GetOfficerRace(o);
        return Menu(kRaceKeys[r >= 0 && r < 6 ? r : 0]);
    }
    case 23:
        return career.FormatOfficerSerial(o);
    case 24:
        return career.FormatOfficerYears(o);
    case 26:
    case 28: {
        const char* keys[] = {"AR-15", "MP-5", "Benelli", "MP-5SD"};
        return Menu(primary >= 0 && primary < 4 ? keys[primary] : "LastWeapon");
    }
    case 29: {
        const char* keys[] = {"223cal", "9mmHP", "12guage", "9mmHP"};
        return Menu(primary >= 0 && primary < 4 ? keys[primary] : "LastWeapon");
    }
    case 30: {
        const char* keys[] = {"LessLethal", "9mmFMJ", "BREACHING", "9mmFMJ"};
        return Menu(primary >= 0 && primary < 4 ? keys[primary] : "LastWeapon");
    }
    case 32:
        return withMag(15, "8Mag");
    case 33:
        return withMag(16, "8Mag");
    case 36:
        return count(argument);
    case 37:
        // The current officer's weapon picks the item to count, using the item numbers from the
        // attribute table: 9, 13, 11 and 17 here, 10, 14, 12 and 18 for type 38. Weapon 2 shows a
        // bare number without a magazine word.
        switch (primary) {
        case 0:
            return withMag(9, "30Mag");
        case 1:
            return withMag(13, "30Mag");
        case 2:
            return count(11);
        case 3:
            return withMag(17, "30Mag");
        default:
            return Menu("LastWeapon");
        }
    case 38:
        switch (primary) {
        case 0:
            return withMag(10, "5Mag");
        case 1:
            return withMag(14, "30Mag");
        case 2:
            return count(12);
        case 3:
            return withMag(18, "30Mag");
        default:
            return Menu("LastWeapon");
        }
    case 41:
        return Number(career.GetMissionStat(argument, o, ""));
    case 42:
        return Number(career.GetCareerStat(argument, o));
    case 44: {
        // A text of the port's own wins; otherwise the label is the mission's menu text followed
        // by the port number.
        Str text = career.GetEntryPortText(0);
        if (!text.IsEmpty()) return text;
        return Str::Concat(Menu(career.GetMissionName().Text()), Number(career.GetEntryPort(0)).Text());
    }
    case 45:
        return Menu(career.GetStealthMode() ? "StealthOn" : "StealthOff");
    // Known types with no text form, such as the portrait (6) or the tab highlight (39), end here
    // too.
    default:
        return Str("Houston. We have a problem.");
    }
}

ResourceHandle MenuVariables::GetVariableSprite(const char* subject, const char* attribute) {
    MenuServices* s = S();
    // "Current" becomes 0, a number no row of kSubjects uses. The portrait case turns it back into
    // currentOfficer, while the tab highlight gets the 0 as it is.
    const int32_t o = StrEqualNoCase(subject, "Current") ? 0 : ResolveSubject(subject);
    switch (AttributeType(attribute)) {
    case 6: {
        // No officer, no portrait.
        if (o < 0 || !s) return 0;
        const ResourceHandle portrait = s->Career().GetOfficerPortrait(o == 0 ? currentOfficer : o);
        return portrait ? portrait : SpriteNamed("Face20");
    }
    case 39:
        return GetTabHighlightSprite(o, currentOfficer);
    case 40:
        return currentOfficer == 68 ? SpriteNamed("Star") : 0;
    case 43:
        // Night is the fallback: it is used for any flag but 1 and also without menu services.
        return SpriteNamed(s && s->Career().GetMissionDayFlag() == 1 ? "vesk_van_DAY" : "vesk_van_NIGHT");
    default:
        return SpriteNamed("Face20");
    }
}

int32_t MenuVariables::GetVariableFrame(const char* subject, const char* attribute) {
    MenuServices* s = S();
    if (!s) return 0;
    MenuCareer& career = s->Career();
    // Answered before the subject is resolved, because it counts events of the whole mission:
    // frame 1 while there are none, 0 after the first.
    if (StrEqualNoCase(attribute, "Alive")) return career.CountCurrentMissionEvents(4, 0) < 1 ? 1 : 0;
    const int32_t o = ResolveSubject(subject);
    if (o < 0) return 0;
    if (StrEqualNoCase(attribute, "Health")) return career.GetOfficerHealth(o) < 100 ? 1 : 0;
    const int32_t type = AttributeType(attribute);
    // One statistic packs two medal numbers, the first in the low 16 bits and the second in the
    // high 16; 65535 in a half means no medal.
    const uint32_t medals = static_cast<uint32_t>(career.GetMissionStat(20, o, ""));
    switch (type) {
    case 8:
    case 28:
        return Loadout(o) ? career.GetPrimaryWeapon(o) : 0;
    case 10:
    case 11:
    case 12:
    case 13: {
        const int32_t m = type - 10, n = career.GetOfficerMedal(o, m);
        // Each medal has two frames after the shared empty frame 0, one for a single award and one
        // for several. Medal 2 gives 5 for one award and 6 for two or more.
        return n == 1 ? 2 * (m + 1) - 1 : n < 1 ? 0 : 2 * (m + 1);
    }
    case 16:
        // The signed cast turns 65535 into -1, so no medal gives frame 0 and medal number 2 gives
        // frame 3.
        return static_cast<int16_t>(medals & 0xFFFF) + 1;
    case 17:
        // Keeps the second medal hidden while the first one's movie has its turn.
        if (medalMovieState == 1 && (o == 68 || o == 12)) return 0;
        return static_cast<int16_t>(medals >> 16) + 1;
    case 18:
        return career.GetMissionStat(21, o, "");
    case 19:
    case 20:
    case 21:
    case 22:
        // Types 19 to 22 become ranks 1 to 4.
        return career.HasYearsForRank(o, type - 18) ? 1 : 0;
    case 25:
        return career.GetOfficerRace(o);
    // The selection belongs to the menu, not to an officer, yet the subject must still resolve or
    // the frame is 0.
    case 34:
        return tacticalIndex;
    case 35:
        return gearIndex;
    default:
        return 0;
    }
}

// Picks a movie by screen, and "None" means there is nothing to play. For the debrief it also
// steps medalMovieState: 0 before the start, 1 for the first medal's movie, 2 for the second's
// turn, 3 when finished. OnVariableMovieDone makes the steps that wait for a movie to end.
Str MenuVariables::GetVariableMovie(const char* screen, const char* variable) {
    MenuServices* s = S();
    if (StrEqualNoCase(screen, "Main")) {
        int32_t n;
        // Draws again until the number differs from the last one, so the same movie never plays
        // twice running.
        do {
            n = NextRandom(movieSeed) % 3;
        } while (n == lastMainMovie);
        lastMainMovie = n;
        const char* movies[] = {"MM_ui_anim01.avi", "MM_ui_anim02.avi", "MM_ui_anim03.avi"};
        return Str(movies[n]);
    }
    if (StrEqualNoCase(screen, "DebriefMain") && s) {
        const uint32_t v = static_cast<uint32_t>(s->Career().GetMissionStat(20, 68, ""));
        if (StrEqualNoCase(variable, "MedalEarned1")) {
            if (medalMovieState != 0 && medalMovieState != 1) return Str("None");
            const uint32_t first = v & 0xFFFF;
            // With no first medal there is no movie whose end could move the state on, so it goes
            // straight to 2 and the second medal gets its turn.
            if (first < 65535) {
                medalMovieState = 1;
                return Str(first <= 3 ? kMedalMovies[first] : "None");
            }
            medalMovieState = 2;
            return Str("None");
        }
        if (StrEqualNoCase(variable, "MedalEarned2")) {
            // The second movie waits for state 2, which keeps the two from playing together.
            if (medalMovieState != 2) return Str("None");
            const uint32_t second = v >> 16;
            if (second == 65535) {
                medalMovieState = 3;
                return Str("None");
            }
            // The state stays 2 until the movie is reported done, so asking again returns the same
            // name.
            return Str(second <= 3 ? kMedalMovies[second] : "None");
        }
    }
    if (StrEqualNoCase(screen, "Van")) return Str("PreMovie.avi");
    return Str("None");
}

// Ending the first movie opens the second one's turn and also lets GetVariableFrame show the
// second medal.
void MenuVariables::OnVariableMovieDone(const char* screen, const char* variable) {
    if (!StrEqualNoCase(screen, "DebriefMain")) return;
    if (StrEqualNoCase(variable, "MedalEarned1")) medalMovieState = 2;
    if (StrEqualNoCase(variable, "MedalEarned2")) medalMovieState = 3;
}

// Builds a key from screen, variable and suffix, as in "DebriefMainMedalEarned1Noun", and looks it
// up. The van's voice depends on the mission, so there the mission name stands between "Voice" and
// the suffix.
Str MenuVariables::VoiceText(const char* screen, const char* variable, const char* suffix) {
    if (StrEqualNoCase(screen, "Van") && StrEqualNoCase(variable, "Voice") && S())
        return Menu(Join({"Voice", S()->Career().GetMissionName().Text(), suffix}).Text());
    return Menu(Join({screen, variable, suffix}).Text());
}

Str MenuVariables::GetVoiceNounText(const char* screen, const char* variable) {
    return VoiceText(screen, variable, "Noun");
}
Str MenuVariables::GetVoiceVerbText(const char* screen, const char* variable) {
    return VoiceText(screen, variable, "Verb");
}
Str MenuVariables::GetVoiceCaseText(const char* screen, const char* variable) {
    return VoiceText(screen, variable, "Case");
}

// A tab whose number is the current officer's own gets a highlight by number. Any other is taken
// as a position and coloured by the role it holds: red for 69 and 70, blue for the rest,
// highlighted when that role is the current officer. A position without a role has no sprite.
ResourceHandle MenuVariables::GetTabHighlightSprite(int32_t officer, int32_t current) {
    if (officer == current) {
        switch (officer) {
        case 69:
            return SpriteNamed("Toptab_Red1_hilite");
        case 70:
            return SpriteNamed("Toptab_Red2_hilite");
        case 71:
            return SpriteNamed("Toptab_Blue1_hilite");
        case 72:
            return SpriteNamed("Toptab_Blue2_hilite");
        default:
            return SpriteNamed(officer >= 1 && officer <= 6 ? "Sq_hilite" : "Top_gray_hilite");
        }
    }
    const int32_t role = S() ? S()->Career().GetRoleOfPosition(officer) : -1;
    if (role == -1) return 0;
    if (role == 69 || role == 70) return SpriteNamed(current == role ? "Botttab_Red_hilite" : "Botttab_Red");
    return SpriteNamed(current == role ? "Botttab_Blue_hilite" : "Botttab_Blue");
}

// Lists the current officer's statistics for one mission in four titled groups, one indented line
// per row with a tab before the number.
Str MenuVariables::BuildMissionReport(const char* mission) {
    MenuServices* s = S();
    if (!s) return Str();
    // The debriefs name no map: "Mission" is the one just played (its record, or the results kept of it).
    if (StrEqualNoCase(mission, "Mission")) mission = "";
    std::string text;
    const std::string indent = "     ";
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, int32_t>> rows, bool last) {
        text += std::string(Menu(title).Text()) + "\n";
        for (const auto& [label, code] : rows)
            text += indent + Menu(label).Text() + "\t" +
                    Number(s->Career().GetMissionStat(code, currentOfficer, mission)).Text() + "\n";
        // A blank line parts the groups; the last one adds none.
        if (!last) text += "\n";
    };
    // The numbers are the codes of kStatNames; the four groups use each of 0 to 14 once.
    group("Suspects", {{"lSHOTSFIRED", 0}, {"lDETAINED", 1}, {"lARRESTED", 2}, {"lINJURED", 3}, {"lFATALITY", 4}},
          false);
    group("Hostages", {{"lSAVED", 5}, {"lRESCUED", 6}, {"lINJURED", 7}, {"lFATALITY", 8}}, false);
    group("Civilians", {{"lSECURED", 9}, {"lSAVED", 10}, {"lINJURED", 11}, {"lFATALITY", 12}}, false);
    group("Officers", {{"lDOWNED", 13}, {"lRESCUED", 14}}, true);
    return Str(text.c_str());
}

Str MenuVariables::BuildLeadershipReport() {
    MenuServices* s = S();
    if (!s) return Str();
    // Needs 17 slots because the rows below read up to index 16. Only 11 to 16 are shown.
    int32_t totals[17] = {};
    s->Career().GetLeadershipScores(totals);
    const std::pair<const char*, int32_t> rows[] = {{"CL_Survival", 11}, {"CL_Force", 12},   {"CL_Respect", 13},
                                                    {"CL_Rescue", 14},   {"CL_Success", 15}, {"CL_Cumulative", 16}};
    std::string text;
    for (size_t i = 0; i < 6; ++i) {
        // The line break goes before every row but the first, so the text doesn't end in an empty
        // line.
        if (i) text += "\n";
        text += std::string(Menu(rows[i].first).Text()) + "\t\t" + Number(totals[rows[i].second]).Text() +
                Menu("PERCENT").Text();
    }
    return Str(text.c_str());
}
