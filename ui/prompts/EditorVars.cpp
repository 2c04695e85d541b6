// The prompt editor's variables: the fields of its property sheets read
// ("_out") and write ("_in") the properties of the control the editor opened
// the sheet on, in text form; and "testpd", a fixed choice text for trying
// out pull-down menus.
#include <cstdio>
#include <string>

#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/EditorVars.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/TextControl.h"

using proptext::ToInt;

namespace {

// The ids are an unbroken range, and an id's distance from the first is its index in kProperties:
// id 3 is the name and id 41 the last entry, a progress control's maximum. A new property needs a
// table entry and a moved last id.
constexpr uint32_t kFirstEditorId = 3;
constexpr uint32_t kLastEditorId = 41;
// Lies just below the property range, so it has a handler of its own and no entry in the table.
constexpr uint32_t kTestChoicesId = 2;
constexpr const char* kTestChoices = "(choice1 choice2 choice3 choice4)";

std::string Number(int32_t value) {
    // The longest result, "-2147483648", takes 12 bytes with its zero, so 16 are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

// A bound field's binding goes when the field is given a new source.
void DropBindingsOf(SpriteControl& control, const void* cell) {
    // A binding is recognised by the address of the field it serves, so the caller must pass the
    // very member that was bound, not a copy of it.
    std::erase_if(control.bindings, [cell](const auto& b) { return b->Slot().cell == cell; });
}

// One property of a control kind: false when the control is not of the kind.
struct Property {
    // Leaves out untouched when it returns false, which lets the caller use one call both to test
    // the kind and to fetch the value.
    bool (*get)(SpriteControl& control, std::string& out);
    // May run again with the same text on later frames, so a setter has to give the same result
    // when repeated.
    bool (*set)(SpriteControl& control, const std::string& in);
};

// Matches derived kinds as well: an edit text control passes as a TextControl, so the text
// properties work on it too. Gives null for a control of another kind.
template <typename Kind> Kind* As(SpriteControl& control) {
    return dynamic_cast<Kind*>(&control);
}

// A text field of a kind, with what the control does after it changed.
#define TEXT_PROPERTY(Kind, field, after)                                                                              \
    Property {                                                                                                         \
        [](SpriteControl& c, std::string& out) {                                                                       \
            Kind* k = As<Kind>(c);                                                                                     \
            if (k) out = k->field.Text();                                                                              \
            return k != nullptr;                                                                                       \
        },                                                                                                             \
            [](SpriteControl& c, const std::string& in) {                                                              \
                Kind* k = As<Kind>(c);                                                                                 \
                if (!k) return false;                                                                                  \
                k->field.Assign(in.c_str());                                                                           \
                after;                                                                                                 \
                return true;                                                                                           \
            }                                                                                                          \
    }

// A number field ("%d" out, string-to-integer in), with its follow-up.
#define NUMBER_PROPERTY(Kind, field, after)                                                                            \
    Property {                                                                                                         \
        [](SpriteControl& c, std::string& out) {                                                                       \
            Kind* k = As<Kind>(c);                                                                                     \
            if (k) out = Number(static_cast<int32_t>(k->field));                                                       \
            return k != nullptr;                                                                                       \
        },                                                                                                             \
            [](SpriteControl& c, const std::string& in) {                                                              \
                Kind* k = As<Kind>(c);                                                                                 \
                if (!k) return false;                                                                                  \
                k->field = static_cast<decltype(k->field)>(ToInt(in));                                                 \
                after;                                                                                                 \
                return true;                                                                                           \
            }                                                                                                          \
    }

// A notify code: by its name when it has one, else as a number.
#define CODE_PROPERTY(Kind, field)                                                                                     \
    Property {                                                                                                         \
        [](SpriteControl& c, std::string& out) {                                                                       \
            Kind* k = As<Kind>(c);                                                                                     \
            if (k) out = PromptCodeName(k->field);                                                                     \
            return k != nullptr;                                                                                       \
        },                                                                                                             \
            [](SpriteControl& c, const std::string& in) {                                                              \
                Kind* k = As<Kind>(c);                                                                                 \
                if (k) k->field = PromptCodeFromName(in.c_str());                                                      \
                return k != nullptr;                                                                                   \
            }                                                                                                          \
    }

// The semaphore button's show message and the toggle button's off message
// are the one second message each of the two kinds keeps.
int32_t* SecondCode(SpriteControl& c) {
    // The pointer leads into the control itself, so a setter can write through it; it is good for
    // as long as the control lives. Null means neither kind, which the properties below report as
    // false.
    if (auto* s = As<SemaphoreButtonControl>(c)) return &s->showCode;
    if (auto* t = As<ToggleButtonControl>(c)) return &t->offCode;
    return nullptr;
}
// Has to test the same kinds as SecondCode, so that a message's code and its text come from the
// same control fields.
Str* SecondText(SpriteControl& c) {
    if (auto* s = As<SemaphoreButtonControl>(c)) return &s->showText;
    if (auto* t = As<ToggleButtonControl>(c)) return &t->offText;
    return nullptr;
}

// Written out by hand because the field depends on the control's kind, which the macros above
// cannot express. It must stay above kProperties, which copies it.
const Property kSecondCode{[](SpriteControl& c, std::string& out) {
                               const int32_t* code = SecondCode(c);
                               if (code) out = PromptCodeName(*code);
                               return code != nullptr;
                           },
                           [](SpriteControl& c, const std::string& in) {
                               int32_t* code = SecondCode(c);
                               if (code) *code = PromptCodeFromName(in.c_str());
                               return code != nullptr;
                           }};
// The table holds this pair twice, under ids 35 and 36 and again under 37 and 38. Both pairs reach
// the same fields, whichever of the two button kinds is the target.
const Property kSecondText{[](SpriteControl& c, std::string& out) {
                               const Str* text = SecondText(c);
                               if (text) out = text->Text();
                               return text != nullptr;
                           },
                           [](SpriteControl& c, const std::string& in) {
                               Str* text = SecondText(c);
                               if (text) text->Assign(in.c_str());
                               return text != nullptr;
                           }};

void NewTextSource(TextControl& t) {
    // The old bindings must go before SetTextFromSource runs: it may add a new one on
    // committedText, which a later drop would remove as well. The binding on boundText is left
    // alone, as it belongs to the destination and not to the source.
    DropBindingsOf(t, &t.text);
    if (auto* e = As<EditTextControl>(t)) DropBindingsOf(t, &e->committedText);
    t.SetTextFromSource();
}

void NewDestination(EditTextControl& e) {
    // Drops first, so that changing "#a" to "#b" leaves one binding on boundText instead of two. A
    // word without '#' leaves the field unbound.
    DropBindingsOf(e, &e.boundText);
    if (e.bindingWord.Text()[0] == '#')
        e.AddBinding(e.bindingWord.Text() + 1, PromptVarSlot::Text(&e.boundText), false);
}

void NewInitialFrame(SpriteControl& c) {
    // A plain number sets both the current and the initial frame, so "7" shows at once and is also
    // the frame kept as the start. A source beginning with '#' names a variable and is not a
    // number, so both frames stay as they are.
    if (c.frameSource.Text()[0] != '#') c.frame = c.initialFrame = ToInt(c.frameSource.Text());
}

// Indexed by id minus the first editor id.
const Property kProperties[] = {
    TEXT_PROPERTY(SpriteControl, name, (void)0),
    TEXT_PROPERTY(SpriteControl, spriteName, (k->ResolveSprite(), k->ResolveSprite())),
    NUMBER_PROPERTY(SpriteControl, colour, (void)0),
    Property{[](SpriteControl& c, std::string& out) {
                 out = Number(c.IsVisible() ? 1 : 0);
                 return true;
             },
             [](SpriteControl& c, const std::string& in) {
                 // Goes through Show and Hide instead of setting a flag, so that a control's own
                 // work on appearing and disappearing is done. Any number but 0 means visible.
                 if (ToInt(in) != 0)
                     c.Show();
                 else
                     c.Hide();
                 return true;
             }},
    NUMBER_PROPERTY(SpriteControl, frameCount,
                    (k->frameCount = k->frameCount < 1 ? 1 : k->frameCount, k->ResolveSprite())),
    TEXT_PROPERTY(SpriteControl, frameSource, NewInitialFrame(*k)),
    CODE_PROPERTY(ButtonControl, clickCode),
    TEXT_PROPERTY(ButtonControl, clickText, (void)0),
    CODE_PROPERTY(ButtonControl, rollOnCode),
    TEXT_PROPERTY(ButtonControl, rollOnText, (void)0),
    CODE_PROPERTY(ButtonControl, rollOffCode),
    TEXT_PROPERTY(ButtonControl, rollOffText, (void)0),
    TEXT_PROPERTY(ButtonControl, clickSound, (void)0),
    TEXT_PROPERTY(ButtonControl, rolloverSound, (void)0),
    TEXT_PROPERTY(TextControl, fontName, k->ApplyFont()),
    TEXT_PROPERTY(TextControl, source, NewTextSource(*k)),
    NUMBER_PROPERTY(TextControl, alignment, (void)0),
    NUMBER_PROPERTY(TextControl, textOffset.x, (void)0),
    NUMBER_PROPERTY(TextControl, textOffset.y, (void)0),
    NUMBER_PROPERTY(TextControl, masked, (void)0),
    TEXT_PROPERTY(EditTextControl, bindingWord, NewDestination(*k)),
    Property{[](SpriteControl& c, std::string& out) {
                 auto* e = As<EditTextControl>(c);
                 if (e) out = Number(e->capacity);
                 return e != nullptr;
             },
             [](SpriteControl& c, const std::string& in) {
                 auto* e = As<EditTextControl>(c);
                 // SetCapacity limits the number to 1 to 4096, so the sheet's text and the value
                 // read back can differ: "0" is stored as 1.
                 if (e) e->SetCapacity(ToInt(in));
                 return e != nullptr;
             }},
    Property{[](SpriteControl& c, std::string& out) {
                 auto* k = As<ContainerControl>(c);
                 if (k) out = k->type.Text();
                 return k != nullptr;
             },
             [](SpriteControl& c, const std::string& in) {
                 auto* k = As<ContainerControl>(c);
                 // Calls SetType instead of assigning the field, so that the container can act on
                 // its new type.
                 if (k) k->SetType(in.c_str());
                 return k != nullptr;
             }},
    Property{[](SpriteControl& c, std::string& out) {
                 auto* k = As<ContainerControl>(c);
                 if (k) out = k->parameter.Text();
                 return k != nullptr;
             },
             [](SpriteControl& c, const std::string& in) {
                 auto* k = As<ContainerControl>(c);
                 if (!k) return false;
                 // An empty field counts as "0", so the stored parameter is not empty after a
                 // change made here.
                 const std::string parameter = in.empty() ? "0" : in;
                 // An empty sheet field differs from the stored "0" each time EditorCase compares
                 // them, so this setter is called again and again. Stopping here keeps it from
                 // setting the type anew on each call.
                 if (parameter == k->parameter.Text()) return true;
                 k->parameter.Assign(parameter.c_str());
                 // The type is set again to its own value so that the new parameter takes effect.
                 // The copy is needed because the argument would otherwise point into k->type, the
                 // field that SetType may replace while reading it.
                 const std::string type = k->type.Text();
                 k->SetType(type.c_str());
                 return true;
             }},
    TEXT_PROPERTY(TextButtonControl, normalFont, (void)0),
    TEXT_PROPERTY(TextButtonControl, pressedFont, (void)0),
    TEXT_PROPERTY(TextButtonControl, disabledFont, (void)0),
    NUMBER_PROPERTY(PulldownMenuControl, visibleRows, (void)0),
    TEXT_PROPERTY(PulldownMenuControl, choiceSource, (void)0),
    TEXT_PROPERTY(PulldownMenuControl, valueSource, (void)0),
    NUMBER_PROPERTY(PulldownMenuControl, showSelected, (void)0),
    TEXT_PROPERTY(SemaphoreButtonControl, semaphoreSource, (void)0),
    kSecondCode,
    kSecondText,
    kSecondCode,
    kSecondText,
    NUMBER_PROPERTY(ProgressControl, frameColour, (void)0),
    NUMBER_PROPERTY(ProgressControl, value, (void)0),
    NUMBER_PROPERTY(ProgressControl, maximum, (void)0),
};
// Ids 3 to 41 need 39 entries. This catches a missing or surplus entry but not two swapped ones,
// which would put a sheet field on the wrong property.
static_assert(std::size(kProperties) == kLastEditorId - kFirstEditorId + 1);

// Serves all the property ids in both directions: direction 0 copies the property into the sheet's
// cell, any other value copies the cell into the property. It returns true even when there was
// nothing to do.
bool EditorCase(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    SpriteControl* target = ThePromptState().propertyTarget;
    // The range test guards the table index below, and the form test guards the cast of the cell
    // to Str.
    if (!target || slot.form != PromptVarSlot::kText || !slot.cell || id < kFirstEditorId || id > kLastEditorId)
        return true;
    const Property& property = kProperties[id - kFirstEditorId];
    Str& cell = *static_cast<Str*>(slot.cell);
    std::string current;
    // Fetching the current value also tests the kind. A field that does not apply to the target,
    // such as a font on a plain sprite, leaves both the cell and the control unchanged.
    if (!property.get(*target, current)) return true;
    if (!direction) {
        cell.Assign(current.c_str());
        return true;
    }
    // Sheet fields hand their text over every frame; only a change acts.
    if (current != cell.Text()) property.set(*target, cell.Text());
    return true;
}

// Ignores the direction, so the text is put into the cell on writes as well and the variable
// cannot be changed.
bool TestChoicesCase(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    // The form tells what the untyped cell points to: a Str for text, a PulldownMenuControl for
    // choices. The casts check nothing, so the cell must have been stored from a pointer of
    // exactly that type.
    if (slot.form == PromptVarSlot::kText && slot.cell)
        static_cast<Str*>(slot.cell)->Assign(kTestChoices);
    else if (slot.form == PromptVarSlot::kChoice && slot.cell)
        SetPromptVarChoices(slot, kTestChoices, static_cast<PulldownMenuControl*>(slot.cell)->value);
    return true;
}

} // namespace

void InstallEditorVars() {
    // Both ends are included. One handler does for the whole range because it receives the id and
    // looks the property up itself.
    for (uint32_t id = kFirstEditorId; id <= kLastEditorId; ++id)
        SetPromptVarCase(id, EditorCase);
    SetPromptVarCase(kTestChoicesId, TestChoicesCase);
}
