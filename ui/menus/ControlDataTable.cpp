/*
 * Reads a menu file into a list of top-level definitions and answers lookups through the one that
 * is current. LoadFile opens the stream and passes it to Read, which appends a definition for each
 * entry between "{" and "}". SelectMenu stores a top-level index in current_, and Current turns it
 * into the deepest selected definition below. The entry lookups go through Current, so an index
 * from FindEntry belongs to the selection it was found under and may mean something else after
 * another SelectMenu.
 */
#include "ui/menus/ControlDataTable.h"

#include <cstring>

#include "engine/DataLine.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/PluginRegistry.h"

namespace {

PluginRegistration<DataTable, ControlDataTable> gRegistration(kPluginDataTable, ControlDataTable::kClassName,
                                                              ControlDataTable::kClassId);

std::string FirstWordOf(const char* line) {
    const char* end = line;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    return std::string(line, static_cast<size_t>(end - line));
}

} // namespace

// The definitions are not kept in the base's index: two of one name both stay listed.
ControlDataTable::ControlDataTable() : DataTable([](const void*) { return IndexKey{}; }, [](void*) {}) {}

ControlDataTable::~ControlDataTable() = default;

void ControlDataTable::LoadFile(const char* fileName, int /*required*/) {
    SetFileName(fileName);
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> stream(files && fileName ? files->Open(fileName) : nullptr);
    if (!stream) {
        GEngine::ErrorOpening(nullptr, fileName ? fileName : "");
        return;
    }
    // Passes 1 rather than the caller's flag, so a format error in the file is reported even when
    // the caller said it was not required.
    Read(*stream, 1);
}

void ControlDataTable::Read(GMemStream& stream, int required) {
    char line[3000];
    // Shared with ReadMenuSections, so the line number in an error can also count the lines read
    // inside a definition.
    int counter = 0;
    bool open = false;
    for (;;) {
        if (!ReadDataLine(stream, line, sizeof line, &counter)) break;
        if (line[0] == '{') {
            open = true;
            continue;
        }
        if (!open) continue;
        if (line[0] == '}') return;
        auto definition = std::make_unique<MenuDefinition>();
        std::string error;
        // True means failure here. The broken definition is dropped, while those read before it
        // stay in the list.
        if (definition->ReadMenuSections(FirstWordOf(line).c_str(), stream, &counter, error)) {
            if (!required) return;
            GEngine::Error(nullptr, "Error reading menu data, line %d  %s", counter, error.c_str());
            return;
        }
        definitions_.push_back(std::move(definition));
    }
    // The end of the file before the list's "}".
    if (required) GEngine::Error(nullptr, "Error reading menu data, line %d  %s", counter, "");
}

int32_t ControlDataTable::FindDefinition(const char* name) const {
    // Of two definitions with the same name, the one first in the file is found.
    for (int32_t i = 0; i < DefinitionCount(); ++i)
        if (StrEqualNoCase(definitions_[static_cast<size_t>(i)]->name.Text(), name)) return i;
    return -1;
}

bool ControlDataTable::SelectMenu(const char* name) {
    const int32_t i = FindDefinition(name);
    if (i >= 0) {
        current_ = i;
        definitions_[static_cast<size_t>(i)]->ResetSelection();
        return true;
    }
    // Cleared before the nested search, so a name found nowhere leaves no menu current instead of
    // the old one. Nested menus are tried only when no top-level name matches.
    current_ = -1;
    for (int32_t n = 0; n < DefinitionCount(); ++n)
        if (definitions_[static_cast<size_t>(n)]->SelectNested(name)) {
            current_ = n;
            return true;
        }
    return false;
}

MenuDefinition* ControlDataTable::Current() const {
    // Definition checks the range, so -1 or a bad index from SetCurrent ends as null.
    MenuDefinition* top = Definition(current_);
    return top ? top->Deepest() : nullptr;
}

int32_t ControlDataTable::First(MenuKind kind) const {
    const MenuDefinition* d = Current();
    return d ? d->First(kind) : -1;
}

int32_t ControlDataTable::End(MenuKind kind) const {
    const MenuDefinition* d = Current();
    return d ? d->End(kind) : -1;
}

MenuEntry* ControlDataTable::GetEntry(int32_t index) const {
    if (const MenuDefinition* d = Current()) return d->At(index);
    return Definition(index);
}

int32_t ControlDataTable::FindEntry(const char* name) const {
    if (const MenuDefinition* d = Current()) return d->FindOwnIndex(name);
    return FindDefinition(name);
}

int32_t ControlDataTable::GetCount() const {
    if (const MenuDefinition* d = Current()) return d->Count();
    return DefinitionCount();
}

const char* ControlDataTable::GetBackground() const {
    const MenuDefinition* d = Current();
    return d ? d->Background() : "";
}
