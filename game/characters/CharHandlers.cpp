// The character's state machine binding, its event dispatch and its handlers.
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/AnimDataTable.h"
#include "game/entity/GameError.h"

namespace {

// Ties a handler to the name it is registered under, which the default rows and the state
// machine's data use to refer to it.
struct HandlerBinding {
    CharHandler handler;
    const char* name;
};

// The order fixes the handler indices.
const HandlerBinding kHandlers[] = {
    {&CallHandler<&Char::HDoNothing>, "DoNothing"},
    {&CallHandler<&Char::HPlay>, "Play"},
    {&CallHandler<&Char::HPlayRandom>, "PlayRandom"},
    {&CallHandler<&Char::HLowerDone>, "LowerDone"},
    {&CallHandler<&Char::HUpperDone>, "UpperDone"},
    {&CallHandler<&Char::HDebug>, "Debug"},
    {&CallHandler<&Char::HItemTrans>, "ItemTrans"},
    {&CallHandler<&Char::HItemUse>, "ItemUse"},
    {&CallHandler<&Char::HItemOnTime>, "ItemOnTime"},
    {&CallHandler<&Char::HItemDone>, "ItemDone"},
    {&CallHandler<&Char::HItemCanceled>, "ItemCanceled"},
    {&CallHandler<&Char::HItemTrigger>, "ItemTrigger"},
    {&CallHandler<&Char::HItemTakeOutDone>, "ItemTakeOutDone"},
    {&CallHandler<&Char::HItemTakeOutCanceled>, "ItemTakeOutCanceled"},
    {&CallHandler<&Char::HItemPutAwayDone>, "ItemPutAwayDone"},
    {&CallHandler<&Char::HItemPutAwayCanceled>, "ItemPutAwayCanceled"},
    {&CallHandler<&Char::HItemLink>, "ItemLink"},
    {&CallHandler<&Char::HItemUnlink>, "ItemUnlink"},
    {&CallHandler<&Char::HItemReload>, "ItemReload"},
    {&CallHandler<&Char::HItemReloadDone>, "ItemReloadDone"},
    {&CallHandler<&Char::HItemReloadCanceled>, "ItemReloadCanceled"},
    {&CallHandler<&Char::HItemReloadLink>, "ItemReloadLink"},
    {&CallHandler<&Char::HItemReloadUnlink>, "ItemReloadUnlink"},
    {&CallHandler<&Char::HItemDrop>, "ItemDrop"},
    {&CallHandler<&Char::HSpawnInventoryEvidence>, "SpawnInventoryEvidence"},
    {&CallHandler<&Char::HItemDropMag>, "ItemDropMag"},
    {&CallHandler<&Char::HGenericUse>, "GenericUse"},
    {&CallHandler<&Char::HGenericOnTime>, "GenericOnTime"},
    {&CallHandler<&Char::HGenericDone>, "GenericDone"},
    {&CallHandler<&Char::HGenericCanceled>, "GenericCanceled"},
    {&CallHandler<&Char::HGenericTrigger>, "GenericTrigger"},
    {&CallHandler<&Char::HStandToCrouch>, "StandToCrouch"},
    {&CallHandler<&Char::HCrouchToStand>, "CrouchToStand"},
    {&CallHandler<&Char::HExplicitCrouch>, "ExplicitCrouch"},
    {&CallHandler<&Char::HTurn>, "Turn"},
    {&CallHandler<&Char::HDowned>, "Downed"},
    {&CallHandler<&Char::HKilled>, "Killed"},
    {&CallHandler<&Char::HFlashlight>, "flashlight"},
    {&CallHandler<&Char::HAim>, "aim"},
    {&CallHandler<&Char::HLLean>, "LLean"},
    {&CallHandler<&Char::HRLean>, "RLean"},
    {&CallHandler<&Char::HNoLean>, "NoLean"},
    {&CallHandler<&Char::HPlayMove>, "PlayMove"},
    {&CallHandler<&Char::HPlayBase>, "PlayBase"},
    {&CallHandler<&Char::HPlayDialog>, "PlayDialog"},
    {&CallHandler<&Char::HPlayHide>, "PlayHide"},
    {&CallHandler<&Char::HPlayUnhide>, "PlayUnhide"},
    {&CallHandler<&Char::HPlayHideDie>, "PlayHideDie"},
    {&CallHandler<&Char::HUnhideDone>, "UnhideDone"},
};
// Adding or losing a row stops the build here, a reminder that the indices after it shift.
// Swapping two rows is not caught.
static_assert(sizeof kHandlers / sizeof kHandlers[0] == 49);

// Each row maps an event to a handler, with an optional parameter in parentheses: "debugon"
// reaches HDebug with "on". Several events may share one handler, as "lturn" and "rturn" do.
// Handlers such as PlayHide and Downed have no default row, so their events must be bound
// elsewhere, for example by the loaded data.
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

// Builds the machine in a fixed order: handlers in table order, then the body's data file, then
// the default rows, and FindActionEvents last, when events from both sources are in place. Calling
// it again discards the previous machine and its table.
void Char::BindStateMachine() {
    machine_ = std::make_unique<EntityStateMachine>(*this);
    for (const HandlerBinding& b : kHandlers)
        machine_->AddHandler(b.handler, b.name);
    char fileName[128];
    // A body named "guard" loads "guard_data.dat".
    std::snprintf(fileName, sizeof fileName, "%s_data.dat", bodyName_);
    machine_->Load(fileName);
    for (const auto& row : kDefaultRows)
        machine_->AddDefaultRow(row[0], row[1], "");
    FindActionEvents();
}

// Checks that every state name maps to a condition and that no animation row carries more timed
// events than kAnimTimedEvents. It stops at the first problem, so one run reports at most one
// error. BindStateMachine must have run, since the machine is used without a null check; fileName
// only labels the messages.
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
    // A body without an animation table has had its states checked and nothing more.
    if (!anims) return;
    for (int32_t i = 0; i < anims->Count(); ++i) {
        const AnimData* row = anims->GetEntry(i);
        if (row && row->events.size() > static_cast<size_t>(kAnimTimedEvents)) {
            Error("%s: Max of %d timers exceeded", fileName, kAnimTimers);
            return;
        }
    }
}

// Looks the event up by name and passes null as the override, so the parameter is left to the
// machine. Before the machine is bound this returns 0, as the overload by index does.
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
    // An unknown state leaves mState at its last good value; without this return, a condition of
    // -1 would be stored in the byte as 255.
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

// By default this answers the "timer" event. The body finishes its lower animation before moveTo_
// is told, so moveTo_ acts on the body as it is afterwards. HUpperDone does the same for "timer2".
void Char::HLowerDone(const char*) {
    body_->FinishLower(1);
    moveTo_->OnLowerDone();
}

void Char::HUpperDone(const char*) {
    body_->FinishUpper(1);
    moveTo_->OnUpperDone();
}

void Char::HDebug(const char* p) {
    // Only "on", in either case, enables logging; a null or any other parameter turns it off.
    machine_->SetLogging(p && StrEqualNoCase(p, "on"));
}

void Char::HItemTrans(const char*) {
    // The item number is the one last written to mNextItem, for instance by the player's control
    // message.
    inventory_->TransitionTo(mNextItem.value);
}

void Char::HItemUse(const char*) {
    inventory_->UseItem(mUseStrength.value, mUseTarget);
    // Cleared after the call, not before, so UseItem still runs with the arguments that were set.
    useArgs[0] = useArgs[1] = 0;
}

// Team games drop the held item. Elsewhere nothing is dropped: a secured character switches to
// item 0, and in other states the event has no effect.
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
    // A refused use, or one done at once, is answered now: whoever waits for it would wait for ever.
    const int result = inventory_->GenericUse(mUseStrength.value, mUseTarget);
    // Results other than 0 and kGenericUseDone get no answer here, because the use is still under
    // way.
    if (result == 0) AnswerRecord(&mCmdNotify, kAnswerFailed);
    if (result == CharItem::kGenericUseDone) AnswerRecord(&mCmdNotify, kAnswerDone);
}

namespace {

// Builds the animation name from its parts: "guard", "hide", "desk" and "_die" give
// "guard_hide_desk_die". A result too long for the buffer is cut.
void HideName(char* out, size_t size, const char* body, const char* verb, const char* location, const char* tail) {
    std::snprintf(out, size, "%s_%s_%s%s", body, verb, location, tail);
}

} // namespace

// Besides playing the animation, this turns off collision with other actors. It stays off through
// HPlayUnhide, until HUnhideDone restores it.
void Char::HPlayHide(const char*) {
    char name[160];
    HideName(name, sizeof name, bodyName_, "hide", mHideLocation.value.Text(), "");
    body_->PlayByName(name, nullptr, 0.0f);
    mCollideActors.value = 0;
    mCollideActors.NoticeChange();
}

// Keeps mHideLocation and the collision setting as they are; both are dealt with in HUnhideDone,
// once the animation has ended.
void Char::HPlayUnhide(const char*) {
    char name[160];
    HideName(name, sizeof name, bodyName_, "unhide", mHideLocation.value.Text(), "");
    body_->PlayByName(name, nullptr, 0.0f);
}

// Treats the held item as HItemDrop does, then plays the death for the hiding place. Unlike
// HUnhideDone, it does not turn collision with actors back on.
void Char::HPlayHideDie(const char*) {
    if (TheMissionQueries().IsTeamGameType())
        inventory_->DropCurrentItem();
    else if (mState.value == kCharSecured)
        inventory_->TransitionTo(0);
    char name[160];
    HideName(name, sizeof name, bodyName_, "hide", mHideLocation.value.Text(), "_die");
    body_->PlayByName(name, nullptr, 0.0f);
    // The location may be cleared only now, because the animation name above was built from it.
    mHideLocation.value.Assign("");
}

// Ends what HPlayHide began: collision returns, the machine goes to "standing" and the hiding
// place is forgotten. If the table has no such state, the machine stays where it is, but the other
// two steps still happen.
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
