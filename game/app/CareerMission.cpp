// The career's mission record: its start, the game events the server reports,
// the objectives' states and the mission's result, statistics and summary.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/Career.h"
#include "game/app/CareerWorld.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/ObjectiveText.h"
#include "game/app/ObjectivesPage.h"
#include "game/app/ScenarioInfo.h"
#include "game/data/MODataTable.h"

namespace {

// While this cheat is on, EvaluateObjective reports every objective as completed.
constexpr uint32_t kCheatAllObjectives = 4096;

const GameSetup* QuerySetup() {
    const GameStateSource* source = GetGameStateSource();
    return source ? &source->GetQuerySetup() : nullptr;
}

// BuildObjectives reads a negative choice as the map's own or random objectives, and any other as
// a scenario. Without a game setup the standard choice applies.
int32_t ScenarioChoice() {
    const GameSetup* setup = QuerySetup();
    return setup ? setup->scenarioIndex : kScenarioStandard;
}

// Saturates instead of wrapping, so 300 is reported as 255 and -1 as 0. The summary and the
// results use it to fit counters into bytes.
uint8_t Byte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

uint16_t Word(int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535));
}

// An objective is settled once enough of its people have met an end. A rescue of three with two
// evacuated and one killed sums to 3, so it takes no more events. Downed characters don't count,
// as they may still be killed or evacuated.
bool IsSettled(const MissionObjective& objective) {
    int64_t sum = static_cast<int64_t>(objective.killedAsThreat) + objective.killedAsNonThreat + objective.escaped +
                  objective.evacuated;
    const int32_t type = objective.type;
    if (type == kObjectiveArrest || type == kObjectiveDefuseBombs || type == kObjectiveSecureEvidence ||
        type == kObjectiveRequireEvents || type == kObjectivePreventEvents) {
        // For bombs, evidence and officer events, secured is the counter the recording functions
        // raise. Without it these objectives would never settle.
        sum += objective.secured;
    }
    return sum >= objective.requiredCount;
}

// Whether an event may still change the objective.
bool IsOpen(const MissionObjective* objective) {
    // An objective for a whole target never closes. Null gives false, so the result of a failed
    // FindObjective can be passed straight in.
    return objective && (objective->wholeTarget || !IsSettled(*objective));
}

void Lower(int32_t& counter) {
    if (counter > 0) --counter;
}

bool IsKill(uint32_t type) {
    return type == kEventKilledThreat || type == kEventKilledNonThreat;
}

bool IsDown(uint32_t type) {
    return type == kEventDownedThreat || type == kEventDownedNonThreat;
}

// Being downed or killed counts as hurt too, so a character killed outright is recognised without
// an earlier shot event.
bool IsHurt(uint32_t type) {
    return type == kEventShotThreat || type == kEventShotNonThreat || IsDown(type) || IsKill(type);
}

// The counters of one kind of character that no objective covers.
struct LooseCounters {
    // Both pointers lead into the running MissionRecord, so raising them changes the record
    // itself.
    int32_t* evacuated;
    int32_t* killed;
};

} // namespace

// Gives a world that does nothing when none is set, so callers need no null check. It reports no
// server game, which makes RecordGameEvent return at once.
CareerWorld& Career::World() const {
    struct NullWorld final : CareerWorld {
        void ListCharacters(std::vector<CareerCharacterView>& out) const override { out.clear(); }
        float GameTime() const override { return 0.0f; }
        bool HasServerGame() const override { return false; }
        void SendObjectiveToClients(const uint8_t (&)[kPackedObjectiveSize]) override {}
        void PauseBeforeObjectives() override {}
        bool SlotHasPlayer(int32_t) const override { return false; }
    };
    static NullWorld none;
    return world_ ? *world_ : none;
}

// Starts a new record from the characters now in the world. Any running record is discarded
// without being filed, so a career mission has to go through FinishMission first.
void Career::BeginMission() {
    // A single mission starts its totals from scratch, while a career carries them from one
    // mission to the next.
    if (!inCareer_) totals_.Init();
    objectives_.reset();
    current_ = std::make_unique<MissionRecord>();
    current_->name.Assign(currentMission_.Text());
    current_->totalsA.Init();
    current_->totalsB.Init();
    // Until the record is scored, elapsed holds the game time of the start and not a duration.
    // ElapsedSeconds subtracts it from the present time.
    current_->elapsed = World().GameTime();

    std::vector<CareerCharacterView> characters;
    World().ListCharacters(characters);
    for (const CareerCharacterView& view : characters) {
        auto entry = std::make_unique<MissionCharacter>();
        entry->name = view.name;
        entry->charId = view.charId;
        // The view's role becomes the character's index, which CountMissionEvents passes on to
        // pick out the events about this character.
        entry->index = view.role;
        entry->type = view.type;
        entry->health = static_cast<uint8_t>(view.health);
        current_->characters.push_back(std::move(entry));
    }
    BuildObjectives(characters, false);
    // The record shares the table with objectives_ and doesn't copy it, so counters raised during
    // play show in both.
    current_->objectives = objectives_;
    // Clears the mark of the previous results, which would otherwise let GetMissionRecord hide the
    // new record.
    resultsReceived_ = false;
    DebugPrint("Mission '%s' begun with %d characters and %d objectives", current_->name.Text(),
               static_cast<int>(current_->characters.size()), objectives_ ? objectives_->Count() : 0);
}

void Career::LoadMissionObjectives() {
    std::vector<CareerCharacterView> characters;
    World().ListCharacters(characters);
    // Only a host playing a scenario sends the objectives out as they are built.
    BuildObjectives(characters, IsHost() && ScenarioChoice() >= 0);
    if (current_ && !current_->objectives) current_->objectives = objectives_;
}

// Replaces the objectives for the current setup. A deathmatch leaves objectives_ null; any other
// game gets a table, which may be empty, so readers must handle both.
void Career::BuildObjectives(const std::vector<CareerCharacterView>& characters, bool sendToClients) {
    objectives_.reset();
    if (IsDeathmatchGame()) return;
    int32_t suspects = 0;
    int32_t others = 0;
    for (const CareerCharacterView& view : characters) {
        if (view.type == kCharTypeSuspect)
            ++suspects;
        else if (view.type == kCharTypeCivilian || view.type == kCharTypeHostage)
            ++others;
    }
    auto table = std::make_shared<MODataTable>();
    const int32_t choice = ScenarioChoice();
    if (choice < 0) {
        // The map's own objectives are found by section name: a map named "Airport" would use
        // "Objectives_Airport".
        const std::string section = std::string("Objectives_") + GetMapName();
        table->ReadObjectives("objectives.dat", section.c_str());
        if (table->Count() == 0) DebugPrint("Section '%s' not found in objectives.dat", section.c_str());
        ReleaseObjectiveTexts();
        const GameSetup* setup = QuerySetup();
        // A drop-in mission brings its own texts and objectives file, and the valor events are
        // read again along with them.
        if (setup && setup->dropInMission) {
            MergeObjectiveTexts("MissionObjectives.dat");
            table->ReadObjectives("MissionObjectives.dat", "Objectives");
            LoadValorTable();
        }
        if (choice == kScenarioRandom) {
            // The objective asks for all the suspects counted above, so six suspects give a
            // required count of 6. With no suspects it is left out, because a required count of 0
            // would be met from the start.
            if (suspects > 0) AddObjective(*table, "Suspect", kObjectiveNeutralize, suspects, "OrdertoChaos");
            if (others > 0) {
                AddObjective(*table, "Civilian", kObjectiveSave, others, "RescueUnknownNumberCivilian");
            }
        }
    } else if (const ScenarioInfo* scenario = World().CurrentScenario()) {
        for (const ScenarioObjective& wanted : scenario->objectives) {
            AddObjective(*table, wanted.target.Text(), ParseObjectiveType(wanted.kind.Text()), wanted.count,
                         wanted.textKey.Text());
        }
    }
    // The table is published only when complete. Until here objectives_ is null and not half
    // filled.
    objectives_ = std::move(table);
    if (!sendToClients) return;
    for (int32_t i = 0; i < objectives_->Count(); ++i) {
        const MissionObjective* objective = objectives_->GetEntry(i);
        if (!objective) continue;
        // The pause is asked for once, ahead of the first entry, and not before each message.
        if (i == 0) World().PauseBeforeObjectives();
        uint8_t packed[kPackedObjectiveSize];
        PackedObjective(*objective).Write(packed);
        World().SendObjectiveToClients(packed);
    }
}

void Career::AddObjective(MODataTable& table, const char* name, int32_t type, int32_t count, const char* textKey) {
    MissionObjective objective;
    objective.characterName.Assign(name);
    objective.type = type;
    objective.requiredCount = count;
    objective.textKey.Assign(textKey);
    table.Add(objective);
}

// Creates the table on demand, so records can be added one by one after DeleteObjectives has
// removed the old one.
void Career::AddObjectiveRecord(const MissionObjective& objective) {
    if (!objectives_) objectives_ = std::make_shared<MODataTable>();
    objectives_->Add(objective);
}

void Career::DeleteObjectives() {
    objectives_.reset();
}

// Gives a pointer into the table so that callers can raise its counters. It becomes invalid when
// objectives_ is released or rebuilt, so it shouldn't be kept.
MissionObjective* Career::FindObjective(const char* name, int32_t type) const {
    return objectives_ && name ? objectives_->Find(name, type) : nullptr;
}

// Books one event reported by the server. The event is logged, the target's own flags are set, and
// then one place counts it: an open objective that covers the target, or the record's loose
// counters. It works only where the server game runs and a record exists.
void Career::RecordGameEvent(uint32_t word) {
    if (IsDeathmatchGame() || !World().HasServerGame() || !current_) return;
    MissionRecord& record = *current_;
    // Logged before the target is looked up, so events about characters missing from the record
    // stay in the list that CountEvents and CheckMissionFailures use.
    record.events.push_back(word);
    const uint32_t type = GameEventType(word);
    MissionCharacter* target = record.FindCharacterByIndex(GameEventTarget(word));
    DebugPrint("Game event %s about %u by %u%s", GameEventTypeName(static_cast<int32_t>(type)), GameEventTarget(word),
               GameEventActor(word), target ? "" : " (no such character)");
    if (!target) return;

    if (type == kEventFiredShot) {
        // Shots are counted at the target, and the count stops at 65535 instead of wrapping to 0.
        if (target->firedAt < 0xFFFF) ++target->firedAt;
        const uint32_t actor = GameEventActor(word);
        // Actors 0 to 9 are the player slots; only their shots at suspects are credited to the
        // shooter.
        if (target->type == kCharTypeSuspect && actor <= 9) {
            if (MissionCharacter* shooter = record.FindCharacterByIndex(actor);
                shooter && shooter->shotsAtSuspects < 0xFFFF)
                ++shooter->shotsAtSuspects;
        }
        // A shot fired changes no objective and no outcome flag, so the rest is skipped.
        return;
    }
    // The flags of earlier events decide what a kill or an evacuation undoes.
    const bool wasDowned = target->downed != 0;
    const bool wasEvacuated = target->evacuated != 0;
    // Must be read before the switch below sets the flags, or the first injury would already look
    // like an earlier one.
    const bool wasHurt = target->shot || target->downed || target->killedAsThreat || target->killedAsNonThreat;
    // Outcomes are flags, so repeating an event doesn't add up, while equipment and evidence count
    // each use.
    switch (type) {
    case kEventShotThreat:
    case kEventShotNonThreat:
        target->shot = 1;
        break;
    case kEventDownedThreat:
    case kEventDownedNonThreat:
        target->downed = 1;
        break;
    case kEventKilledThreat:
        target->killedAsThreat = 1;
        break;
    case kEventKilledNonThreat:
        target->killedAsNonThreat = 1;
        break;
    case kEventSecured:
        target->secured = 1;
        break;
    case kEventEvacuated:
        target->evacuated = 1;
        break;
    case kEventUsedFlashbang:
        ++target->flashbangs;
        break;
    case kEventUsedCSGas:
        ++target->gas;
        break;
    case kEventUsedSemtex:
        ++target->c2;
        break;
    case kEventSecuredEvidence:
        ++target->evidence;
        break;
    default:
        break;
    }

    const char* name = target->name.Text();
    MissionObjective* objective = nullptr;
    LooseCounters loose{nullptr, nullptr};
    switch (target->type) {
    case kCharTypeSuspect:
        // An objective naming this suspect wins over the general "suspect" one, and arrest wins
        // over neutralize at each level. The event is thus counted in one objective only, even
        // when several would fit.
        objective = FindObjective(name, kObjectiveArrest);
        if (!objective) objective = FindObjective(name, kObjectiveNeutralize);
        if (!objective) objective = FindObjective("suspect", kObjectiveArrest);
        if (!objective) objective = FindObjective("suspect", kObjectiveNeutralize);
        loose = {&record.suspectsEvacuated, &record.suspectsKilled};
        break;
    case kCharTypeCivilian:
        objective = FindObjective(name, kObjectiveSave);
        if (!objective) objective = FindObjective("Civilian", kObjectiveSave);
        loose = {&record.civiliansEvacuated, &record.civiliansKilled};
        break;
    case kCharTypeHostage:
        objective = FindObjective(name, kObjectiveRescue);
        if (!objective) objective = FindObjective("Hostage", kObjectiveRescue);
        loose = {&record.hostagesEvacuated, &record.hostagesKilled};
        break;
    case kCharTypeOfficer:
        // Officers have their own rules and counters, so none of the objective code below applies
        // to them.
        RecordOfficerEvent(record, *target, type, wasDowned);
        return;
    default:
        return;
    }
    // Done before the objective code because that code may return. Someone first shot and later
    // killed is counted once, at the shot.
    if (target->type != kCharTypeSuspect && IsHurt(type) && !wasHurt) RecordInnocentHurt(target->type);

    // An objective that is missing or settled lets the event through to the loose counters below.
    if (IsOpen(objective)) {
        if (IsDown(type)) {
            ++objective->downed;
        } else if (IsKill(type)) {
            ++(type == kEventKilledThreat ? objective->killedAsThreat : objective->killedAsNonThreat);
            // A kill takes back an earlier evacuation, so the same person isn't counted under both
            // outcomes.
            if (wasEvacuated) Lower(objective->evacuated);
            if (wasDowned) {
                Lower(objective->downed);
                // Clearing the flag along with the counter keeps a later event about the same
                // character from lowering the count a second time. For one downed and then killed,
                // downed goes from 1 back to 0 and a kill counter rises to 1.
                target->downed = 0;
            }
        } else if (type == kEventSecured) {
            ++objective->secured;
        } else if (type == kEventEscaped && target->type == kCharTypeSuspect) {
            ++objective->escaped;
        } else if (type == kEventEvacuated) {
            ++objective->evacuated;
            if (wasDowned) {
                Lower(objective->downed);
                target->downed = 0;
            }
        }
        return;
    }
    // Without an open objective only kills and evacuations are counted. A downed character is
    // known just by its flag, which either outcome clears.
    if (IsKill(type)) {
        ++*loose.killed;
        if (wasEvacuated) Lower(*loose.evacuated);
        target->downed = 0;
    } else if (type == kEventEvacuated) {
        ++*loose.evacuated;
        target->downed = 0;
    }
}

// Counts what happens to officers and what they achieve. wasDowned must be the state before this
// event, as the caller has already updated the flags.
void Career::RecordOfficerEvent(MissionRecord& record, MissionCharacter& officer, uint32_t type, bool wasDowned) {
    if (IsDown(type)) {
        ++record.officersDowned;
        return;
    }
    if (type == kEventEvacuated) {
        ++record.officersEvacuated;
        // An officer evacuated after being downed moves from one count to the other instead of
        // standing in both.
        if (wasDowned) {
            Lower(record.officersDowned);
            officer.downed = 0;
        }
        return;
    }
    if (type == kEventDefusedBomb) {
        MissionObjective* objective = FindObjective("Officer", kObjectiveDefuseBombs);
        // A defused bomb goes to the objective while that is open. Extra bombs, or bombs without
        // an objective, go to the record's own counter.
        if (IsOpen(objective))
            ++objective->secured;
        else
            ++record.bombsDefused;
        return;
    }
    if (type == kEventSecuredEvidence) {
        // Without an open objective nothing is added here; RecordGameEvent has already raised the
        // character's own evidence count.
        if (MissionObjective* objective = FindObjective("Officer", kObjectiveSecureEvidence); IsOpen(objective))
            ++objective->secured;
        return;
    }
    const char* eventName = GameEventTypeName(static_cast<int32_t>(type));
    // For other events the event's name serves as the objective's target name. A required event is
    // looked for before a forbidden one, so if both exist under one name only the required one
    // counts.
    MissionObjective* objective = FindObjective(eventName, kObjectiveRequireEvents);
    if (!objective) objective = FindObjective(eventName, kObjectivePreventEvents);
    if (IsOpen(objective)) ++objective->secured;
}

// "No civilian may be hurt": a PreventEvents objective named after the people it guards, "civilian" for
// civilians and hostages alike or "hostage" for hostages, counts each one of them hurt, once. The events'
// own names are the officers' (a PreventEvents named ShotNonThreat forbids an officer being shot).
void Career::RecordInnocentHurt(uint32_t targetType) {
    MissionObjective* objective = FindObjective("civilian", kObjectivePreventEvents);
    // Hostages fall under "civilian" first, so with both objectives present a hurt hostage raises
    // only that one.
    if (!objective && targetType == kCharTypeHostage) objective = FindObjective("hostage", kObjectivePreventEvents);
    if (IsOpen(objective)) ++objective->secured;
}

MissionRecord* Career::GetMissionRecord(const char* mission) const {
    // Once results have arrived and the game screen is closed, no record is returned in these
    // modes, which makes GetMissionStat turn to the received results.
    if ((IsMultiplayer() || IsSinglePlayerMode()) && resultsReceived_ && !World().InGameScreen()) return nullptr;
    // An empty or null name means the running mission. The running record is also preferred over a
    // filed one of the same name, as happens during a replay.
    if (current_ && (!mission || !*mission || StrEqualNoCase(mission, current_->name.Text()))) return current_.get();
    if (!mission || !*mission) return nullptr;
    for (const auto& record : history_) {
        if (StrEqualNoCase(record->name.Text(), mission)) return record.get();
    }
    return nullptr;
}

// Works out the state of one objective: 0 for open, 1 for completed, 2 for failed. The bytes in
// the summary are capped, but the decision uses the full counters, so large numbers don't distort
// it.
int32_t Career::EvaluateObjective(const MissionRecord* record, const MissionObjective& objective,
                                  ObjectiveSummary& summary) const {
    summary.bytes[ObjectiveSummary::kKilledAsThreat] = Byte(objective.killedAsThreat);
    summary.bytes[ObjectiveSummary::kKilledAsNonThreat] = Byte(objective.killedAsNonThreat);
    summary.bytes[ObjectiveSummary::kEvacuated] = Byte(objective.evacuated);
    summary.bytes[ObjectiveSummary::kEscaped] = Byte(objective.escaped);
    summary.bytes[ObjectiveSummary::kSecured] = Byte(objective.secured);
    summary.bytes[ObjectiveSummary::kDowned] = Byte(objective.downed);
    summary.bytes[ObjectiveSummary::kRequired] = Byte(objective.requiredCount);

    const int64_t killedT = objective.killedAsThreat;
    const int64_t killedN = objective.killedAsNonThreat;
    const int64_t evacuated = objective.evacuated;
    const int64_t escaped = objective.escaped;
    const int64_t required = objective.requiredCount;
    const bool whole = objective.wholeTarget != 0;
    int32_t state = 0;
    switch (objective.type) {
    case kObjectiveArrest:
        // For a whole target one event decides. With a number, completion is tested before
        // failure: of three, two evacuated and one killed as a threat gives 3 and completes, while
        // two evacuated and one escaped fails.
        if (whole)
            state = escaped || killedN ? 2 : killedT || evacuated ? 1 : 0;
        else
            state = evacuated + killedT == required ? 1 : killedN || escaped ? 2 : 0;
        break;
    case kObjectiveNeutralize:
        // Neutralizing accepts any kill, threat or not, as well as an evacuation; only an escape
        // can fail it.
        if (whole)
            state = killedT || killedN || evacuated ? 1 : escaped ? 2 : 0;
        else
            state = evacuated + killedT + killedN == required ? 1 : escaped ? 2 : 0;
        break;
    case kObjectiveRescue:
    case kObjectiveSave:
        // Enough evacuations win over deaths. With two required, two evacuated and one killed
        // still completes, while one evacuated and one killed fails.
        if (whole)
            state = evacuated ? 1 : killedT || killedN ? 2 : 0;
        else
            state = evacuated >= required ? 1 : killedT || killedN ? 2 : 0;
        break;
    case kObjectiveDefuseBombs:
    case kObjectiveSecureEvidence:
    case kObjectiveRequireEvents:
        // These are either reached or still open; they have no failing state here.
        state = objective.secured >= required ? 1 : 0;
        break;
    case kObjectivePreventEvents:
        // Fails as soon as enough of the forbidden events have happened. It completes only when
        // the record's stored result is already 1, since the event could still occur until then.
        state = objective.secured >= required ? 2 : record && record->result == 1 ? 1 : 0;
        break;
    default:
        break;
    }
    // Applied last, so the cheat also overrides a failure.
    if (IsCheatOn(kCheatAllObjectives)) state = 1;
    summary.bytes[ObjectiveSummary::kState] = static_cast<uint8_t>(state);
    return state;
}

// Looks for failures that don't depend on any objective's counters. The four flags are cleared
// first, so they are valid even when the record is null and the answer is false.
bool Career::CheckMissionFailures(const MissionRecord* record, bool& allDown, bool& civilianKilled, bool& hostageKilled,
                                  bool& suspectKilled) const {
    allDown = civilianKilled = hostageKilled = suspectKilled = false;
    if (!record) return false;
    if (IsMultiplayer()) {
        // Assumed true until one officer disproves it: character id below 10, health of at least
        // 16, and led by a client or, if the setup assumes AI, by anyone. With no characters
        // listed, the team counts as down.
        allDown = true;
        const GameSetup* setup = QuerySetup();
        const bool assumeAI = setup && setup->assumeAI != 0;
        std::vector<CareerCharacterView> characters;
        World().ListCharacters(characters);
        for (const CareerCharacterView& view : characters) {
            if (view.charId < 10 && view.health >= 16 && (view.clientControlled || assumeAI)) allDown = false;
        }
    }
    // One neutralize objective for anybody is enough to keep the killing of a non-threatening
    // suspect from failing the mission.
    bool anyNeutralize = false;
    if (objectives_) {
        for (int32_t i = 0; i < objectives_->Count(); ++i) {
            const MissionObjective* objective = objectives_->GetEntry(i);
            if (objective && objective->type == kObjectiveNeutralize) anyNeutralize = true;
        }
    }
    // Outside network and single missions, the loss of character 0 ends the mission for the team.
    const bool checkPlayer = !IsSinglePlayerMode() && !IsMultiplayer();
    for (const uint32_t word : record->events) {
        const uint32_t type = GameEventType(word);
        if (type != kEventKilledNonThreat && type != kEventDownedNonThreat) continue;
        const MissionCharacter* actor = record->FindCharacterByIndex(GameEventActor(word));
        const bool byOfficer = actor && actor->type == kCharTypeOfficer;
        // An event whose actor isn't in the record counts as not caused by an officer.
        if (checkPlayer && !byOfficer && GameEventTarget(word) == 0) allDown = true;
        if (!byOfficer || type != kEventKilledNonThreat) continue;
        const MissionCharacter* target = record->FindCharacterByIndex(GameEventTarget(word));
        if (!target) continue;
        const char* name = target->name.Text();
        // A character with an objective of their own is judged by that objective, so the general
        // rule mustn't fail the mission for the same death.
        if (FindObjective(name, kObjectiveArrest) || FindObjective(name, kObjectiveNeutralize) ||
            FindObjective(name, kObjectiveSave) || FindObjective(name, kObjectiveRescue)) {
            continue;
        }
        if (target->type == kCharTypeHostage)
            hostageKilled = true;
        else if (target->type == kCharTypeCivilian)
            civilianKilled = true;
        else if (target->type == kCharTypeSuspect && !anyNeutralize)
            suspectKilled = true;
    }
    return allDown || civilianKilled || hostageKilled || suspectKilled;
}

// Returns 0 for undecided, 1 for success and 2 for failure. Without a record the last summary
// answers, and a filed record gives its stored result. Only the running mission is worked out
// afresh.
uint32_t Career::GetMissionResult(MissionRecord* record) const {
    if (IsDeathmatchGame()) return 0;
    if (!record) return summaryHeader_.result;
    if (record != current_.get()) return record->result;
    bool allDown = false, civilian = false, hostage = false, suspect = false;
    // Success is the starting point, so a mission without failures and without objectives counts
    // as won.
    uint32_t result = 1;
    if (CheckMissionFailures(record, allDown, civilian, hostage, suspect)) {
        result = 2;
    } else if (objectives_) {
        // The loop goes on after an open objective because a later one may have failed. States 1,
        // 0, 2 give 2, while 1, 0, 1 give 0.
        for (int32_t i = 0; i < objectives_->Count() && result != 2; ++i) {
            const MissionObjective* objective = objectives_->GetEntry(i);
            if (!objective) continue;
            ObjectiveSummary summary;
            const int32_t state = EvaluateObjective(record, *objective, summary);
            // An open PreventEvents doesn't hold back success. It waits for the result to become 1
            // itself, so the mission could otherwise never be won.
            if (state == 2)
                result = 2;
            else if (state == 0 && objective->type != kObjectivePreventEvents)
                result = 0;
        }
    }
    // Stored because EvaluateObjective reads it for PreventEvents, and because a filed record is
    // later answered from this field.
    record->result = result;
    return result;
}

void Career::BuildMissionSummary(const MissionRecord* wanted, MissionSummaryHeader& header,
                                 std::vector<ObjectiveSummary>& summaries) {
    // GetMissionResult writes the result into the record, hence the cast. Null asks for the
    // running mission.
    MissionRecord* record = const_cast<MissionRecord*>(wanted ? wanted : current_.get());
    // Both outputs are cleared before the early return, so a caller without a record gets an empty
    // summary and not old data.
    header = MissionSummaryHeader{};
    summaries.clear();
    if (!record) return;
    // The running mission uses the live table; a filed one uses the table it took along.
    const MODataTable* table = record == current_.get() ? objectives_.get() : record->objectives.get();
    if (table) {
        for (int32_t i = 0; i < table->Count(); ++i) {
            const MissionObjective* objective = table->GetEntry(i);
            if (!objective) continue;
            ObjectiveSummary summary;
            EvaluateObjective(record, *objective, summary);
            summaries.push_back(summary);
        }
    }
    header.result = Byte(GetMissionResult(record));
    // The order is part of the header's layout: officers downed is counter 0 and bombs defused is
    // counter 8. Readers of the header depend on it.
    const int32_t counters[9] = {record->officersDowned,    record->officersEvacuated,  record->hostagesEvacuated,
                                 record->hostagesKilled,    record->civiliansEvacuated, record->civiliansKilled,
                                 record->suspectsEvacuated, record->suspectsKilled,     record->bombsDefused};
    for (int32_t i = 0; i < 9; ++i)
        header.counters[i] = Byte(counters[i]);
    bool allDown = false, civilian = false, hostage = false, suspect = false;
    CheckMissionFailures(record, allDown, civilian, hostage, suspect);
    header.allDown = allDown;
    header.hostageKilled = hostage;
    header.civilianKilled = civilian;
    header.suspectKilled = suspect;
    header.elapsedSeconds = Word(static_cast<int64_t>(ElapsedSeconds(*record)));
    // The host keeps what it sends, as a client keeps what it receives.
    if (record == current_.get()) {
        summaryHeader_ = header;
        summaries_ = summaries;
    }
}

// Builds the page from the kept summary, which a client has received and a host has filled in
// itself, so both can use it.
Str Career::FormatObjectivesText() const {
    ObjectivesPageInput input;
    input.stats = summaryHeader_;
    input.statuses = summaries_.data();
    input.count = static_cast<int32_t>(summaries_.size());
    input.objectives = objectives_.get();
    input.final = true;
    if (current_) {
        input.bombDetonated = current_->CountEvents(kEventBombExploded, -1) > 0;
        // elapsed is a duration only in a scored record; before that it is the start time and
        // would show a false length.
        if (current_->scored) input.finalSeconds = static_cast<int32_t>(current_->elapsed);
    }
    Str text;
    BuildObjectivesText(input, text);
    return text;
}

void Career::SetMissionSummary(const MissionSummaryHeader& header, const ObjectiveSummary* summaries, int32_t count) {
    summaryHeader_ = header;
    summaries_.clear();
    // Null or a count of 0 leaves the list empty, so entries of an earlier summary don't remain.
    if (summaries && count > 0) summaries_.assign(summaries, summaries + count);
}

float Career::ElapsedSeconds(const MissionRecord& record) const {
    // A mission begun at game time 12.5 and not yet scored gives 60 seconds when the clock stands
    // at 72.5.
    return record.scored ? record.elapsed : World().GameTime() - record.elapsed;
}

namespace {

// Secured, evacuated, shot, killed of the record's characters of the type.
void CountKind(const MissionRecord& record, uint32_t type, int32_t (&out)[4]) {
    // The array is overwritten, not added to. Each character adds at most one to a column, however
    // many events it had, and may appear in several columns.
    std::fill(std::begin(out), std::end(out), 0);
    for (const auto& entry : record.characters) {
        if (entry->type != type) continue;
        out[0] += entry->secured != 0;
        out[1] += entry->evacuated != 0;
        out[2] += entry->shot != 0;
        out[3] += entry->killedAsThreat || entry->killedAsNonThreat;
    }
}

} // namespace

// Answers a numbered statistic from a record. ResultsStat answers the same codes from received
// results, so a change to a code must be made in both.
int32_t Career::RecordStat(MissionRecord& record, int32_t code, int32_t number) const {
    // Codes 1 to 12 are three groups of four: suspects, hostages, civilians, each with secured,
    // evacuated, shot, killed. Code 7 gives 6 / 4 = 1 and 6 % 4 = 2, hostages shot.
    if (code >= 1 && code <= 12) {
        static constexpr uint32_t kTypes[3] = {kCharTypeSuspect, kCharTypeHostage, kCharTypeCivilian};
        int32_t counts[4];
        CountKind(record, kTypes[(code - 1) / 4], counts);
        return counts[(code - 1) % 4];
    }
    // Numbers 68 to 77 become character indexes 0 to 9. For other numbers the personal statistics
    // 15 to 19 are 0.
    const MissionCharacter* player =
        number >= 68 && number <= 77 ? record.FindCharacterByIndex(static_cast<uint32_t>(number - 68)) : nullptr;
    switch (code) {
    case 0: {
        int32_t sum = 0;
        for (const auto& entry : record.characters)
            if (entry->type == kCharTypeSuspect) sum += entry->firedAt;
        return sum;
    }
    case 13:
    case 14: {
        int32_t sum = 0;
        for (const auto& entry : record.characters) {
            if (entry->type != kCharTypeOfficer) continue;
            // An officer counts as down by the flag or by health of 15 or less, the same limit
            // that CheckMissionFailures uses.
            sum += code == 13 ? (entry->downed || entry->health <= 15) : entry->evacuated != 0;
        }
        return sum;
    }
    case 15:
        return player ? player->flashbangs : 0;
    case 16:
        return player ? player->gas : 0;
    case 17:
        return player ? player->c2 : 0;
    case 18:
        return player ? player->firedAt : 0;
    case 19:
        return player ? player->evidence : 0;
    case 20:
        return static_cast<int32_t>(GetAwards(&record, number));
    case 21:
        return GetMissionResult(&record) == 1;
    case 22:
        return record.totalsA.value[LeadershipTotals::kScore];
    default:
        return 0;
    }
}

// Mirrors RecordStat on the results structure. Since its values were capped when the results were
// built, large personal counts can be lower here than in the record.
int32_t Career::ResultsStat(int32_t code, int32_t number) const {
    const MissionResults& r = results_;
    const ResultCounts* kinds[3] = {&r.suspects, &r.hostages, &r.civilians};
    if (code >= 1 && code <= 12) {
        const ResultCounts& counts = *kinds[(code - 1) / 4];
        const uint8_t values[4] = {counts.secured, counts.evacuated, counts.shot, counts.killed};
        return values[(code - 1) % 4];
    }
    const MissionResultRow* row = number >= 68 && number <= 77 ? &r.rows[number - 68] : nullptr;
    switch (code) {
    case 0:
        return r.suspectsFiredAt;
    case 13:
        return r.officersDown;
    case 14:
        return r.officersEvacuated;
    case 15:
        return row ? row->flashbangs : 0;
    case 16:
        return row ? row->gas : 0;
    case 17:
        return row ? row->c2 : 0;
    case 18:
        return row ? row->firedAt : 0;
    case 19:
        return row ? row->evidence : 0;
    case 20:
        // A number without a row gets kNoAwards and not 0, which could be read as an award value.
        return row ? static_cast<int32_t>(row->awards) : static_cast<int32_t>(kNoAwards);
    case 21:
        return r.success;
    case 22:
        return r.leaderScore[0];
    default:
        return 0;
    }
}

int32_t Career::GetMissionStat(int32_t code, int32_t number, const char* mission) const {
    if (code < 0 || code > 22) return 0;
    // A local record is preferred; received results are used only when there is none and the name
    // is empty or matches theirs.
    if (MissionRecord* record = GetMissionRecord(mission)) return RecordStat(*record, code, number);
    if (!mission || !*mission || StrEqualNoCase(mission, results_.missionName.Text())) {
        if (resultsReceived_) return ResultsStat(code, number);
    }
    return 0;
}

int32_t Career::GetCareerStat(int32_t code, int32_t number) const {
    if (code < 0 || code > 22) return 0;
    int32_t sum = 0;
    const char* currentName = "";
    if (current_) {
        sum += RecordStat(*current_, code, number);
        currentName = current_->name.Text();
    }
    for (const auto& record : history_) {
        // During a replay the filed record of the same mission is left out, so that mission counts
        // once. If it was filed with 3 and the replay stands at 1, it adds 1.
        if (!StrEqualNoCase(record->name.Text(), currentName)) sum += RecordStat(*record, code, number);
    }
    return sum;
}

bool Career::HasMissionRecord(const char* mission) const {
    return GetMissionRecord(mission) != nullptr;
}

int32_t Career::GetMissionStat(const char* mission, int32_t stat) const {
    return GetMissionStat(stat, 68, mission);
}

int32_t Career::CountMissionEvents(const char* mission, int32_t eventType, const char* character) const {
    const MissionRecord* record = GetMissionRecord(mission);
    if (!record) return 0;
    // Without a character name, -1 is passed in place of an index, as FormatObjectivesText does to
    // find a bomb explosion by anyone. A name missing from the record gives 0.
    if (!character || !*character) return record->CountEvents(static_cast<uint32_t>(eventType), -1);
    const MissionCharacter* entry = record->FindCharacter(character);
    return entry ? record->CountEvents(static_cast<uint32_t>(eventType), static_cast<int32_t>(entry->index)) : 0;
}

int32_t Career::CountMissionEventsFor(const char* mission, int32_t eventType, int32_t index) const {
    const MissionRecord* record = GetMissionRecord(mission);
    return record ? record->CountEvents(static_cast<uint32_t>(eventType), index) : 0;
}

bool Career::HasOfficerEvidenceObjective() const {
    return FindObjective("Officer", kObjectiveSecureEvidence) != nullptr;
}

bool Career::HasOfficerBombObjective() const {
    return FindObjective("Officer", kObjectiveDefuseBombs) != nullptr;
}

void Career::BuildMissionResults(MissionResults& out) {
    out = MissionResults{};
    MissionRecord* record = current_.get();
    // Empty results are still kept and marked as received, so later questions are answered with
    // zeros and not with the previous mission's figures.
    if (!record) {
        results_ = out;
        resultsReceived_ = true;
        return;
    }
    int32_t sumFiredAt = 0, sumFlash = 0, sumGas = 0, sumC2 = 0, sumEvidence = 0;
    for (int32_t slot = 0; slot < kResultRows; ++slot) {
        MissionResultRow& row = out.rows[slot];
        const MissionCharacter* entry = record->FindCharacterByIndex(static_cast<uint32_t>(slot));
        // A slot without a character keeps its default row, so row numbers always equal slot
        // numbers.
        if (!entry) continue;
        row.name = entry->name;
        row.awards = GetAwards(record, 68 + slot);
        row.firedAt = Byte(entry->firedAt);
        row.flashbangs = Byte(entry->flashbangs);
        row.gas = Byte(entry->gas);
        row.c2 = Byte(entry->c2);
        row.evidence = Byte(entry->evidence);
        row.health = entry->health;
        // The sums use the full counters and not the capped bytes. Two entries with 200 shots each
        // show 200 in their rows and 400 in the sum.
        sumFiredAt += entry->firedAt;
        sumFlash += entry->flashbangs;
        sumGas += entry->gas;
        sumC2 += entry->c2;
        sumEvidence += entry->evidence;
    }
    // These sums cover every officer in the record, while the ones above cover the characters in
    // the result rows, so the two can differ.
    int32_t team[5] = {};
    for (const auto& entry : record->characters) {
        if (entry->type != kCharTypeOfficer) continue;
        team[0] += entry->firedAt;
        team[1] += entry->flashbangs;
        team[2] += entry->gas;
        team[3] += entry->c2;
        team[4] += entry->evidence;
    }
    out.teamFiredAt = Byte(team[0]);
    out.teamFlashbangs = Byte(team[1]);
    out.teamGas = Byte(team[2]);
    out.teamC2 = Byte(team[3]);
    out.teamEvidence = Byte(team[4]);
    out.suspectsFiredAt = Word(RecordStat(*record, 0, 68));
    out.leaderScore[0] = Byte(record->totalsA.ComputeScore());
    out.leaderScore[1] = Byte(record->totalsB.ComputeScore());
    ResultCounts* kinds[3] = {&out.suspects, &out.hostages, &out.civilians};
    // Each kind takes four consecutive codes, so k = 2 reads codes 9 to 12 for the civilians. The
    // order of kinds must match kTypes in RecordStat.
    for (int32_t k = 0; k < 3; ++k) {
        kinds[k]->secured = Byte(RecordStat(*record, 1 + 4 * k, 68));
        kinds[k]->evacuated = Byte(RecordStat(*record, 2 + 4 * k, 68));
        kinds[k]->shot = Byte(RecordStat(*record, 3 + 4 * k, 68));
        kinds[k]->killed = Byte(RecordStat(*record, 4 + 4 * k, 68));
    }
    out.officersDown = Byte(RecordStat(*record, 13, 68));
    out.officersEvacuated = Byte(RecordStat(*record, 14, 68));
    out.success = GetMissionResult(record) == 1;
    out.missionName = record->name;
    out.elapsedSeconds = Word(static_cast<int64_t>(ElapsedSeconds(*record)));
    out.sumFiredAt = Word(sumFiredAt);
    out.sumFlashbangs = Byte(sumFlash);
    out.sumGas = Byte(sumGas);
    out.sumC2 = Byte(sumC2);
    out.sumEvidence = Byte(sumEvidence);
    out.careerScore = Byte(SumLeadership());
    out.careerStat0 = Word(GetCareerStat(0, 68));
    // Entry i holds code i + 1. Code 0 is kept apart above as a 16-bit value because shots can
    // easily pass 255.
    for (int32_t i = 0; i < 14; ++i)
        out.careerStats[i] = Byte(GetCareerStat(i + 1, 68));
    out.campaignOutcome = static_cast<uint8_t>(CampaignOutcome());
    out.NoteInDebugLog(record->name.Text());
    results_ = out;
    // Set after everything has been read from the record, because from then on GetMissionRecord
    // may hide the running mission.
    resultsReceived_ = true;
}
