// The character's state machine binding, its event dispatch and its handlers.
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/AnimDataTable.h"
#include "game/entity/GameError.h"

namespace {

struct HandlerBinding {
    CharHandler handler;
    const char* name;
};

// The order fixes the handler indices.
const HandlerBinding kHandlers[] = {
    {&Char::HDoNothing, "DoNothing"},
    {&Char::HPlay, "Play"},
    {&Char::HPlayRandom, "PlayRandom"},
    {&Char::HLowerDone, "LowerDone"},
    {&Char::HUpperDone, "UpperDone"},
    {&Char::HDebug, "Debug"},
    {&Char::HItemTrans, "ItemTrans"},
    {&Char::HItemUse, "ItemUse"},
    {&Char::HItemOnTime, "ItemOnTime"},
    {&Char::HItemDone, "ItemDone"},
    {&Char::HItemCanceled, "ItemCanceled"},
    {&Char::HItemTrigger, "ItemTrigger"},
    {&Char::HItemTakeOutDone, "ItemTakeOutDone"},
    {&Char::HItemTakeOutCanceled, "ItemTakeOutCanceled"},
    {&Char::HItemPutAwayDone, "ItemPutAwayDone"},
    {&Char::HItemPutAwayCanceled, "ItemPutAwayCanceled"},
    {&Char::HItemLink, "ItemLink"},
    {&Char::HItemUnlink, "ItemUnlink"},
    {&Char::HItemReload, "ItemReload"},
    {&Char::HItemReloadDone, "ItemReloadDone"},
    {&Char::HItemReloadCanceled, "ItemReloadCanceled"},
    {&Char::HItemReloadLink, "ItemReloadLink"},
    {&Char::HItemReloadUnlink, "ItemReloadUnlink"},
    {&Char::HItemDrop, "ItemDrop"},
    {&Char::HSpawnInventoryEvidence, "SpawnInventoryEvidence"},
    {&Char::HItemDropMag, "ItemDropMag"},
    {&Char::HGenericUse, "GenericUse"},
    {&Char::HGenericOnTime, "GenericOnTime"},
    {&Char::HGenericDone, "GenericDone"},
    {&Char::HGenericCanceled, "GenericCanceled"},
    {&Char::HGenericTrigger, "GenericTrigger"},
    {&Char::HStandToCrouch, "StandToCrouch"},
    {&Char::HCrouchToStand, "CrouchToStand"},
    {&Char::HExplicitCrouch, "ExplicitCrouch"},
    {&Char::HTurn, "Turn"},
    {&Char::HDowned, "Downed"},
    {&Char::HKilled, "Killed"},
    {&Char::HFlashlight, "flashlight"},
    {&Char::HAim, "aim"},
    {&Char::HLLean, "LLean"},
    {&Char::HRLean, "RLean"},
    {&Char::HNoLean, "NoLean"},
    {&Char::HPlayMove, "PlayMove"},
    {&Char::HPlayBase, "PlayBase"},
    {&Char::HPlayDialog, "PlayDialog"},
    {&Char::HPlayHide, "PlayHide"},
    {&Char::HPlayUnhide, "PlayUnhide"},
    {&Char::HPlayHideDie, "PlayHideDie"},
    {&Char::HUnhideDone, "UnhideDone"},
};
static_assert(sizeof kHandlers / sizeof kHandlers[0] == 49);

const char* const kDefaultRows[][2] = {
    {"Play", "Play"},
    {"PlayRandom", "PlayRandom"},
    {"timer", "LowerDone"},
    {"timer2", "UpperDone"},
    {"debugon", "Debug(on)"},
    {"debugoff", "Debug(off)"},
    {"GenericUse", "GenericUse"},
    {"GenericOnTime", "GenericOnTime"},
    {"GenericCanceled", "GenericCanceled"},
    {"GenericDone", "GenericDone"},
    {"GenericTrigger", "GenericTrigger"},
    {"ItemTrans", "ItemTrans"},
    {"ItemUse", "ItemUse"},
    {"ItemOnTime", "ItemOnTime"},
    {"ItemDone", "ItemDone"},
    {"ItemCanceled", "ItemCanceled"},
    {"ItemTrigger", "ItemTrigger"},
    {"ItemTakeOutDone", "ItemTakeOutDone"},
    {"ItemTakeOutCanceled", "ItemTakeOutCanceled"},
    {"ItemPutAwayDone", "ItemPutAwayDone"},
    {"ItemPutAwayCanceled", "ItemPutAwayCanceled"},
    {"ItemLink", "ItemLink"},
    {"ItemUnlink", "ItemUnlink"},
    {"ItemReload", "ItemReload"},
    {"ItemReloadDone", "ItemReloadDone"},
    {"ItemReloadCanceled", "ItemReloadCanceled"},
    {"ItemReloadLink", "ItemReloadLink"},
    {"ItemReloadUnlink", "ItemReloadUnlink"},
    {"flashlight", "Flashlight"},
    {"aim", "Aim"},
    {"dialog", "PlayDialog"},
    {"llean", "LLean"},
    {"rlean", "RLean"},
    {"nolean", "NoLean"},
    {"ItemDrop", "ItemDrop"},
    {"SpawnInventoryEvidence", "SpawnInventoryEvidence"},
    {"ItemDropMag", "ItemDropMag"},
    {"UnhideDone", "UnhideDone"},
    {"lturn", "Turn"},
    {"rturn", "Turn"},
};

} // namespace

void Char::BindStateMachine() {
    machine_ = std::make_unique<EntityStateMachine>(*this);
    for (const HandlerBinding& b : kHandlers)
        machine_->AddHandler(b.handler, b.name);
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "%s_data.dat", bodyName_);
    machine_->Load(fileName);
    for (const auto& row : kDefaultRows)
        machine_->AddDefaultRow(row[0], row[1], "");
}

void Char::CheckDataFile(const char* fileName) {
    const StateTable& table = machine_->Table();
    for (int32_t i = 0; i < table.StateCount(); ++i) {
        const char* name = table.GetStateName(i);
        if (ConditionOfState(name) < 0) {
            Error("%s: State %s not recognized", fileName, name ? name : "");
            return;
        }
    }
    const AnimDataTable* anims = body_->Anims();
    if (!anims) return;
    for (int32_t i = 0; i < anims->Count(); ++i) {
        const AnimData* row = anims->GetEntry(i);
        if (row && row->events.size() > static_cast<size_t>(kAnimTimedEvents)) {
            Error("%s: Max of %d timers exceeded", fileName, kAnimTimers);
            return;
        }
    }
}

int Char::DispatchCharEvent(const char* name) {
    if (!machine_) return 0;
    return machine_->DispatchCharEvent(machine_->FindEvent(name, true), nullptr);
}

int Char::DispatchCharEvent(int32_t event, const char* parameterOverride) {
    return machine_ ? machine_->DispatchCharEvent(event, parameterOverride) : 0;
}

void Char::UpdateConditionFromState() {
    const char* name = machine_ ? machine_->Table().GetStateName(machine_->Current()) : nullptr;
    const int32_t condition = ConditionOfState(name);
    if (condition < 0) {
        Error("State %s not recognized", name ? name : "(invalid)");
        return;
    }
    mState.value = static_cast<uint8_t>(condition);
    mState.NoticeChange();
}

void Char::HPlay(const char* p) {
    body_->PlayByName(p ? p : "", nullptr, 0.0f);
}

void Char::HLowerDone(const char*) {
    body_->FinishLower(1);
    moveTo_->AnimationDone();
}

void Char::HUpperDone(const char*) {
    body_->FinishUpper(1);
    moveTo_->AnimationDone();
}

void Char::HDebug(const char* p) {
    machine_->SetLogging(p && StrEqualNoCase(p, "on"));
}

void Char::HItemTrans(const char*) {
    inventory_->TransitionTo(mNextItem.value);
}

void Char::HItemUse(const char*) {
    inventory_->UseItem(mUseStrength.value, mUseTarget);
    useArgs[0] = useArgs[1] = 0;
}

void Char::HItemDrop(const char*) {
    if (TheMissionQueries().IsTeamGameType())
        inventory_->DropCurrentItem();
    else if (mState.value == kCharSecured)
        inventory_->TransitionTo(0);
}

void Char::HSpawnInventoryEvidence(const char*) {
    if (TheMissionQueries().IsTeamGameType()) inventory_->SpawnInventoryEvidence();
}

void Char::HGenericUse(const char*) {
    inventory_->GenericUse(mUseStrength.value, mUseTarget);
}

namespace {

void HideName(char* out, size_t size, const char* body, const char* verb, const char* location, const char* tail) {
    std::snprintf(out, size, "%s_%s_%s%s", body, verb, location, tail);
}

} // namespace

void Char::HPlayHide(const char*) {
    char name[160];
    HideName(name, sizeof name, bodyName_, "hide", mHideLocation.value.Text(), "");
    body_->PlayByName(name, nullptr, 0.0f);
    mCollideActors.value = 0;
    mCollideActors.NoticeChange();
}

void Char::HPlayUnhide(const char*) {
    char name[160];
    HideName(name, sizeof name, bodyName_, "unhide", mHideLocation.value.Text(), "");
    body_->PlayByName(name, nullptr, 0.0f);
}

void Char::HPlayHideDie(const char*) {
    if (TheMissionQueries().IsTeamGameType())
        inventory_->DropCurrentItem();
    else if (mState.value == kCharSecured)
        inventory_->TransitionTo(0);
    char name[160];
    HideName(name, sizeof name, bodyName_, "hide", mHideLocation.value.Text(), "_die");
    body_->PlayByName(name, nullptr, 0.0f);
    mHideLocation.value.Assign("");
}

void Char::HUnhideDone(const char*) {
    mCollideActors.value = 1;
    mCollideActors.NoticeChange();
    const int32_t standing = machine_->Table().FindState("standing");
    if (standing < 0)
        EntityDebugPrint("'%s' is not a valid state", "standing");
    else
        machine_->SetState(standing);
    mHideLocation.value.Assign("");
}
