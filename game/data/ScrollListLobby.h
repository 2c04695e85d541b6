#pragma once
// A scroll list of the online lobby client's current list, one row per entry name.
#include "game/data/ColumnListSource.h"
#include "game/data/ScrollList.h"

class LobbyScrollList : public ScrollList {
public:
    LobbyScrollList(const char* definition, ColumnListSource& source, const plat::Rect* ownerArea = nullptr)
        : ScrollList(definition, ownerArea), source_(source) {}

    int32_t GetItemCount() override { return source_.GetEntryCount(); }
    const char* GetItemText(int32_t index) override {
        if (index < 0 || index >= GetItemCount()) return "";
        const char* name = source_.GetEntry(index).name;
        return name ? name : "";
    }

private:
    ColumnListSource& source_;
};
