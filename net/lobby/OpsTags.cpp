// The pure rules of the set-up screen's pages: the control tags and the page backgrounds.
#include <cstring>
#include <strings.h>

#include "net/lobby/OpsPrompt.h"

namespace {

// Selects which field of OpsTagContext a tag is tested against. ValueOf needs a case for each
// enumerator, because one without a case would be read as 0.
enum class Tested { kGameType, kScenario, kHost, kLeader1, kLeader2, kElement, kNetwork };

// A tag holds (hides or disables) when the tested value equals the value, or, with "unless", differs from it.
struct Tag {
    // Searched for as a case-sensitive piece of the control's name, so a tag may stand anywhere in
    // it.
    const char* text;
    Tested tested;
    int32_t value;
    bool unless;
};

constexpr Tag kTags[] = {
    {"cooponly", Tested::kGameType, 0, true},     {"deathmatchonly", Tested::kGameType, 1, true},
    {"teamdmonly", Tested::kGameType, 2, true},   {"LMSonly", Tested::kGameType, 3, true},
    {"nocoop", Tested::kGameType, 0, false},      {"nodeathmatch", Tested::kGameType, 1, false},
    {"noteamdm", Tested::kGameType, 2, false},    {"noLMS", Tested::kGameType, 3, false},
    {"stdefault", Tested::kScenario, 0, true},    {"strandom", Tested::kScenario, 1, true},
    {"stscenario", Tested::kScenario, 2, true},   {"nostdefault", Tested::kScenario, 0, false},
    {"nostrandom", Tested::kScenario, 1, false},  {"nostscenario", Tested::kScenario, 2, false},
    {"hostonly", Tested::kHost, 1, true},         {"clientonly", Tested::kHost, 1, false},
    {"leader1only", Tested::kLeader1, 1, true},   {"leader2only", Tested::kLeader2, 1, true},
    {"team1only", Tested::kElement, 1, true},     {"team2only", Tested::kElement, 2, true},
    {"noteam1", Tested::kElement, 1, false},      {"noteam2", Tested::kElement, 2, false},
    {"lanonly", Tested::kNetwork, 1, true},       {"qenonly", Tested::kNetwork, 2, true},
    {"nolan", Tested::kNetwork, 1, false},        {"noqen", Tested::kNetwork, 2, false},
};

int32_t ValueOf(Tested tested, const OpsTagContext& c) {
    switch (tested) {
    case Tested::kGameType:
        return c.gameType;
    case Tested::kScenario:
        return c.scenarioKind;
    case Tested::kHost:
        return c.host;
    case Tested::kLeader1:
        return c.leader1;
    case Tested::kLeader2:
        return c.leader2;
    case Tested::kElement:
        return c.localElement;
    case Tested::kNetwork:
        return c.network;
    }
    return 0;
}

// One row per page. Both arrays are indexed by game type 0 to 3, and in each row type 3 shows the
// same picture as type 1.
struct PageBackgrounds {
    const char* page;
    const char* multiplayer[4];
    const char* single[4];
};

// Tested in this order: "OpsGear2" before "OpsGear".
constexpr PageBackgrounds kPages[] = {
    {"OpsOps",
     {"V2_Ops-COOP_background", "V2_Ops-DM_background", "V2_Ops-TDM_background", "V2_Ops-DM_background"},
     {"MC_Element_back", "MC_Element_DM_back", "MC_Element_TDM_back", "MC_Element_DM_back"}},
    {"OpsMap",
     {"Map-COOP_background", "Map-COOP_background", "Map-COOP_background", "Map-COOP_background"},
     {"MC_Mission_background", "MC_Mission_background", "MC_Mission_background", "MC_Mission_background"}},
    {"OpsGear2",
     {"Weap-COOP_background", "Weap-DM_background", "Weap-TDM_background", "Weap-DM_background"},
     {"MC_Weap_background", "MC_Weap_DM_background", "MC_Weap_TDM_background", "MC_Weap_DM_background"}},
    {"OpsGear",
     {"Gear-COOP_background", "Gear-DM_background", "Gear-TDM_background", "Gear-DM_background"},
     {"MC_Gear_background", "MC_Gear_DM_background", "MC_Gear_TDM_background", "MC_Gear_DM_background"}},
};

} // namespace

// Folds a scenario index into the kinds the tags compare with: -2 gives 0, -1 gives 1, and an
// index from 0 up gives 2.
int32_t OpsScenarioKind(int32_t scenarioIndex) {
    return scenarioIndex >= 0 ? 2 : scenarioIndex + 2;
}

// Walks the table and stops at the first tag that is in the name and holds, so a name with several
// tags is decided as soon as one of them holds. A null name, or one without tags, gives false.
bool OpsTagDecides(const char* controlName, const OpsTagContext& context) {
    if (!controlName) return false;
    for (const Tag& tag : kTags) {
        if (!std::strstr(controlName, tag.text)) continue;
        const bool equal = ValueOf(tag.tested, context) == tag.value;
        // For "cooponly" in game type 0, equal and unless are both true, so the tag does not hold;
        // in type 1 equal is false and it does. "nocoop" has unless false and gives the opposite
        // answers.
        if (equal != tag.unless) return true;
    }
    return false;
}

// Returns null for a null name and for one that holds no page name, so a caller has to allow for
// both.
const char* OpsPageBackground(const char* promptName, int32_t gameType) {
    if (!promptName) return nullptr;
    // Keeps the index inside the four-entry arrays: -1 reads entry 0 and 7 reads entry 3.
    const int32_t type = gameType < 0 ? 0 : gameType > 3 ? 3 : gameType;
    // The prefix ignores case, while the page name below must match exactly. "MC_OpsGear2" with
    // type 2 gives "MC_Weap_TDM_background".
    const bool single = strncasecmp(promptName, "MC", 2) == 0;
    for (const PageBackgrounds& page : kPages)
        if (std::strstr(promptName, page.page)) return single ? page.single[type] : page.multiplayer[type];
    return nullptr;
}
