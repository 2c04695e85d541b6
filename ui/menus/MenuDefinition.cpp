/*
 * Reads blocks of menu data into a tree of definitions and answers lookups in it. ReadMenuSections
 * walks one block: a line that starts with a section keyword goes to ReadBackground or
 * ReadSection, and any other text line names a page, which is read by a recursive call and added
 * as an entry. The entry vector owns the entries, the name index maps names to positions in it,
 * and first_ and end_ hold half-open ranges by section kind. SelectNested marks a path of pages
 * through selected_, and FindEntry then looks only in the page at its end.
 */
#include "ui/menus/MenuDefinition.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/DataLine.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/SortedIndex.h"

namespace {

// ReadDataLine keeps at most size - 1 characters: lines are cut at 2999.
constexpr size_t kLineSize = 3000;

// Not owned: whoever installs hooks keeps them alive while definitions are read, or sets null,
// which turns the calls off.
MenuReadHooks* gHooks = nullptr;

// Folds ASCII letters only, 'Q' to 'q'; other bytes pass unchanged. The unsigned result keeps
// bytes above 127 from being sign-extended when the hash mixes them in.
unsigned char Fold(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

struct SectionKeyword {
    const char* word;
    int32_t kind; // -1: Background
};
// Tested in this order, each as a prefix of its own length.
const SectionKeyword kKeywords[] = {
    {"Background", -1},
    {"Sprites", kMenuSprites},
    {"VariableSprites", kMenuVariableSprites},
    {"VariableFrameSprites", kMenuVariableFrameSprites},
    {"Movies", kMenuMovies},
    {"VoiceOvers", kMenuVoiceOvers},
    {"VariableMovies", kMenuVariableMovies},
    {"TextBoxes", kMenuTextBoxes},
    {"VariableTextBoxes", kMenuVariableTextBoxes},
    {"ScrollTextBoxes", kMenuScrollTextBoxes},
    {"VariableScrollTextBoxes", kMenuVariableScrollTextBoxes},
    {"MenuTextEnteryBoxes", kMenuTextEntryBoxes},
    {"TransparentBoxes", kMenuTransparentBoxes},
    {"Buttons", kMenuButtons},
};

// Only the start of the line has to match, so a page called "MoviesExtra" would be read as a
// Movies section. Null tells ReadMenuSections that the line names a page.
const SectionKeyword* FindKeyword(const char* line) {
    for (const SectionKeyword& k : kKeywords)
        if (CompareNoCaseN(line, k.word, std::strlen(k.word)) == 0) return &k;
    return nullptr;
}

// The caller owns the result. ReadSection calls Parse on it at once, so each kind in kKeywords
// needs a case here. Pages are built by ReadMenuSections instead.
MenuEntry* NewEntry(int32_t kind) {
    switch (kind) {
    case kMenuButtons:
        return new MenuButtonEntry;
    case kMenuTextBoxes:
        return new TextBoxEntry;
    case kMenuVariableTextBoxes:
        return new VariableTextBoxEntry;
    case kMenuScrollTextBoxes:
        return new ScrollTextBoxEntry;
    case kMenuVariableScrollTextBoxes:
        return new VariableScrollTextBoxEntry;
    case kMenuTextEntryBoxes:
        return new MenuTextEntryBoxEntry;
    case kMenuSprites:
        return new MenuSpriteEntry;
    case kMenuVariableSprites:
        return new VariableSpriteEntry;
    case kMenuVariableFrameSprites:
        return new VariableFrameSpriteEntry;
    case kMenuMovies:
        return new MovieEntry;
    case kMenuVoiceOvers:
        return new VoiceOverEntry;
    case kMenuVariableMovies:
        return new VariableMovieEntry;
    case kMenuTransparentBoxes:
        return new TransparentBoxEntry;
    default:
        return nullptr;
    }
}

// Ends at the first space or tab, or after 299 characters.
std::string FirstWord(const char* line) {
    const char* end = line;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    return std::string(line, std::min<size_t>(static_cast<size_t>(end - line), 299));
}

} // namespace

// Folds as MenuNameEqual does: names that compare equal must hash alike, or a search for "OPTIONS"
// could miss a stored "Options".
size_t MenuNameHash::operator()(std::string_view name) const {
    size_t h = 1469598103934665603ull;
    for (char c : name)
        h = (h ^ Fold(c)) * 1099511628211ull;
    return h;
}

bool MenuNameEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

void SetMenuReadHooks(MenuReadHooks* hooks) {
    gHooks = hooks;
}

MenuReadHooks* GetMenuReadHooks() {
    return gHooks;
}

// -1 in both arrays marks a kind without a section, so a loop from first to end runs zero times.
MenuDefinition::MenuDefinition() : background_("None") {
    std::fill(std::begin(first_), std::end(first_), -1);
    std::fill(std::begin(end_), std::end(end_), -1);
}

MenuDefinition::~MenuDefinition() = default;

int32_t MenuDefinition::FindOwnIndex(const char* name) const {
    auto it = index_.find(std::string_view(name ? name : ""));
    return it == index_.end() ? -1 : it->second;
}

// Takes ownership. The name must be set beforehand: the index keeps its own copy as the key, and a
// later rename would not reach it.
int32_t MenuDefinition::AddEntry(MenuEntry* entry) {
    const int32_t index = Count();
    entries_.emplace_back(entry);
    // The first of equal names stays the one found.
    index_.emplace(entry->name.Text(), index);
    return index;
}

// The range runs from the first page to just past the newest, so entries added in between fall
// inside it: pages at slots 2 and 5 give 2 to 6.
void MenuDefinition::AddNestedDefinition(MenuDefinition* definition) {
    const int32_t index = AddEntry(definition);
    if (first_[kMenuNested] < 0) first_[kMenuNested] = index;
    end_[kMenuNested] = Count();
}

MenuDefinition* MenuDefinition::Deepest() {
    MenuDefinition* d = this;
    // Selection only ever holds definitions; the bound guards against a cycle that cannot be built.
    for (int32_t guard = 0; d->selected_ >= 0 && guard <= kMaxDepth; ++guard) {
        MenuEntry* e = d->At(d->selected_);
        if (!e || !e->IsDefinition()) break;
        d = static_cast<MenuDefinition*>(e);
    }
    return d;
}

// While a page is selected, this definition's own entries are not searched. The index written to
// outIndex counts within the page searched and is -1, with a null result, when the name is absent.
MenuEntry* MenuDefinition::FindEntry(const char* name, int32_t* outIndex) {
    MenuDefinition* d = Deepest();
    const int32_t i = d->FindOwnIndex(name);
    if (outIndex) *outIndex = i;
    return d->At(i);
}

// Tries the definition's own pages first, then searches each page depth-first. If A holds B,
// selecting "B" from above A selects B in A and A here, so Deepest arrives at B.
bool MenuDefinition::SelectNested(const char* name) {
    if (entries_.empty()) return false;
    const int32_t i = FindOwnIndex(name);
    if (i >= 0 && entries_[static_cast<size_t>(i)]->IsDefinition()) {
        selected_ = i;
        // A newly selected page starts with no page of its own selected, so Deepest stops at it.
        entries_[static_cast<size_t>(i)]->ResetSelection();
        return true;
    }
    selected_ = -1;
    for (int32_t n = 0; n < Count(); ++n) {
        MenuEntry* e = entries_[static_cast<size_t>(n)].get();
        if (e->IsDefinition() && e->SelectNested(name)) {
            selected_ = n;
            return true;
        }
    }
    return false;
}

// Skips to the opening brace, takes the first word of the next line as the name and reads on to
// the closing brace. Returns 1 when the data ends early.
int32_t MenuDefinition::ReadBackground(GMemStream& stream, int* lineCounter) {
    char line[kLineSize];
    for (;;) {
        if (!ReadDataLine(stream, line, sizeof line, lineCounter)) return 1;
        if (line[0] == '{') break;
    }
    if (!ReadDataLine(stream, line, sizeof line, lineCounter)) return 1;
    background_.Assign(FirstWord(line).c_str());
    for (;;) {
        if (!ReadDataLine(stream, line, sizeof line, lineCounter)) return 1;
        if (line[0] == '}') return 0;
    }
}

int32_t MenuDefinition::ReadSection(MenuKind kind, GMemStream& stream, int* lineCounter, std::string& error) {
    char line[kLineSize];
    for (;;) {
        if (!ReadDataLine(stream, line, sizeof line, lineCounter)) return 1;
        if (line[0] == '}') return 1;
        if (line[0] == '{') break;
    }
    first_[kind] = Count();
    // The range is already open, so entries that the hook adds come before the file's own buttons
    // and count as part of the section.
    if (kind == kMenuButtons && gHooks) gHooks->AddMissionButtons(name.Text(), *this);
    bool failed = false;
    for (;;) {
        if (!ReadDataLine(stream, line, sizeof line, lineCounter)) return 1;
        if (line[0] == '}') break;
        std::unique_ptr<MenuEntry> entry(NewEntry(kind));
        if (!entry->Parse(line, error)) {
            // Reading goes on to the closing brace, so later lines are still parsed; a later
            // refusal can replace the text in error. The refused entry is freed here.
            failed = true;
            continue;
        }
        // A duplicate is reported and, once that call returns, still added: it takes a slot but
        // can be reached only by index.
        if (FindOwnIndex(entry->name.Text()) >= 0)
            GEngine::Error(nullptr, "File 'MenuData.dat': entry %s already exists", entry->name.Text());
        AddEntry(entry.release());
    }
    end_[kind] = Count();
    return failed ? 1 : 0;
}

// The caller has already consumed the name line, so the block's "{" comes next. Sections and pages
// consume their own braces; here the count goes to 1 at the opening brace and back to 0 at the one
// that ends the block.
int32_t MenuDefinition::ReadMenuSections(const char* name_, GMemStream& stream, int* lineCounter, std::string& error,
                                         int32_t depth) {
    error.clear();
    name.Assign(name_);
    int32_t result = 0;
    // Top-level definitions have depth 1, so sixteen levels load; a seventeenth is refused before
    // any of its lines is read, and the failure passes up through its parents.
    if (depth > kMaxDepth) {
        error = "nesting is too deep";
        result = 1;
    }
    char line[kLineSize];
    int32_t braces = 0;
    while (result == 0) {
        if (!ReadDataLine(stream, line, sizeof line, lineCounter)) {
            result = 1;
            break;
        }
        if (line[0] == '{') {
            ++braces;
            continue;
        }
        if (line[0] == '}') {
            if (--braces <= 0) break;
            continue;
        }
        if (const SectionKeyword* k = FindKeyword(line)) {
            const int32_t r = k->kind < 0 ? ReadBackground(stream, lineCounter)
                                          : ReadSection(static_cast<MenuKind>(k->kind), stream, lineCounter, error);
            if (r) result = 1;
            continue;
        }
        auto nested = std::make_unique<MenuDefinition>();
        // Count() is already the slot the page will get, because reading the page adds entries to
        // the page and not to this definition.
        if (first_[kMenuNested] < 0) first_[kMenuNested] = Count();
        if (nested->ReadMenuSections(FirstWord(line).c_str(), stream, lineCounter, error, depth + 1)) {
            result = 1;
            break;
        }
        AddEntry(nested.release());
        end_[kMenuNested] = Count();
    }
    // Runs for a page before its parent owns it, and also after a failed read, so a hook can meet
    // a partly filled definition.
    if (gHooks) gHooks->PatchMenuDefinition(name.Text(), *this);
    return result;
}
