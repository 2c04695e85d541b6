// The drop-in missions' buttons and pages, added while the menu file is read:
// the mod manager's generator works on the definitions through these adapters.
#include <memory>
#include <string>

#include "engine/GMemStream.h"
#include "game/app/GameApp.h"
#include "game/app/MissionScreens.h"
#include "game/app/ModManager.h"
#include "game/data/StringDataTable.h"
#include "ui/menus/MenuDefinition.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MissionMenuHooks.h"

namespace {

// Adapters that let the mission generator work on menu definitions while the menu file is read.
// One appends buttons to a definition; the other looks up existing entries as templates, parses
// generated screen text into a nested definition and passes strings on to the menus and the game's
// string table. The hooks build an adapter on the stack for each call, and it holds a plain
// reference to the definition, so it must not outlive that call. The two free functions at the end
// run the same generator over a caller's list instead of the application's mod manager.
class DefinitionScreen : public MissionMenuScreen {
public:
    explicit DefinitionScreen(MenuDefinition& d) : d_(d) {}
    int32_t AddMenuButton(const MenuButtonFields& b) override {
        auto* entry = new MenuButtonEntry;
        // Slots 1 and 2 go in before slot 0. FindTemplate fills its slots the same way: frame
        // count in 0, x in 1, y in 2.
        entry->Set(b.name.c_str(), b.sprite.c_str(), b.numbers[1], b.numbers[2], b.numbers[0], b.fields[0].c_str(),
                   b.fields[1].c_str(), b.fields[2].c_str(), b.fields[3].c_str());
        return d_.AddEntry(entry);
    }

private:
    MenuDefinition& d_;
};

// The numbers of a template in the order of its file line.
void BoxNumbers(MenuTemplate& t, const MenuBox& box, int32_t x, int32_t y) {
    // Top comes before left and bottom before right: a box with top 10, left 20, bottom 30, right
    // 40 at x 5, y 6 becomes 10, 20, 30, 40, 5, 6.
    const int32_t n[6] = {box.top, box.left, box.bottom, box.right, x, y};
    std::copy(n, n + 6, t.numbers);
}

class DefinitionReader : public MissionMenuReader {
public:
    explicit DefinitionReader(MenuDefinition& d) : d_(d) {}

    // Copies the named control of a nested screen into a template, with slots filled by the kind
    // of entry. Returns null when the screen or control is not found or the entry is of another
    // kind.
    const MenuTemplate* FindTemplate(const char* screen, const char* control) override {
        auto* page = dynamic_cast<MenuDefinition*>(d_.At(d_.FindOwnIndex(screen)));
        MenuEntry* e = page ? page->At(page->FindOwnIndex(control)) : nullptr;
        if (!e) return nullptr;
        auto t = std::make_unique<MenuTemplate>();
        t->name = e->name;
        if (auto* b = dynamic_cast<MenuButtonEntry*>(e)) {
            t->art = b->sprite;
            t->numbers[0] = b->frameCount, t->numbers[1] = b->x, t->numbers[2] = b->y;
            t->fields[0] = b->clickSound, t->fields[1] = b->hoverPage, t->fields[2] = b->clickTarget;
            t->fields[3] = b->handlerCommand;
        } else if (auto* s = dynamic_cast<MenuSpriteEntry*>(e)) {
            t->art = s->sprite;
            t->numbers[0] = s->frameCount, t->numbers[1] = s->x, t->numbers[2] = s->y;
        } else if (auto* x = dynamic_cast<TextBoxEntry*>(e)) {
            t->art = x->font;
            BoxNumbers(*t, x->box, x->x, x->y);
            // An alignment of zero is written as 'L', so the template carries a printable letter.
            t->alignment = static_cast<char>(x->alignment ? x->alignment : 'L');
            t->text = x->textKey;
        } else if (auto* v = dynamic_cast<VariableTextBoxEntry*>(e)) {
            t->art = v->font;
            BoxNumbers(*t, v->box, v->x, v->y);
            t->alignment = static_cast<char>(v->alignment ? v->alignment : 'L');
            t->words[0] = v->subject, t->words[1] = v->attribute;
        } else {
            return nullptr;
        }
        // The reader keeps the template, so the returned pointer holds until the reader goes.
        // Growth of the vector moves the owning pointers, not the templates.
        kept_.push_back(std::move(t));
        return kept_.back().get();
    }

    bool ReadScreen(const char* screenName, const std::string& text) override {
        GMemStream stream;
        std::string copy = text;
        // The generator leaves the block's own closing brace to the end of its text.
        int32_t open = 0;
        // Counts a brace only where it is the first non-blank character of its line. Lines "{",
        // "{" and "}" leave open at 1, so one "}" is appended below.
        for (size_t at = 0; at < copy.size();) {
            size_t end = copy.find('\n', at);
            if (end == std::string::npos) end = copy.size();
            const size_t first = copy.find_first_not_of(" \t\r", at);
            if (first < end) open += copy[first] == '{' ? 1 : copy[first] == '}' ? -1 : 0;
            at = end + 1;
        }
        for (; open > 0; --open)
            copy += "}\r\n";
        // Opened after the braces are appended, since appending can move the buffer and the size
        // is taken here.
        stream.OpenOnBuffer(copy.data(), static_cast<uint32_t>(copy.size()), false, GStream::kRead);
        auto page = std::make_unique<MenuDefinition>();
        int counter = 0;
        std::string error;
        // A nonzero result means failure: the half-read page is freed and the definition gains
        // nothing.
        if (page->ReadMenuSections(screenName, stream, &counter, error)) return false;
        d_.AddNestedDefinition(page.release());
        return true;
    }

    void SetMenuString(const char* key, const char* text) override {
        if (Menus()) Menus()->SetMenuString(key, text);
    }
    void SetGameString(const char* key, const char* text) override {
        if (GameApp* app = TheGameApp())
            if (StringDataTable* table = app->tables.GetStringTable()) table->Replace(key, text);
    }

private:
    MenuDefinition& d_;
    std::vector<std::unique_ptr<MenuTemplate>> kept_;
};

class ModMenuHooks : public MenuReadHooks {
public:
    void AddMissionButtons(const char* name, MenuDefinition& definition) override {
        GameApp* app = TheGameApp();
        // Without an application or mod manager the definition stays as it was read.
        if (!app || !app->mods) return;
        DefinitionScreen screen(definition);
        AddMissionDots(*app->mods, name, screen);
    }
    void PatchMenuDefinition(const char* name, MenuDefinition& definition) override {
        GameApp* app = TheGameApp();
        if (!app || !app->mods) return;
        DefinitionReader reader(definition);
        BuildMissionScreens(*app->mods, name, reader);
    }
};

} // namespace

void AddMissionDotsTo(DropInMission* const* missions, int32_t count, const char* name, MenuDefinition& definition) {
    DefinitionScreen screen(definition);
    AddMissionDots(missions, count, name, screen);
}

void BuildMissionScreensIn(DropInMission* const* missions, int32_t count, const char* name,
                           MenuDefinition& definition) {
    DefinitionReader reader(definition);
    BuildMissionScreens(missions, count, name, reader);
}

MenuReadHooks& ModMenuReadHooks() {
    static ModMenuHooks hooks;
    return hooks;
}
