/*
 * Fills a mission's objective table from a section of a text file, from single records or from a
 * stream. ReadObjectives parses a line, lowers its required count to what the mission offers, lets
 * the host drop what cannot be met, and then stores it. Add and Deserialize skip those checks and
 * go through the packed form instead. The checks draw on an ObjectiveContext, either passed in or
 * set beforehand with SetObjectiveContext.
 */
#include "game/data/MODataTable.h"

#include <memory>

#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "game/data/CheckedFormat.h"
#include "game/data/NamedSectionFile.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, MODataTable> gRegistration(kPluginDataTable, MODataTable::kClassName,
                                                         MODataTable::kClassId);

// Borrowed, not owned: the object must outlive its use here, or be replaced by null before it goes
// away.
const ObjectiveContext* gContext = nullptr;

bool IsAnyOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (StrEqualNoCase(name, n)) return true;
    return false;
}

// These names stand for a group or an event rule. Any other name in an objective of type arrest to
// save is taken as one particular character.
bool IsGroupOrEventName(const char* name) {
    return IsAnyOf(name, {"suspect", "civilian", "hostage", "PreventEvents", "RequireEvents"});
}

// What the host checks of an objective of type 1 to 4 about a group.
struct GroupRule {
    MissionCharKind kind;
    const char* group;
    const char* wrongName;    // fatal
    const char* unattainable; // warning, with present and required
};

const GroupRule kSuspects{MissionCharKind::Suspect, "suspect",
                          "ARREST/NEUTRALIZE objective must use character name of 'suspect'",
                          "Arrest/Neutralize multiple suspects unattainable: present=%d, required=%d"};
const GroupRule kHostages{MissionCharKind::Hostage, "hostage", "RESCUE objective must use character name of 'hostage'",
                          "Rescue multiple hostages unattainable: present=%d, required=%d"};
const GroupRule kCivilians{MissionCharKind::Civilian, "civilian",
                           "SAVE objective must use character name of 'civilian'",
                           "Rescue multiple civilians unattainable: present=%d, required=%d"};

// Whatever is not arrest, neutralize or rescue falls through to the civilian rule, so the caller
// must first make sure that the type is one of the four.
const GroupRule& RuleOf(int32_t type) {
    return type == kObjectiveArrest || type == kObjectiveNeutralize ? kSuspects
           : type == kObjectiveRescue                               ? kHostages
                                                                    : kCivilians;
}

} // namespace

void SetObjectiveContext(const ObjectiveContext* context) {
    gContext = context;
}

// The type is part of the key, so one character can have several objectives as long as their types
// differ.
IndexKey MissionObjectiveKey(const MissionObjective& entry) {
    return IndexKey{entry.characterName.Text(), nullptr, entry.type};
}

void MODataTable::ReadObjectives(const char* fileName, const char* sectionName) {
    ReadObjectives(fileName, sectionName, gContext);
}

void MODataTable::ReadObjectives(const char* fileName, const char* sectionName, const ObjectiveContext* context) {
    NamedSectionFile file;
    // A file that does not open or a section that is not found leaves the table as it was.
    if (!file.Open(fileName) || !file.FindHeader(sectionName)) return;
    for (;;) {
        const NamedSectionFile::Next next = file.NextEntry();
        if (next == NamedSectionFile::Next::End) return;
        // Objectives read before the cut are already stored, and nothing here takes them out
        // again.
        if (next == NamedSectionFile::Next::Truncated) return file.Fail(nullptr);

        WordCursor cursor(file.Line());
        char name[kWordBufferSize], typeName[kWordBufferSize], textKey[kWordBufferSize];
        auto objective = std::make_unique<MissionObjective>();
        // The name, type and count are required. A line without them, or with an unknown type
        // below, is skipped and reading goes on.
        if (!cursor.Next(name) || !cursor.Next(typeName) || !cursor.NextInt(objective->requiredCount)) continue;
        objective->type = ParseObjectiveType(typeName);
        if (objective->type == kObjectiveNone) continue;
        objective->characterName.Assign(name);
        if (cursor.Next(textKey)) objective->textKey.Assign(textKey);
        const int32_t type = objective->type;
        // An arrest objective for "suspect" gives false, since it is about a number of suspects;
        // one for a character's own name gives true.
        objective->wholeTarget = type >= kObjectiveArrest && type <= kObjectiveSave && !IsGroupOrEventName(name);

        if (context) {
            // The random scenario makes its own character objectives.
            if (context->IsRandomScenario() && !IsAnyOf(name, {"PreventEvents", "RequireEvents", "Officer"})) continue;
            // A reference into the record, so lowering it changes what is stored: 5 pieces of
            // evidence required with 3 in the mission becomes 3. This happens on every machine
            // that has a context, not just on the host.
            int32_t& required = objective->requiredCount;
            if (type == kObjectiveSecureEvidence && required > context->EvidenceCount())
                required = context->EvidenceCount();
            if (type == kObjectiveDefuseBombs && required > context->BombTriggerCount())
                required = context->BombTriggerCount();
            // "Excluding objective %d, char %s -- invalid for mission" would go to the debug output.
            if (context->IsHost() && !PassesHostCheck(*objective, *context)) continue;
        }
        // "File %s: replacing (char_name=%s, objective=%d)" would go to the debug output.
        Store(std::move(objective));
    }
}

// Decides whether the mission can meet an objective about characters; the other types pass
// unchecked. A named character must be present and of the kind the type calls for, while a group
// needs enough present members.
bool MODataTable::PassesHostCheck(const MissionObjective& objective, const ObjectiveContext& context) const {
    const int32_t type = objective.type;
    if (type < kObjectiveArrest || type > kObjectiveSave) return true;
    const char* name = objective.characterName.Text();
    const GroupRule& rule = RuleOf(type);
    if (objective.wholeTarget) {
        bool present = false;
        MissionCharKind kind = MissionCharKind::Other;
        if (context.FindCharacter(name, present, kind) && present && kind == rule.kind) return true;
        GEngine::Warning(nullptr, "%s: invalid character type for objective", name);
        return false;
    }
    // Reached only with a group or event name, so this catches the wrong one for the type, such as
    // "hostage" in an arrest objective.
    if (!StrEqualNoCase(name, rule.group)) {
        GEngine::Error(nullptr, "%s", rule.wrongName);
        return false;
    }
    // With 3 suspects present and 4 required, the objective is dropped with a warning rather than
    // lowered to 3.
    const int32_t present = context.CountPresent(rule.kind);
    if (present >= objective.requiredCount) return true;
    char text[160];
    // The values must stay in this order, because the rule texts print present first and required
    // second.
    CheckedFormat(text, sizeof text, rule.unattainable, {present, objective.requiredCount});
    GEngine::Warning(nullptr, "%s", text);
    return false;
}

int32_t MODataTable::Add(const MissionObjective& objective) {
    auto copy = std::make_unique<MissionObjective>();
    // Packing and unpacking leaves the other fields with the values that a record read by
    // Deserialize would have.
    PackedObjective(objective).Unpack(*copy);
    // The packed form cuts the texts; the record keeps them whole.
    copy->characterName = objective.characterName;
    copy->textKey = objective.textKey;
    return Store(std::move(copy));
}

// The record still belongs to the table, so the caller must not delete it.
MissionObjective* MODataTable::Find(const char* characterName, int32_t type) const {
    const int32_t index = FindKey(IndexKey{characterName, nullptr, type});
    return index >= 0 ? GetEntry(index) : nullptr;
}

int MODataTable::Serialize(GStream& stream) const {
    const auto count = static_cast<uint32_t>(Count());
    // Written lowest byte first by hand, so the stream does not depend on the machine's byte
    // order: 258 becomes 2, 1, 0, 0.
    const uint8_t countBytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                   static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    int ok = stream.Write(countBytes, 4) == 4;
    for (int32_t i = 0; i < Count(); ++i) {
        uint8_t record[kPackedObjectiveSize];
        const MissionObjective* objective = GetEntry(i);
        // An empty slot is written as a default objective, which keeps the number of records equal
        // to the count already written.
        PackedObjective(objective ? *objective : MissionObjective()).Write(record);
        // After a failed write the remaining ones are skipped and the result is 0.
        ok = ok && stream.Write(record, sizeof record) == sizeof record;
    }
    return ok;
}

int MODataTable::Deserialize(GStream& stream) {
    uint8_t countBytes[4];
    if (stream.Read(countBytes, 4) != 4) return 0;
    // The top byte is widened to unsigned before the shift, since 128 or more shifted by 24 does
    // not fit a signed int.
    const uint32_t count =
        countBytes[0] | (countBytes[1] << 8) | (countBytes[2] << 16) | (static_cast<uint32_t>(countBytes[3]) << 24);
    // The count only limits the loop and reserves nothing, so one that is too large ends at the
    // first short read. Records are added to what the table already holds, and those read before
    // an early end are kept.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[kPackedObjectiveSize];
        if (stream.Read(record, sizeof record) != sizeof record) break;
        PackedObjective packed;
        packed.Read(record);
        auto objective = std::make_unique<MissionObjective>();
        packed.Unpack(*objective);
        if (Store(std::move(objective)) < 0) break;
    }
    return 1;
}
