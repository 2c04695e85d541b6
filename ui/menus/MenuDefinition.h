#pragma once
// One menu definition: its entries in reading order (an entry's index is its
// slot on the screen), a name index over them, the background and the index
// range of each section kind. Nested definitions are the screen's pages.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/menus/MenuEntries.h"

class GMemStream;

// Names compare without regard to case; lookups take any text without a copy.
struct MenuNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
};
struct MenuNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class MenuDefinition : public MenuEntry {
public:
    // Definitions nest at most this deep; deeper data is refused.
    static constexpr int32_t kMaxDepth = 16;

    MenuDefinition();
    ~MenuDefinition() override;

    bool SelectNested(const char* name) override;
    void ResetSelection() override { selected_ = -1; }
    int32_t IsDefinition() const override { return 1; }

    // Reads one definition block from the stream (the line counter counts every
    // physical line); 0 on success, 1 with the reason in error.
    int32_t ReadMenuSections(const char* name, GMemStream& stream, int* lineCounter, std::string& error,
                             int32_t depth = 1);

    // Looks the name up in the deepest selected definition below this one.
    MenuEntry* FindEntry(const char* name, int32_t* outIndex = nullptr);
    // The index of the first entry of that name among this definition's own, -1 when absent.
    int32_t FindOwnIndex(const char* name) const;
    // Appends and indexes the entry; its index. No range changes.
    int32_t AddEntry(MenuEntry* entry);
    void AddNestedDefinition(MenuDefinition* definition);

    // The deepest selected definition below (and including) this one.
    MenuDefinition* Deepest();

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    MenuEntry* At(int32_t index) const {
        return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].get() : nullptr;
    }
    const char* Background() const { return background_.Text(); }
    int32_t First(MenuKind kind) const { return first_[kind]; }
    int32_t End(MenuKind kind) const { return end_[kind]; }

private:
    int32_t ReadSection(MenuKind kind, GMemStream& stream, int* lineCounter, std::string& error);
    int32_t ReadBackground(GMemStream& stream, int* lineCounter);

    std::vector<std::unique_ptr<MenuEntry>> entries_;
    // Name to the first entry of that name.
    std::unordered_map<std::string, int32_t, MenuNameHash, MenuNameEqual> index_;
    Str background_;
    int32_t first_[kMenuKindCount];
    int32_t end_[kMenuKindCount];
    int32_t selected_ = -1;
};

// What the reader calls while a file is read: the drop-in missions' buttons
// and pages. The program installs the mod manager's; none does nothing.
class MenuReadHooks {
public:
    virtual ~MenuReadHooks() = default;
    // Right after a Buttons section's "{".
    virtual void AddMissionButtons(const char* definitionName, MenuDefinition& definition) = 0;
    // After each definition block.
    virtual void PatchMenuDefinition(const char* definitionName, MenuDefinition& definition) = 0;
};
void SetMenuReadHooks(MenuReadHooks* hooks);
MenuReadHooks* GetMenuReadHooks();
