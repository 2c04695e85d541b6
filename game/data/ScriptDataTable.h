#pragma once
// A script entity's file of command lines, in file order; an override file's
// lines follow the base file's.
#include <cstdint>
#include <vector>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

class ScriptDataTable : public DataTable {
public:
    static constexpr const char* kClassName = "ScriptDataTable";
    static constexpr uint32_t kClassId = 1005;

    ScriptDataTable();

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The line's text, or null past the last line (the end of the script).
    const char* GetLine(int32_t index) const;
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }

private:
    std::vector<Str> lines_;
};

// The running game's table of that script file; null without game tables.
ScriptDataTable* GetScriptDataTable(const char* fileName);
