/*
 * Loads the armour of a body type from a file of its own when it is first asked for. Get looks in
 * the table, then for the file, and has LoadFile read it; LoadFile builds a complete ArmorData and
 * stores it at the end, so an error midway leaves the table as it was. Errors in an open file go
 * through Fail, which adds the reader's line number.
 */
#include "game/data/ArmorDataTable.h"

#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, ArmorDataTable> gRegistration(kPluginDataTable, ArmorDataTable::kClassName,
                                                            ArmorDataTable::kClassId);

const char kReadingFormat[] = "Error reading armor data, line %d  %s";

std::string ArmorFileName(const char* bodyName) {
    return std::string(bodyName ? bodyName : "") + "_armor.dat";
}

void Fail(DataFileReader& reader, const char* reason) {
    GEngine::Error(nullptr, kReadingFormat, reader.LineNumber(), reason);
}

} // namespace

IndexKey ArmorDataKey(const ArmorData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

const char* ArmorData::Mark1(int32_t part, int32_t kind) const {
    // Both indices are checked here because callers may pass the -1 that a failed name lookup
    // gives.
    if (part < 0 || part >= kBodyPartCount || kind < 0 || kind >= kWoundKindCount) return nullptr;
    return marks[kind][0][part].Text();
}

const char* ArmorData::Mark2(int32_t part, int32_t kind) const {
    if (part < 0 || part >= kBodyPartCount || kind < 0 || kind >= kWoundKindCount) return nullptr;
    return marks[kind][1][part].Text();
}

void ArmorDataTable::LoadFile(const char* bodyName, int required) {
    const std::string fileName = ArmorFileName(bodyName);
    FileManagerList* files = gEngineGlobals->fileManager;
    // Without a file manager the stream is null too, and is treated like a file that can't be
    // opened.
    std::unique_ptr<GMemStream> stream(files ? files->Open(fileName.c_str()) : nullptr);
    if (!stream) {
        if (required) GEngine::ErrorOpening(nullptr, fileName.c_str());
        return;
    }
    DataFileReader reader(*stream);
    if (reader.FindSection("ArmorVsBody") != 0) return Fail(reader, "Section 'ArmorVsBody' not found");

    auto entry = std::make_unique<ArmorData>();
    entry->name.Assign(bodyName);
    for (;;) {
        if (!reader.NextLine()) return Fail(reader, "Section 'ArmorVsBody' truncated");
        const char* line = reader.Line();
        if (line[0] == '}') break;
        WordCursor cursor(line);
        // The columns are the body part, its protection, then mark 1 and mark 2 for each of the
        // three wound kinds: 2 + 3 * 2 = 8 words.
        char words[8][kWordBufferSize];
        for (auto& word : words)
            if (!cursor.Next(word)) return Fail(reader, "Invalid entry format");
        const int32_t part = ParseBodyPart(words[0]);
        if (part < 0) return Fail(reader, "Invalid body part");
        // The file holds percent: "35" is stored as 0.35. Parts that are not listed keep 0.
        entry->protection[part] = TextToFloat(words[1]) / 100.0f;
        for (int32_t kind = 0; kind < kWoundKindCount; ++kind) {
            for (int32_t side = 0; side < 2; ++side) {
                // Kind 1, side 0 is word 4; kind 2, side 1 is word 7. A zero word leaves the mark
                // as it is.
                const char* word = words[2 + kind * 2 + side];
                if (!IsZeroWord(word)) entry->marks[kind][side][part].Assign(word);
            }
        }
    }
    // A body read a second time replaces its entry under the same index, so the
    // default (entry 0) stays valid.
    Store(std::move(entry));
}

ArmorData* ArmorDataTable::Get(const char* bodyName) {
    int32_t index = FindKey(bodyName);
    if (index < 0) {
        FileManagerList* files = gEngineGlobals->fileManager;
        char found[260];
        // Looking for the file first lets a body type without one fall back to the default entry,
        // since LoadFile with required set would report the missing file as an error.
        if (files && files->Find(ArmorFileName(bodyName).c_str(), found, sizeof found)) {
            LoadFile(bodyName, 1);
            // LoadFile returns nothing, so a second search shows whether the entry is there now.
            index = FindKey(bodyName);
        }
    }
    return index >= 0 ? GetEntry(index) : Default();
}

ArmorData* GetArmorData(const char* bodyName) {
    GameTables* tables = TheGameTables();
    auto* armor = tables ? dynamic_cast<ArmorDataTable*>(tables->Get(GameTable::Armor)) : nullptr;
    return armor ? armor->Get(bodyName) : nullptr;
}
