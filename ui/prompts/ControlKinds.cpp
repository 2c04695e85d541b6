/*
 * Turns a kind word into a new control through one table that pairs each word with a maker
 * function. The search walks the table from the top and the first match wins, so a new kind needs
 * only a row and a matching count.
 */
#include "ui/prompts/ControlKinds.h"

#include <strings.h>

#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/SpriteControl.h"
#include "ui/prompts/TextControl.h"

namespace {

using KindMaker = SpriteControl* (*)(const plat::Point& at);

struct Kind {
    const char* name;
    KindMaker make;
};

// Gives every control class a maker of the same signature, so that constructors can be reached
// from the table.
template <typename T> SpriteControl* Make(const plat::Point& at) {
    return new T(at);
}

// A row fewer than kControlKindCount would leave a null name, which the search would pass to
// strcasecmp.
const Kind kKinds[kControlKindCount] = {
    {"sprite", Make<SpriteControl>},
    {"button", Make<ButtonControl>},
    {"progress", Make<ProgressControl>},
    {"text", Make<TextControl>},
    {"edittext", Make<EditTextControl>},
    {"textbutton", Make<TextButtonControl>},
    {"container", Make<ContainerControl>},
    {"pulldownmenu", Make<PulldownMenuControl>},
    {"semaphorebutton", Make<SemaphoreButtonControl>},
    {"togglebutton", Make<ToggleButtonControl>},
    {"vfsprite", Make<VarFrameSpriteControl>},
};

} // namespace

const char* ControlKindName(int32_t index) {
    return index >= 0 && index < kControlKindCount ? kKinds[index].name : nullptr;
}

SpriteControl* MakeControlOfKind(const char* kind, const plat::Point& at) {
    for (const Kind& k : kKinds)
        if (kind && strcasecmp(kind, k.name) == 0) return k.make ? k.make(at) : nullptr;
    return nullptr;
}
