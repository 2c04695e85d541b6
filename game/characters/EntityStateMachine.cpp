// The character's state machine: binding, rows and event dispatch.
#include "game/characters/EntityStateMachine.h"

#include "engine/EngineUtils.h"
#include "game/characters/Char.h"
#include "game/entity/GameError.h"

int32_t ConditionOfState(const char* name) {
    static const struct {
        const char* name;
        int32_t condition;
    } kConditions[] = {{"standing", 0}, {"crouching", 0}, {"complying", 1}, {"secured", 2},
                       {"downed", 3},   {"dead", 4},      {"hiding", 5}};
    if (!name) return -1;
    // Case is ignored, so "Dead" gives 4 just as "dead" does.
    for (const auto& c : kConditions)
        if (StrEqualNoCase(name, c.name)) return c.condition;
    return -1;
}

EntityStateMachine::EntityStateMachine(Char& owner) : mCurrent(kModeListed, 0), owner_(owner) {
    // Room for the full list up front: names_ never reallocates, so the array pointer that
    // Handlers() gives out stays valid as handlers are added.
    names_.reserve(kMaxHandlers);
}

void EntityStateMachine::AddHandler(CharHandler handler, const char* name) {
    // Handlers past the limit are dropped silently. The count comes from names_, so the function
    // must be stored before its name is pushed, or the two would not share an index.
    if (HandlerCount() >= kMaxHandlers) return;
    handlers_[HandlerCount()] = handler;
    names_.push_back(name);
}

void EntityStateMachine::AddDefaultRow(const char* event, const char* handlerText, const char* nextState) {
    table_.AddAnyStateRow(&owner_, Handlers(), event, handlerText, nextState);
    // Kept rows may hold answers, misses included, that the changed table no longer gives.
    ForgetRows();
}

void EntityStateMachine::Load(const char* fileName) {
    table_.Load(fileName, Handlers(), &owner_);
    ForgetRows();
}

void EntityStateMachine::ForgetRows() {
    for (Row& row : kept_)
        row = {};
    nextKept_ = 0;
}

const EntityStateMachine::Row& EntityStateMachine::FindRow(int32_t state, int32_t event) {
    Row found{state, event};
    found.handler = table_.FindTransition(state, event, found.parameters, found.next);
    // A row of the state itself wins; the any-state rows are searched only when there is none. A
    // miss in both is kept too, with handler -1.
    if (found.handler < 0) {
        found.anyState = true;
        found.next = -1;
        found.handler = table_.FindAnyStateTransition(event, found.parameters, found.next);
    }
    Row& kept = kept_[nextKept_];
    kept = found;
    // The oldest row is overwritten first: with four places, the fifth new pair replaces the
    // first.
    nextKept_ = (nextKept_ + 1) % kKeptRows;
    return kept;
}

int32_t EntityStateMachine::FindEvent(const char* name, bool report) const {
    const int32_t event = table_.FindEvent(name);
    if (event < 0 && report) EntityDebugPrint("'%s' is not a valid event", name ? name : "");
    return event;
}

const char* EntityStateMachine::CurrentStateName() const {
    const char* name = table_.GetStateName(mCurrent.value);
    return name ? name : "(invalid)";
}

void EntityStateMachine::SetState(int32_t index) {
    previous_ = mCurrent.value;
    mCurrent.value = index;
    owner_.UpdateConditionFromState();
}

int EntityStateMachine::Run(int32_t handler, const char* parameters, const char* override) {
    if (handler < 0 || handler >= HandlerCount() || !handlers_[handler]) return 0;
    // Only a null override falls back to the row's text; an empty one is passed on as it is.
    handlers_[handler](owner_, override ? override : parameters);
    return 1;
}

int EntityStateMachine::DispatchCharEvent(int32_t event, const char* parameterOverride) {
    // A handler's own events can replace the kept row: what this one needs is copied first.
    const Row& row = Lookup(event);
    const char* parameters = row.parameters;
    const int32_t next = row.next;
    const bool anyState = row.anyState;
    const int32_t found = row.handler;
    // Only the debug lines name the event.
    const char* eventName = logging_ ? table_.GetEventName(event) : nullptr;
    int32_t handler = anyState ? -1 : found;
    if (handler >= 0) {
        // Handler 0 swallows the event: no handler runs and the state stays. As the state has a
        // row of its own, no default row is tried either.
        if (handler == 0) return 0;
        if (logging_)
            EntityDebugPrint("state=%s, event=%s, calling handler=%s", CurrentStateName(), eventName, names_[handler]);
        // The state changes before the handler runs, so events the handler raises are looked up
        // from the new state.
        if (next >= 0 && next != mCurrent.value) SetState(next);
        return Run(handler, parameters, parameterOverride);
    }
    handler = anyState ? found : -1;
    if (handler >= 0) {
        if (handler == 0) return 0;
        if (logging_)
            EntityDebugPrint("state=%s, event=%s, calling default handler=%s", CurrentStateName(), eventName,
                             names_[handler]);
        // Unlike the branch above, this records the previous state even when the row keeps the
        // current one: in state 3 with next -1, both end up as 3.
        previous_ = mCurrent.value;
        if (next >= 0 && next != mCurrent.value) {
            mCurrent.value = next;
            owner_.UpdateConditionFromState();
        }
        return Run(handler, parameters, parameterOverride);
    }
    if (logging_) {
        if (eventName)
            EntityDebugPrint("state=%s, msg=%s: (no handler specified)", CurrentStateName(), eventName);
        else
            EntityDebugPrint("state=%s: unrecognized msg (%d)", CurrentStateName(), static_cast<int>(event));
    }
    return 0;
}
