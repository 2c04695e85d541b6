/*
 * Loads the officers and joins each with its texts from the same file. LoadFile makes two passes
 * over one stream, first for the strings and then for the officer rows, because FillTexts looks up
 * the names while the rows are being read. OfficerData::Parse checks and converts a row, and only
 * complete officers reach Store. A bad row ends the load, but the officers stored before it stay
 * in the table.
 */
#include "game/data/OfficerDataTable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/StringDataTable.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, OfficerDataTable> gRegistration(kPluginDataTable, OfficerDataTable::kClassName,
                                                              OfficerDataTable::kClassId);

// The section header is compared over the seven letters "Officer".
const char kSectionPrefix[] = "Officer";

// Only capital letters are known. After "W" the second letter picks the eye colour, "B" brown and
// "G" green; anything else, including a plain "W", means blue. The -1 makes the caller refuse the
// row.
int32_t ParseRace(const char* code) {
    switch (code[0]) {
    case 'A':
        return kRaceAsian;
    case 'B':
        return kRaceBlack;
    case 'H':
        return kRaceHispanic;
    case 'W':
        return code[1] == 'B' ? kRaceWhiteBrownEyes : code[1] == 'G' ? kRaceWhiteGreenEyes : kRaceWhiteBlueEyes;
    default:
        return -1;
    }
}

// "(" up to four whole numbers between commas ")"; a word without "(", or
// "()", leaves every count 0.
bool ParseMedals(const char* word, int32_t (&medals)[kOfficerMedals]) {
    if (word[0] != '(' || std::strcmp(word, "()") == 0) return true;
    const char* close = std::strchr(word, ')');
    if (!close) return false;
    const std::string inner(word + 1, close);
    size_t start = 0;
    // The loop has no end condition of its own: it leaves at the last item or at the first bad
    // one. For "(2,-1)" it stores 2 and 0, and the other two medals keep their initial 0.
    for (int i = 0;; ++i) {
        const size_t comma = inner.find(',', start);
        const std::string item = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        // The index test guards the write below, so a fifth number fails the word. The two tests
        // on end refuse empty items and items with anything behind the number, even a blank.
        if (i >= kOfficerMedals || end == item.c_str() || *end != '\0') return false;
        // Bounds the value before narrowing, as long can be wider than 32 bits.
        medals[i] = static_cast<int32_t>(value < 0 ? 0 : value > INT32_MAX ? INT32_MAX : value);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

} // namespace

IndexKey OfficerDataKey(const OfficerData& entry) {
    return IndexKey{nullptr, nullptr, entry.number};
}

bool OfficerData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char rankWord[kWordBufferSize], codeWord[kWordBufferSize], raceWord[kWordBufferSize];
    char portraitWord[kWordBufferSize], medalWord[kWordBufferSize];
    if (!cursor.NextInt(number) || !cursor.Next(rankWord) || !cursor.NextInt(squad) || !cursor.Next(codeWord) ||
        !cursor.Next(raceWord) || !cursor.Next(portraitWord) || !cursor.Next(medalWord))
        return false;
    // Only the first letter of the rank word matters, in either case.
    const char letter =
        rankWord[0] >= 'a' && rankWord[0] <= 'z' ? static_cast<char>(rankWord[0] - 'a' + 'A') : rankWord[0];
    rank = letter == 'S' ? 0 : letter == 'E' ? 1 : letter == 'A' ? 2 : -1;
    if (rank < 0) {
        reason = "invalid rank";
        return false;
    }
    // The file counts squads from 1 to 6, the program from 0 to 5, so the range is checked before
    // the shift below: 6 is stored as 5.
    if (squad < 1 || squad > 6) {
        reason = "invalid squad";
        return false;
    }
    squad -= 1;
    codeName.Assign(codeWord);
    if ((race = ParseRace(raceWord)) < 0) {
        reason = "invalid race";
        return false;
    }
    portrait = TheTableAssets().FindSprite(portraitWord);
    if (!ParseMedals(medalWord, medals)) {
        reason = "invalid medal format";
        return false;
    }
    return true;
}

// Defined here rather than in the header, where StringDataTable is only declared: the unique_ptr
// needs the complete type to delete it.
OfficerDataTable::OfficerDataTable() = default;
OfficerDataTable::~OfficerDataTable() = default;

void OfficerDataTable::FillTexts(OfficerData& officer) const {
    auto text = [&](const char* field) {
        // Officer 7 gives keys such as "Officer7_FirstName".
        const std::string key = "Officer" + std::to_string(officer.number) + "_" + field;
        return strings_->Lookup(key.c_str())->Text();
    };
    officer.firstName.Assign(text("FirstName"));
    std::string last = text("LastName");
    // A remark in parentheses is not part of the name.
    last.erase(std::min(last.find('('), last.size()));
    // Trims the blanks left before the remark: "Smith (ret.)" is cut to "Smith " and then to
    // "Smith". When nothing but blanks remains, npos + 1 wraps to 0 and the whole text goes.
    last.erase(last.find_last_not_of(" \t") + 1);
    officer.lastName.Assign(last.c_str());
    officer.nickName.Assign(text("NickName"));
    officer.biography.Assign(text("Bio"));
}

void OfficerDataTable::LoadFile(const char* fileName, int required) {
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> stream(files && fileName ? files->Open(fileName) : nullptr);
    if (!stream) {
        if (required) GEngine::ErrorOpening(nullptr, fileName);
        return;
    }
    // Built once per table: a later call with another file keeps the strings of the first one that
    // opened.
    if (!strings_) {
        strings_ = std::make_unique<StringDataTable>();
        strings_->SetFileName(fileName);
        strings_->Parse(*stream, 1);
    }
    // The string pass has moved the stream, so the search for the officers must start again from
    // the beginning.
    stream->Seek(0);
    DataFileReader reader(*stream);
    if (!reader.SeekSection(kSectionPrefix)) {
        GEngine::Error(nullptr, "%s", "Section 'Officers' not found");
        return;
    }
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        auto entry = std::make_unique<OfficerData>();
        const char* reason = nullptr;
        if (!entry->Parse(line, reason)) {
            GEngine::Error(nullptr, "Error reading '%s', line %d  %s", fileName, reader.LineNumber(),
                           reason ? reason : "");
            return;
        }
        // Needs the officer's number, hence after Parse, and must come before Store takes the
        // entry away.
        FillTexts(*entry);
        // "File %s: replacing entry %d" would go to the debug output.
        Store(std::move(entry));
    }
    // Reached only when the file ends without the closing brace.
    GEngine::Error(nullptr, "Error reading '%s', line %d  %s", fileName, reader.LineNumber(), "");
}

OfficerData* OfficerDataTable::FindByNumber(int32_t number, int32_t* outIndex) const {
    // "%s: entry %d not found" would go to the debug output.
    int32_t index = FindKey(IndexKey{nullptr, nullptr, number});
    // A miss becomes entry 0, so callers that must be sure compare the number of the officer they
    // get.
    if (index < 0) index = 0;
    if (outIndex) *outIndex = index;
    return GetEntry(index);
}

OfficerDataTable* GetOfficerTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<OfficerDataTable*>(tables->Get(GameTable::Officers)) : nullptr;
}
