#pragma once
// The menu file: its top-level definitions in file order, found by name, and
// the current definition that the screens read through (always the deepest
// selected one below the current top-level definition).
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/DataTable.h"
#include "ui/menus/MenuDefinition.h"

class ControlDataTable : public DataTable {
public:
    static constexpr const char* kClassName = "ControlDataTable";
    static constexpr uint32_t kClassId = 1500;

    ControlDataTable();
    ~ControlDataTable() override;

    // A file that cannot be opened is fatal whatever required says.
    void LoadFile(const char* fileName, int required) override;
    void Parse(GMemStream& stream, int required) override { Read(stream, required); }
    void Read(GMemStream& stream, int required);
    const char* GetClassName() const override { return kClassName; }

    bool SelectMenu(const char* name);
    void SetCurrent(int32_t index) { current_ = index; }
    int32_t GetCurrentIndex() const { return current_; }
    void ClearCurrent() { current_ = -1; }

    // The range of the kind in the current definition; -1 without one.
    int32_t First(MenuKind kind) const;
    int32_t End(MenuKind kind) const;
    // With no current definition these work on the top-level definitions.
    MenuEntry* GetEntry(int32_t index) const;
    int32_t FindEntry(const char* name) const;
    int32_t GetCount() const;
    // The empty text without a current definition.
    const char* GetBackground() const;

    // The current (deepest selected) definition, or null.
    MenuDefinition* Current() const;
    int32_t DefinitionCount() const { return static_cast<int32_t>(definitions_.size()); }
    MenuDefinition* Definition(int32_t index) const {
        return index >= 0 && index < DefinitionCount() ? definitions_[static_cast<size_t>(index)].get() : nullptr;
    }
    int32_t FindDefinition(const char* name) const;

private:
    std::vector<std::unique_ptr<MenuDefinition>> definitions_;
    int32_t current_ = -1;
};
