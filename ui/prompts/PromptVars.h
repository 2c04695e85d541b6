#pragma once
// The prompt variables: one constant table of named variables, each with an
// id and a direction (1 in: control to game; 0 out: game to control), and
// the one operation that moves a value between a control's slot and the game.
// After the table's case, a second pass recognises families of variables by
// parts of their names (names that carry a row or a command name).
#include <cstdint>

class Str;
class PulldownMenuControl;

struct PromptVarDef {
    const char* name;
    uint32_t id;
    uint8_t direction;
};

inline constexpr int32_t kPromptVarCount = 314;
// The rows in their fixed order, then a terminator row {"", 0, 1}.
extern const PromptVarDef PromptVarTable[kPromptVarCount + 1];

// The value cell a variable works on, tagged with its form; a variable that
// wants another form leaves the slot alone.
struct PromptVarSlot {
    enum Form : uint8_t { kText, kInteger, kSprite, kChoice };
    Form form = kInteger;
    void* cell = nullptr;

    static PromptVarSlot Text(Str* s) { return {kText, s}; }
    static PromptVarSlot Integer(int32_t* v) { return {kInteger, v}; }
    static PromptVarSlot Sprite(uint32_t* h) { return {kSprite, h}; }
    static PromptVarSlot Choice(PulldownMenuControl* menu) { return {kChoice, menu}; }
};

// The second pass's families, in the order they are tested.
enum PromptVarGroup : int32_t {
    kGroupDebriefDM,
    kGroupDebriefCareer,
    kGroupDebriefCoop,
    kGroupKeymapName,
    kGroupKeymapKey,
    kGroupCustChatName,
    kGroupCustChatText,
    kGroupCustChatSound,
    kGroupCustChatSendTo,
    kGroupDeathmatch,
    kGroupMPLoading,
    kPromptVarGroupCount
};

// A name looked up once: its table row (the terminator's index when it is in
// no row), the families it belongs to and the number each carries.
struct PromptVarRef {
    const char* name = nullptr;
    int32_t row = kPromptVarCount;
    uint32_t groups = 0;
    int32_t numbers[kPromptVarGroupCount] = {};
};

// The row of the name (without regard to case), else the terminator's index.
int32_t FindPromptVarRow(const char* name);
PromptVarRef ResolvePromptVar(const char* name);
// The number a family's name carries: the digits from the first digit after
// the token (from the first of 1 to 9 for the custom-chat families).
int32_t PromptVarNumber(const char* name, PromptVarGroup group);

// Looks the name up and exchanges; never reports anything.
void ExchangePromptVar(const char* name, PromptVarSlot slot);
// The same for a name resolved before; what bindings call every frame.
void ExchangeResolvedPromptVar(const PromptVarRef& ref, PromptVarSlot slot);

// Where bindings send their exchanges; null goes back to the table's own. For tests.
using PromptVarExchange = void (*)(const PromptVarRef& ref, PromptVarSlot slot);
void SetPromptVarExchange(PromptVarExchange exchange);
PromptVarExchange ThePromptVarExchange();

// The work of a table case or of a family. A case answers false to end the
// call before the second pass (the choice lists of controls not on a prompt).
// The variable groups register theirs; an id or family without one does nothing.
using PromptVarCase = bool (*)(const PromptVarRef& ref, uint32_t id, uint8_t direction, PromptVarSlot slot);
using PromptVarFamily = void (*)(const PromptVarRef& ref, int32_t number, PromptVarSlot slot);
void SetPromptVarCase(uint32_t id, PromptVarCase handler);
void SetPromptVarFamily(PromptVarGroup group, PromptVarFamily handler);

// The conventions the variables share.
// An action acts only on a non-zero slot, which it sets back to 0.
bool TakePromptAction(PromptVarSlot slot);
// A toggle's state: 2 and 5 are on.
bool PromptToggleIsOn(int32_t state);
// A sprite variable's result: the slot keeps its sprite when the name equals
// the current sprite's; else the named image when one exists, else the fallback.
void SetPromptVarSprite(PromptVarSlot slot, const char* name, const char* fallback, bool ignoreCase = false);
// A choice list: stores the text, the value and rebuilds only when the text
// differs from the menu's (without regard to case); true when it did.
bool SetPromptVarChoices(PromptVarSlot slot, const char* choiceText, int32_t value);
// The test text of "testin" and "testout".
const char* PromptTestText();
// The variables' process-wide state back to its start (the test text, the quick lookups); for tests.
void ResetPromptVarState();
