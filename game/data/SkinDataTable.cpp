/*
 * Turns lines of the "Skins" section into entries keyed by name. ParseEntry builds one SkinData
 * from the reader's current line, and the lookups return entries by name or by index. The free
 * functions fetch the table anew through GetSkinTable on each call and return null when there is
 * none.
 */
#include "game/data/SkinDataTable.h"

#include <cstring>
#include <memory>

#include "engine/GEngine.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, SkinDataTable> gRegistration(kPluginDataTable, SkinDataTable::kClassName,
                                                           SkinDataTable::kClassId);

const ScanningFormat kFormat{"Skins", "Section 'Skins' not found", "Error reading skin data, line %d  %s",
                             kDataLineSize};

// A zero word marks a field left out, so it is passed on as null and does not become a file name.
void AssignWord(Str& out, const char* word) {
    out.Assign(IsZeroWord(word) ? nullptr : word);
}

// x, y, width and height in pixels of an image of w by h.
void SetRect(float (&rect)[4], float& height, const int32_t* n, float w, float h) {
    rect[0] = static_cast<float>(n[0]) / w;
    rect[1] = static_cast<float>(n[1]) / h;
    // Position plus size is summed in 64 bits because two large values from the file could
    // overflow 32. With x 32 and width 64 in an image 256 wide, left is 0.125 and right is 0.375.
    rect[2] = static_cast<float>(n[0] + static_cast<int64_t>(n[2])) / w;
    rect[3] = static_cast<float>(n[1] + static_cast<int64_t>(n[3])) / h;
    height = static_cast<float>(n[3]) / 128.0f;
}

} // namespace

IndexKey SkinDataKey(const SkinData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

bool SkinData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char words[4][kWordBufferSize] = {};
    int32_t numbers[12] = {}; // numbers[1] .. numbers[11]
    int fields = 0;
    while (fields < 4 && cursor.Next(words[fields]))
        ++fields;
    // Numbers are read only after all four words, and the first one that fails ends the reading;
    // those not reached stay 0.
    if (fields == 4)
        for (int i = 1; i <= 11 && cursor.NextInt(numbers[i]); ++i)
            ++fields;
    // The name and the mesh word are enough for a valid line.
    if (fields < 2) return false;
    // Checked before any member is assigned, so a refused name leaves the entry as it was.
    if (std::strlen(words[0]) > kSkinNameMax) {
        reason = "name is too long";
        return false;
    }
    name.Assign(words[0]);
    AssignWord(meshFile, words[1]);
    AssignWord(lowMeshFile, words[2]);
    AssignWord(extraName, words[3]);
    if (!meshFile.IsEmpty()) instanceName0 = Str::Concat(name, "*0");
    if (!lowMeshFile.IsEmpty()) instanceName1 = Str::Concat(name, "*1");
    skeletonName = Str::Concat(name, "*S");
    gasImmune = numbers[1] != 0 ? 1 : 0;
    const int32_t w = numbers[10], h = numbers[11];
    // A width of 0 cannot divide; it leaves the rectangles empty as a height below 1 does.
    if (h >= 1 && w != 0) {
        // numbers[2] to [5] describe the first rectangle and [6] to [9] the second, each as x, y,
        // width and height; both share the image size.
        SetRect(rect1, height1, numbers + 2, static_cast<float>(w), static_cast<float>(h));
        SetRect(rect2, height2, numbers + 6, static_cast<float>(w), static_cast<float>(h));
    }
    return true;
}

void SkinDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* SkinDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<SkinData>();
    // On a refused line the unique_ptr frees the entry; on success release hands ownership to the
    // caller.
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

SkinData* SkinDataTable::GetSkinData(const char* name, int32_t* outIndex) const {
    const int32_t index = FindKey(name);
    // A miss stores 0 and not the negative result, so a caller must go by the returned pointer.
    if (outIndex) *outIndex = index < 0 ? 0 : index;
    if (index < 0) {
        GEngine::Error(nullptr, "%s: entry %s not found", GetClassName(), name ? name : "");
        return nullptr;
    }
    return GetEntry(index);
}

SkinDataTable* GetSkinTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<SkinDataTable*>(tables->Get(GameTable::Skins)) : nullptr;
}

SkinData* GetSkinData(const char* name, int32_t* outIndex) {
    SkinDataTable* skins = GetSkinTable();
    if (!skins) {
        // Set here too, so the caller's index is never left unwritten.
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return skins->GetSkinData(name, outIndex);
}

SkinData* GetSkinDataByIndex(int32_t index) {
    SkinDataTable* skins = GetSkinTable();
    return skins ? skins->GetEntry(index) : nullptr;
}
