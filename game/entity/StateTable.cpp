/*
 * Turns text rows into a lookup from a state and an event to a handler number, its parameters and
 * the next state. Names are interned into states_ and events_, and rows hold only the resulting
 * indices. Load passes each line of the section to ReadRow, which fills transitions_, while
 * AddAnyStateRow fills anyState_ with rows whose state is -1. Both searches go through Lookup, but
 * neither falls back on the other, so a caller that wants any-state rows has to ask for them
 * itself.
 */
#include "game/entity/StateTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/DataFileReader.h"
#include "game/data/TextHelpers.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"

namespace {

// Rows sort by state, then event, both signed: the event fills the low 16
// bits, and every index a table can hold keeps the key distinct.
int32_t RowNumber(int32_t state, int32_t event) {
    // State 2 with event 3 gives 0x00020003, and state -1 with event 5 gives 0xFFFF0005, which is
    // -65531 and so sorts before state 0. The shift is done unsigned to keep negative states well
    // defined.
    return static_cast<int32_t>(static_cast<uint32_t>(state) << 16 | (static_cast<uint32_t>(event) & 0xFFFF));
}

void OwnerError(const GameEntity* owner, const char* format, ...) VESK_PRINTF_LIKE(2, 3);
void OwnerError(const GameEntity* owner, const char* format, ...) {
    char text[kGameErrorBufferSize];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", never as the format, because names from
    // a data file may contain percent signs.
    if (owner)
        owner->Error("%s", text);
    else
        GameError("%s", text);
}

// Cuts "name(parameters)" in place; false when "(" has no ")" after it.
bool SplitHandler(char* word, const char*& parameters) {
    // "Turn(90)" becomes "Turn" with parameters "90"; "Turn" alone leaves parameters null, and
    // "Turn()" makes them an empty string. The first ")" ends the parameters and what follows it
    // is dropped. The result points into word, so it is good only as long as that buffer.
    parameters = nullptr;
    char* open = std::strchr(word, '(');
    if (!open) return true;
    char* close = std::strchr(open + 1, ')');
    if (!close) return false;
    *open = '\0';
    *close = '\0';
    parameters = open + 1;
    return true;
}

} // namespace

IndexKey StateNameKey(const Str& name) {
    return IndexKey{name.Text(), nullptr, 0};
}

// Rows are keyed by number alone and names by text alone. Lookup builds its search key in this
// same shape, so the two must change together.
IndexKey StateTransitionKey(const StateTransition& row) {
    return IndexKey{nullptr, nullptr, RowNumber(row.state, row.event)};
}

int32_t HandlerList::Find(const char* name) const {
    for (int32_t i = 0; i < count; ++i)
        if (names && names[i] && StrEqualNoCase(names[i], name)) return i;
    return -1;
}

StateTable::StateTable() = default;
StateTable::~StateTable() = default;

// Rows refer to states and events by index, so the name tables and the row tables have to be
// emptied together. Indices and parameter pointers obtained earlier mean nothing afterwards.
void StateTable::Destroy() {
    events_.Clear();
    states_.Clear();
    transitions_.Clear();
    anyState_.Clear();
}

int32_t StateTable::Intern(EntryIndex<Str, &StateNameKey>& table, const char* name) {
    const int32_t found = table.Find(name);
    if (found >= 0) return found;
    auto entry = std::make_unique<Str>(name);
    const int32_t index = table.Add(entry.get());
    // The table takes ownership only when Add succeeds; otherwise the unique_ptr still holds the
    // new string and frees it.
    if (index >= 0) entry.release();
    return index;
}

// Rows are added to what the tables already hold, and those read before a bad line stay in place.
// Only a closing brace ends the section normally; running out of lines first is reported as an
// error.
void StateTable::Load(const char* fileName, const HandlerList& handlers, const GameEntity* owner) {
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> stream(files ? files->Open(fileName) : nullptr);
    if (!stream) {
        GEngine::ErrorOpening(nullptr, fileName);
        return;
    }
    DataFileReader reader(*stream, kLineSize);
    if (!reader.SeekSection("StateTable")) {
        OwnerError(owner, "Section 'StateTable' not found");
        return;
    }
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        // Set by ReadRow when it has already reported the fault itself, so that the general
        // message is not raised on top of it.
        bool fatal = false;
        if (!ReadRow(line, handlers, owner, fileName, reader.LineNumber(), fatal)) {
            if (!fatal) OwnerError(owner, "Error reading %s, line %d", fileName, reader.LineNumber());
            return;
        }
    }
    OwnerError(owner, "Error reading %s, line %d", fileName, reader.LineNumber());
}

// A row is state, event, handler with optional parameters, and an optional next state, as in "Idle
// Hear Turn(90) Alert". Names are interned as they are met, so a state may get an index as another
// row's target before it has a row of its own, and the names of a rejected row remain.
bool StateTable::ReadRow(const char* line, const HandlerList& handlers, const GameEntity* owner, const char* fileName,
                         int lineNumber, bool& fatal) {
    char words[4][kWordSize];
    int count = 0;
    const char* rest = line;
    while (count < 4) {
        const WordResult result = NextWord(rest, rest, words[count]);
        if (result == WordResult::TooLong) return false;
        if (result == WordResult::None) break;
        ++count;
    }
    if (count < 3) return false;
    const int32_t state = Intern(states_, words[0]);
    const int32_t event = Intern(events_, words[1]);
    const char* parameters = nullptr;
    if (state < 0 || event < 0 || !SplitHandler(words[2], parameters)) return false;
    const int32_t handler = handlers.Find(words[2]);
    if (handler < 0) {
        fatal = true;
        OwnerError(owner, "Unknown event handler %s, file=%s, line=%d, state=%s, event=%s", words[2], fileName,
                   lineNumber, words[0], words[1]);
        return false;
    }
    // With three words the row leads back to its own state, so its next state is a real index,
    // unlike the -1 in any-state rows.
    const int32_t next = count == 4 ? Intern(states_, words[3]) : state;
    if (next < 0) return false;
    auto row = std::make_unique<StateTransition>();
    row->state = state;
    row->event = event;
    row->handler = handler;
    if (parameters) row->parameters.Assign(parameters);
    row->nextState = next;
    if (transitions_.Add(row.get()) < 0) return false;
    row.release();
    return true;
}

void StateTable::AddAnyStateRow(const GameEntity* owner, const HandlerList& handlers, const char* eventName,
                                const char* handlerText, const char* nextStateName) {
    const int32_t event = Intern(events_, eventName ? eventName : "");
    char word[kWordSize];
    // SplitHandler writes terminators into its argument, so it works on a local copy and leaves
    // the caller's text whole.
    SafeStrCopy(word, handlerText, sizeof word);
    const char* parameters = nullptr;
    if (!SplitHandler(word, parameters)) {
        OwnerError(owner, "Invalid handler parameter format");
        return;
    }
    const int32_t handler = handlers.Find(word);
    if (handler < 0) {
        OwnerError(owner, "Event handler %s not found", handlerText ? handlerText : "");
        return;
    }
    const int32_t next = nextStateName && nextStateName[0] ? Intern(states_, nextStateName) : -1;
    if (event < 0) return;
    auto row = std::make_unique<StateTransition>();
    // The -1 must match the state FindAnyStateTransition searches for.
    row->state = -1;
    row->event = event;
    row->handler = handler;
    if (parameters) row->parameters.Assign(parameters);
    row->nextState = next;
    if (anyState_.Add(row.get()) >= 0) row.release();
}

int32_t StateTable::Lookup(const EntryIndex<StateTransition, &StateTransitionKey>& rows, int32_t state, int32_t event,
                           const char*& parameters, int32_t& nextState) {
    // Set before the search so that a miss still hands back usable text. nextState is left
    // untouched on a miss, so callers must check for -1 before reading it.
    parameters = kEmptyText;
    const int32_t i = rows.Find(IndexKey{nullptr, nullptr, RowNumber(state, event)});
    const StateTransition* row = i >= 0 ? rows.EntryAt(i) : nullptr;
    // The key keeps only 16 bits of each number, so event 65539 in state 1 forms the same key as
    // event 3. Comparing the full values turns such a match away.
    if (!row || row->state != state || row->event != event) return -1;
    parameters = row->parameters.Text();
    nextState = row->nextState;
    return row->handler;
}

int32_t StateTable::FindTransition(int32_t state, int32_t event, const char*& parameters, int32_t& nextState) const {
    return Lookup(transitions_, state, event, parameters, nextState);
}

int32_t StateTable::FindAnyStateTransition(int32_t event, const char*& parameters, int32_t& nextState) const {
    return Lookup(anyState_, -1, event, parameters, nextState);
}

int32_t StateTable::FindState(const char* name) const {
    return states_.Find(name);
}

int32_t StateTable::FindEvent(const char* name) const {
    return events_.Find(name);
}

const char* StateTable::GetStateName(int32_t index) const {
    const Str* name = states_.EntryAt(index);
    return name ? name->Text() : nullptr;
}

const char* StateTable::GetEventName(int32_t index) const {
    const Str* name = events_.EntryAt(index);
    return name ? name->Text() : nullptr;
}
