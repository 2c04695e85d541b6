#pragma once
// The transition table of a character's state machine: for a (state, event)
// pair the handler to run (its position in the owner's handler list), its
// parameter text and the state to enter. Rows come from a "StateTable"
// section of a data file and from any-state rows the owner adds.
#include <cstdint>

#include "engine/SortedIndex.h"
#include "game/data/Str.h"

class GameEntity;

struct StateTransition {
    int32_t state = -1;
    int32_t event = 0;
    int32_t handler = 0;
    Str parameters;
    int32_t nextState = -1;
};

IndexKey StateNameKey(const Str& name);
IndexKey StateTransitionKey(const StateTransition& row);

// The owner's handler names in handler-number order; a null entry never matches.
struct HandlerList {
    const char* const* names = nullptr;
    int32_t count = 0;

    // The number of the first name equal without regard to case, -1 when none.
    int32_t Find(const char* name) const;
};

class StateTable {
public:
    static constexpr size_t kLineSize = 3000;
    static constexpr size_t kWordSize = 300;

    StateTable();
    ~StateTable();
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;

    // Empties the four tables.
    void Destroy();
    // Reads the "StateTable" section of the file; every fault is the owner's fatal error.
    void Load(const char* fileName, const HandlerList& handlers, const GameEntity* owner);
    // A row for the event in every state; an empty next state keeps the state (-1).
    void AddAnyStateRow(const GameEntity* owner, const HandlerList& handlers, const char* eventName,
                        const char* handlerText, const char* nextStateName);

    // The handler of the first row for exactly that pair, or -1; the parameter text is never null.
    int32_t FindTransition(int32_t state, int32_t event, const char*& parameters, int32_t& nextState) const;
    int32_t FindAnyStateTransition(int32_t event, const char*& parameters, int32_t& nextState) const;
    int32_t FindState(const char* name) const;
    int32_t FindEvent(const char* name) const;
    // Null for an index outside the table.
    const char* GetStateName(int32_t index) const;
    const char* GetEventName(int32_t index) const;

    int32_t StateCount() const { return states_.Count(); }
    int32_t EventCount() const { return events_.Count(); }

private:
    // The index of the name, appended when new; -1 when the table is full.
    static int32_t Intern(EntryIndex<Str, &StateNameKey>& table, const char* name);
    static int32_t Lookup(const EntryIndex<StateTransition, &StateTransitionKey>& rows, int32_t state, int32_t event,
                          const char*& parameters, int32_t& nextState);
    // False and the reason when a row line is bad.
    bool ReadRow(const char* line, const HandlerList& handlers, const GameEntity* owner, const char* fileName,
                 int lineNumber, bool& fatal);

    EntryIndex<Str, &StateNameKey> events_;
    EntryIndex<Str, &StateNameKey> states_;
    EntryIndex<StateTransition, &StateTransitionKey> transitions_;
    EntryIndex<StateTransition, &StateTransitionKey> anyState_;
};
