/*
 * Builds a menu screen from its table definition and passes drawing, input and records on to its
 * controls. Each control sits in the slot of its table index, except nested pages, which are
 * screens of their own stored in reverse order. The table holds one current menu and is shared
 * with the nested pages, so a screen must select its own menu before asking for ranges or entries.
 * Records reach HandleMessage, which acts on them itself or passes them down to a page.
 */
#include "ui/menus/MenuScreen.h"

#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "game/app/GameApp.h"
#include "ui/menus/ControlDataTable.h"
#include "ui/menus/MenuButton.h"
#include "ui/menus/MenuMovies.h"
#include "ui/menus/MenuSprites.h"
#include "ui/menus/MenuTextBoxes.h"
#include "ui/menus/MenuTextEntry.h"

namespace {
DataTableRegistry* gRegistry = nullptr;
}

void SetMenuTableRegistry(DataTableRegistry* registry) {
    gRegistry = registry;
}

// The running application's registry takes precedence; the one given to SetMenuTableRegistry
// serves only when there is no application. Null means neither exists. The cast relies on the
// class name passed to Get.
ControlDataTable* MenuTable(const char* fileName) {
    GameApp* app = TheGameApp();
    DataTableRegistry* registry = app ? &app->tables.Registry() : nullptr;
    if (!registry) registry = gRegistry;
    if (!registry) return nullptr;
    return static_cast<ControlDataTable*>(registry->Get(ControlDataTable::kClassName, fileName));
}

MenuScreen::MenuScreen(const char* fileName, const char* definitionName, const RegisteredObject* target,
                       const RegisteredObject* handler)
    : name_(definitionName), handler_(MenuHandle(handler)), showNotice_(definitionName, "Show", 8, MenuHandle(target)) {
    table_ = MenuTable(fileName);
    if (!table_) return;
    table_->ClearCurrent();
    table_->SelectMenu(definitionName);
    const int32_t count = table_->GetCount();
    // One slot per table entry, all empty at first. An entry that can't be read leaves its slot
    // null, so loops over the controls test each one.
    if (count > 0) controls_.resize(static_cast<size_t>(count));
    const char* background = table_->GetBackground();
    // Both "None" and an empty name mean that the screen has no background.
    if (!StrEqualNoCase(background, "None") && background[0] && gEngineGlobals->game) {
        background_ = gEngineGlobals->game->FindOrCreateSprite(background, false);
        hasBackground_ = 1;
    }
    const int32_t first = table_->First(kMenuNested), end = table_->End(kMenuNested);
    for (int32_t i = first; first >= 0 && i < end; ++i) {
        // Building the previous page selected that page's menu in the shared table, so this
        // screen's menu has to be selected again for every entry.
        Select();
        MenuEntry* entry = table_->GetEntry(i);
        if (!entry) continue;
        // Copied before the page is built, because the page's constructor moves the table to
        // another menu.
        const Str pageName = entry->name;
        auto page = std::make_unique<MenuScreen>(fileName, pageName.Text(), target, handler);
        // Only the first page starts visible. It is the base page, over which the others are
        // drawn.
        if (i == first)
            page->Show();
        else
            page->Hide();
        // Reverses the pages: with entries 0, 1 and 2 (end 3), entry 0 goes to slot 2, entry 1 to
        // slot 1 and entry 2 to slot 0. Draw runs from the highest slot down, so the base page
        // lies at the bottom, and input, offered from slot 0 up, reaches the later pages first.
        // PageSlot must use the same formula.
        const int32_t slot = end - 1 - i;
        if (slot >= 0 && slot < SlotCount()) controls_[static_cast<size_t>(slot)] = std::move(page);
    }
    // The last nested page left its own menu selected, and BuildControls reads ranges without
    // selecting.
    Select();
    BuildControls(target, handler);
}

MenuScreen::~MenuScreen() = default;

void MenuScreen::Select() {
    table_->ClearCurrent();
    table_->SelectMenu(name_.Text());
}

// Fills every range but the nested pages, which the constructor has already placed. Needs this
// screen's menu to be the selected one.
void MenuScreen::BuildControls(const RegisteredObject* target, const RegisteredObject* handler) {
    const uintptr_t t = MenuHandle(target), h = MenuHandle(handler);
    const char* name = name_.Text();
    // The index serves as table entry and slot alike, and the makers that post records also send
    // it as the message code, by which HandleMessage finds the control again. A negative first
    // means the section is absent. Each maker casts the entry to the type of its kind, so kind and
    // cast must be changed together.
    auto range = [&](MenuKind kind, auto make) {
        const int32_t first = table_->First(kind), end = table_->End(kind);
        for (int32_t i = first; first >= 0 && i < end && i < SlotCount(); ++i) {
            MenuEntry* e = table_->GetEntry(i);
            if (e) controls_[static_cast<size_t>(i)].reset(make(e, i));
        }
    };
    range(kMenuButtons, [&](MenuEntry* e, int32_t i) -> UIElement* {
        auto* b = static_cast<MenuButtonEntry*>(e);
        auto* button = new MenuButton(b->sprite.Text(), {b->x, b->y}, b->frameCount, b->clickSound.Text(), 2);
        // Sent for every button: Action 3 with the screen's own name makes HandleMessage mark this
        // slot as chosen and the others as not. The click, hover and handler records below are
        // added only when the definition names something other than "None".
        button->AddClickMessage(t, i, new MenuCommand(name, name, 3));
        if (!StrEqualNoCase(b->clickTarget.Text(), "None"))
            button->AddClickMessage(t, i, new MenuCommand(name, b->clickTarget.Text(), 1));
        if (!StrEqualNoCase(b->hoverPage.Text(), "None"))
            button->AddHoverMessage(target, i, new MenuCommand(name, b->hoverPage.Text(), 2));
        if (!StrEqualNoCase(b->handlerCommand.Text(), "None"))
            button->AddHandlerMessage(h, i, new MenuCommand(name, b->handlerCommand.Text(), 1, t));
        return button;
    });
    range(kMenuTextBoxes, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<TextBoxEntry*>(e);
        return new MenuTextBox(b->font.Text(), {b->x, b->y}, b->box, b->alignment, b->textKey.Text());
    });
    range(kMenuVariableTextBoxes, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<VariableTextBoxEntry*>(e);
        return new MenuVariableTextBox(b->font.Text(), {b->x, b->y}, b->box, b->alignment, b->subject.Text(),
                                       b->attribute.Text());
    });
    range(kMenuScrollTextBoxes, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<TextBoxEntry*>(e);
        return new MenuScrollTextBox(b->font.Text(), {b->x, b->y}, b->box, b->alignment, b->textKey.Text());
    });
    range(kMenuVariableScrollTextBoxes, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<VariableTextBoxEntry*>(e);
        return new MenuScrollTextBox(b->font.Text(), {b->x, b->y}, b->box, b->alignment, b->subject.Text(),
                                     b->attribute.Text());
    });
    range(kMenuTextEntryBoxes, [&](MenuEntry* e, int32_t i) -> UIElement* {
        auto* b = static_cast<MenuTextEntryBoxEntry*>(e);
        auto* entry =
            new MenuTextEntry(b->font1.Text(), b->font2.Text(), b->font3.Text(), {b->x, b->y}, b->box, b->alignment,
                              b->subject.Text(), b->attribute.Text(), b->colour1, b->colour2, b->keyCapture);
        // Taking focus posts the same Action 3 record as a button click, so a text field and the
        // buttons share one selection. The commit goes to the handler, again with the target as
        // return address.
        entry->SetFocusAction(t, i, new MenuCommand(name, name, 3));
        entry->SetCommitAction(h, i, new MenuCommand(name, name, 3, t));
        return entry;
    });
    range(kMenuTransparentBoxes, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<TransparentBoxEntry*>(e);
        return new MenuTransparentBox(b->colour, b->box, b->translucency);
    });
    range(kMenuSprites, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<MenuSpriteEntry*>(e);
        return new MenuSprite(b->sprite.Text(), {b->x, b->y}, b->frameCount);
    });
    range(kMenuVariableSprites, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<VariableSpriteEntry*>(e);
        return new MenuVariableSprite({b->x, b->y}, b->subject.Text(), b->attribute.Text());
    });
    range(kMenuVariableFrameSprites, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<VariableFrameSpriteEntry*>(e);
        return new MenuVariableFrameSprite(b->sprite.Text(), {b->x, b->y}, b->frameCount, b->subject.Text(),
                                           b->attribute.Text());
    });
    range(kMenuMovies, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<MovieEntry*>(e);
        return new MenuMovie({b->x, b->y}, b->movie.Text());
    });
    range(kMenuVoiceOvers, [&](MenuEntry* e, int32_t) -> UIElement* {
        auto* b = static_cast<VoiceOverEntry*>(e);
        auto* voice = new MenuVoiceOver(b->subject.Text(), b->attribute.Text(), b->stopOnNavigation, b->delay);
        // Without a target the voice-over's Show posts nothing.
        voice->SetTarget(t);
        return voice;
    });
    range(kMenuVariableMovies, [&](MenuEntry* e, int32_t i) -> UIElement* {
        auto* b = static_cast<VariableMovieEntry*>(e);
        auto* movie = new MenuVariableMovie({b->x, b->y}, b->subject.Text(), b->attribute.Text());
        // The end is reported twice, to the target and to the handler. The handler gets the
        // subject as command and finishes with an Action 5 reply to the target, the kind of record
        // on which a variable movie looks up its name again.
        movie->SetEndAction(t, i, new MenuCommand(name, "None", 13));
        movie->SetEndAction2(h, i, new MenuCommand(name, b->subject.Text(), 13, t));
        return movie;
    });
}

void MenuScreen::Show() {
    visible_ = 1;
    Select();
    const int32_t first = table_->First(kMenuNested), end = table_->End(kMenuNested);
    // With nested pages, only the controls outside the page range, the base page and the current
    // page are shown; showing every slot would bring up all pages at once.
    if (first >= 0) {
        for (int32_t s = 0; s < SlotCount(); ++s)
            if ((s < first || s >= end) && controls_[static_cast<size_t>(s)]) controls_[static_cast<size_t>(s)]->Show();
        basePage_ = end - 1;
        if (UIElement* base = Slot(basePage_)) base->Show();
        if (UIElement* page = Slot(currentPage_)) page->Show();
    } else {
        for (auto& c : controls_)
            if (c) c->Show();
    }
    // The notice is a member posted by address at every showing, so it must not be marked
    // DeleteAfter. The code -1 matches no slot.
    PostMenuCommand(handler_, -1, &showNotice_);
}

void MenuScreen::Hide() {
    visible_ = 0;
    for (auto& c : controls_)
        if (c) c->Hide();
}

void MenuScreen::Update() {
    for (size_t s = 0; s < controls_.size(); ++s)
        if (controls_[s]) controls_[s]->Update();
}

void MenuScreen::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!visible_ || !engine) return;
    if (hasBackground_) {
        const plat::Point origin{0, 0};
        engine->BlitSprite(engine->screenSprite, background_, &origin, nullptr);
    }
    // Highest slot first, so lower slots are painted over higher ones.
    for (size_t s = controls_.size(); s-- > 0;)
        if (controls_[s]) controls_[s]->Draw();
    // A page opened by Action 2 lasts for one draw: it is hidden here and needs another Action 2
    // to appear again. Its slot stays in the list.
    for (int32_t slot : pageStack_)
        if (UIElement* page = Slot(slot)) page->Hide();
}

namespace {
// Goes from slot 0 up, the reverse of the drawing order, so the topmost control is asked first and
// the first nonzero answer ends the search. Hidden controls are offered the event too and have to
// check their own visibility, as the movies do for keys.
template <class Call> int32_t Offer(std::vector<std::unique_ptr<UIElement>>& controls, Call call) {
    for (size_t s = 0; s < controls.size(); ++s)
        if (controls[s] && call(*controls[s])) return 1;
    return 0;
}
} // namespace

int32_t MenuScreen::OnLButtonDown(const plat::Point* p) {
    return Offer(controls_, [&](UIElement& c) { return c.OnLButtonDown(p); });
}
int32_t MenuScreen::OnMouseMove(const plat::Point* p) {
    return Offer(controls_, [&](UIElement& c) { return c.OnMouseMove(p); });
}
int32_t MenuScreen::OnLButtonUp(const plat::Point* p) {
    return Offer(controls_, [&](UIElement& c) { return c.OnLButtonUp(p); });
}
int32_t MenuScreen::OnKeyDown(uint32_t k, uint32_t f) {
    return Offer(controls_, [&](UIElement& c) { return c.OnKeyDown(k, f); });
}
int32_t MenuScreen::OnKeyUp(uint32_t k, uint32_t f) {
    return Offer(controls_, [&](UIElement& c) { return c.OnKeyUp(k, f); });
}
int32_t MenuScreen::OnChar(uint32_t k, uint32_t f) {
    return Offer(controls_, [&](UIElement& c) { return c.OnChar(k, f); });
}

// Gives -1 for an unknown name and for an entry that is not a nested page. It leaves this screen's
// menu selected, which Action 1 relies on when it asks for the page range afterwards.
int32_t MenuScreen::PageSlot(const char* name) {
    Select();
    const int32_t i = table_->FindEntry(name);
    const int32_t first = table_->First(kMenuNested), end = table_->End(kMenuNested);
    if (i < 0 || first < 0 || i < first || i >= end) return -1;
    return end - 1 - i;
}

void MenuScreen::Pass(int32_t slot, uint32_t code, uintptr_t record, uintptr_t size) {
    if (UIElement* c = Slot(slot)) c->HandleMessage(code, record, size);
}

void MenuScreen::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t size) {
    MenuCommand* record = MenuRecordOf(argument1);
    if (!record) return;
    {
        // Every record, whatever its action, first refreshes all controls. The refresh can live on
        // the stack because it is handed over by direct calls and is never posted.
        MenuCommand refresh("None", "None", 5);
        for (size_t s = 0; s < controls_.size(); ++s)
            if (controls_[s]) controls_[s]->HandleMessage(code, reinterpret_cast<uintptr_t>(&refresh), size);
    }
    // For most actions the command names the screen addressed: this one, or else a nested page to
    // pass the record to.
    const bool own = StrEqualNoCase(record->Command.Text(), name_.Text());
    const int32_t slotCode = static_cast<int32_t>(code);
    auto routeToPage = [&] { Pass(PageSlot(record->Command.Text()), code, argument1, size); };
    switch (record->Action) {
    case 1: {
        const int32_t page = PageSlot(record->Command.Text());
        if (page >= 0) {
            const int32_t first = table_->First(kMenuNested), end = table_->End(kMenuNested);
            // Stops at end - 2 to leave the base page in slot end - 1 visible. With pages in slots
            // 0 to 2, slots 0 and 1 are hidden before the wanted page is shown.
            for (int32_t s = first; s <= end - 2; ++s)
                if (UIElement* p = Slot(s)) p->Hide();
            currentPage_ = page;
            Slot(page)->Show();
        } else {
            // The name is not a page of this screen, but it may be nested deeper, so the current
            // and base pages get to look for it.
            Pass(currentPage_, code, argument1, size);
            Pass(basePage_, code, argument1, size);
        }
        break;
    }
    case 2: {
        const int32_t page = PageSlot(record->Command.Text());
        if (page >= 0) {
            // The slot outlives the draw that hides its page, so a repeated hover would otherwise
            // add it again and again.
            if (std::find(pageStack_.begin(), pageStack_.end(), page) == pageStack_.end()) pageStack_.push_back(page);
            Slot(page)->Show();
        }
        break;
    }
    case 3:
    case 7:
        if (own && record->Action == 7) {
            Select();
            // Here the code counts from the first button, as it does for Action 6, whereas Action
            // 3 takes it as a slot number.
            if (UIElement* c = Slot(table_->First(kMenuButtons) + slotCode)) c->Hide();
        } else if (own) {
            for (size_t s = 0; s < controls_.size(); ++s) {
                if (!controls_[s]) continue;
                // One choice among all controls: with code 2 and four controls, slot 2 gets Action
                // 4 with State 2, and slots 0, 1 and 3 get Action 8 with State 5.
                MenuCommand call("None", "None", static_cast<int32_t>(s) == slotCode ? 4 : 8);
                call.State = static_cast<int32_t>(s) == slotCode ? 2 : 5;
                controls_[s]->HandleMessage(code, reinterpret_cast<uintptr_t>(&call), 4);
            }
        } else {
            routeToPage();
        }
        break;
    case 5:
        for (size_t s = 0; s < controls_.size(); ++s)
            if (controls_[s]) controls_[s]->HandleMessage(code, argument1, size);
        break;
    case 6:
        Select();
        if (UIElement* c = Slot(table_->First(kMenuButtons) + slotCode)) c->Show();
        break;
    case 9: {
        Select();
        const int32_t first = table_->First(kMenuNested), end = table_->End(kMenuNested);
        // Hides the pages above the base page but leaves currentPage_ as it was, so the next Show
        // brings that page back.
        if (first >= 0 && end >= 2)
            for (int32_t s = end - 2; s >= first; --s)
                if (UIElement* p = Slot(s)) p->Hide();
        break;
    }
    default:
        // For the remaining actions the code is the slot of the control meant, such as the one
        // that posted the record.
        if (own)
            Pass(slotCode, code, argument1, size);
        else
            routeToPage();
        break;
    }
}
