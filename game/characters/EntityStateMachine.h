#pragma once
// A character's state machine (server only): states, events and the rows
// that join them come from the "StateTable" section of its data file and
// from default rows; the handlers are a fixed list of the character's
// operations, bound by name.
#include <cstdint>
#include <vector>

#include "game/entity/NetVarInts.h"
#include "game/entity/StateTable.h"

class Char;

// A handler takes the row's parameter text.
using CharHandler = void (*)(Char& owner, const char* parameters);

// The handler for a member operation of the character.
template <void (Char::*Operation)(const char*)> void CallHandler(Char& owner, const char* parameters) {
    (owner.*Operation)(parameters);
}

inline constexpr int32_t kMaxHandlers = 64;

class EntityStateMachine {
public:
    explicit EntityStateMachine(Char& owner);
    EntityStateMachine(const EntityStateMachine&) = delete;
    EntityStateMachine& operator=(const EntityStateMachine&) = delete;

    void AddHandler(CharHandler handler, const char* name);
    void AddDefaultRow(const char* event, const char* handlerText, const char* nextState);
    void Load(const char* fileName);
    int32_t FindEvent(const char* name, bool report) const;
    const char* CurrentStateName() const;
    void SetState(int32_t index);
    // 1 when a handler ran.
    int DispatchCharEvent(int32_t event, const char* parameterOverride);

    int32_t Current() const { return mCurrent.value; }
    int32_t Previous() const { return previous_; }
    void SetLogging(bool on) { logging_ = on ? 1 : 0; }
    bool IsLogging() const { return logging_ != 0; }
    int32_t HandlerCount() const { return static_cast<int32_t>(names_.size()); }
    const char* HandlerName(int32_t i) const { return i >= 0 && i < HandlerCount() ? names_[i] : nullptr; }
    StateTable& Table() { return table_; }
    const StateTable& Table() const { return table_; }

    NetVarInt mCurrent;

private:
    HandlerList Handlers() const { return {names_.data(), static_cast<int32_t>(names_.size())}; }
    int Run(int32_t handler, const char* parameters, const char* override);
    struct Row {
        int32_t state = -1, event = -1;
        int32_t handler = -1, next = -1;
        const char* parameters = "";
        bool anyState = false;
    };
    // The row for the current state and the event, from the last few found; valid until the next lookup.
    const Row& Lookup(int32_t event) {
        const int32_t state = mCurrent.value;
        for (const Row& row : kept_)
            if (row.state == state && row.event == event) return row;
        return FindRow(state, event);
    }
    const Row& FindRow(int32_t state, int32_t event);
    void ForgetRows();

    CharHandler handlers_[kMaxHandlers] = {};
    std::vector<const char*> names_;
    StateTable table_;
    int32_t previous_ = 0;
    int32_t logging_ = 0;
    // A walker aims, moves and stops every update: the rows of those few pairs are kept.
    static constexpr int kKeptRows = 4;
    Row kept_[kKeptRows];
    int32_t nextKept_ = 0;
    Char& owner_;
};

// The condition of a state name (0 standing or crouching ... 5 hiding); -1 for another name.
int32_t ConditionOfState(const char* name);
