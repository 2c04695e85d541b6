/*
 * Reads the printed dialog report into table entries and answers lookups by noun, verb and case.
 * Parse hands the stream to a ReportReader, which walks it line by line, judges each line by its
 * indentation and by the kind of line accepted before it, and passes a finished entry to the
 * table's Store at each text line. Alias lines are only collected on the way, because their
 * targets may stand further down; Parse copies the target's sound once the reading has succeeded.
 * Find depends on the constructor having stored the default entry first, since a failed lookup
 * falls back to index 0.
 */
#include "game/data/DialogDataTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

// Constructed during static initialization, so the plugin registry can make this table from its
// class name.
PluginRegistration<DataTable, DialogDataTable> gRegistration(kPluginDataTable, DialogDataTable::kClassName,
                                                             DialogDataTable::kClassId);

constexpr uint32_t kRawLineChars = 2999;
// The highest case number read. A larger one ends the report without an error, so cases stored up
// to there stay and their aliases are still resolved.
constexpr int32_t kCaseMax = 20;
const char kTitle[] = "KMT Message Editor";

std::string JoinKey(const std::string& noun, const std::string& verb, const std::string& caseWord) {
    return noun + "." + verb + "." + caseWord;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Stops at the terminator of a shorter line, since that is no blank. After a true result line[n]
// can therefore be read, which the layout tests in Read depend on.
bool BeginsWithBlanks(const char* line, int n) {
    for (int i = 0; i < n; ++i)
        if (line[i] != ' ') return false;
    return true;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

// One physical line without its line end; the tail of an over-long line is dropped.
bool ReadRawLine(GMemStream& stream, char (&line)[kRawLineChars + 1], int& counter) {
    if (!stream.ReadLine(line, kRawLineChars)) return false;
    ++counter;
    size_t length = std::strlen(line);
    // A full buffer without a line end means that the physical line goes on. Its remaining pieces
    // are read and dropped here, so that they are not taken for lines of their own and the counter
    // still rises by one per physical line.
    if (length == kRawLineChars && line[length - 1] != '\n') {
        char rest[kRawLineChars + 1];
        while (stream.ReadLine(rest, kRawLineChars)) {
            const size_t n = std::strlen(rest);
            if (n < kRawLineChars || rest[n - 1] == '\n') break;
        }
    }
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    return true;
}

// The kind of the last accepted line, which decides what may follow: Noun, Verb, Case, Text, then
// an optional Alias, and after Text or Alias another Case or Noun. Skipped lines leave it
// unchanged.
enum class Record { Start, Noun, Verb, Case, Text, Alias };

// The reading of one report; each case goes to the store when its text line is read.
class ReportReader {
public:
    using Store = std::function<void(std::unique_ptr<DialogEntry>)>;
    explicit ReportReader(Store store) : store_(std::move(store)) {}

    // Null when the report was read; else the reason.
    const char* Read(GMemStream& stream, int& counter);

    // (entry key, target key), resolved once the whole report is read.
    std::vector<std::pair<std::string, std::string>> aliases;

private:
    const char* ReadNoun(const char* line);
    // False when the case number is out of range, which ends the reading.
    bool ReadCase(const char* line);
    void ReadText(const char* line);
    const char* ReadAlias(const char* line);

    Store store_;
    Record last_ = Record::Start;
    std::string noun_, verb_;
    std::string caseWord_, description_;
    uint32_t delivery_ = 0;
};

// The second word must be present but is not kept; only the first becomes part of the keys.
const char* ReportReader::ReadNoun(const char* line) {
    WordCursor cursor(line);
    char noun[kWordBufferSize], second[kWordBufferSize];
    if (!cursor.Next(noun) || !cursor.Next(second)) return "noun line without a second word";
    noun_ = noun;
    last_ = Record::Noun;
    return nullptr;
}

bool ReportReader::ReadCase(const char* line) {
    char* end = nullptr;
    const long number = std::strtol(line, &end, 10);
    if (number < 0 || number > kCaseMax) return false;
    WordCursor cursor(end);
    char word[kWordBufferSize];
    caseWord_ = cursor.Next(word) ? word : "";
    std::string description = TrimRight(cursor.Rest());
    const bool a = description.find("[A]") != std::string::npos;
    const bool s = description.find("[S]") != std::string::npos;
    const bool n = description.find("[N]") != std::string::npos;
    // "[A]" wins over "[S]" when both occur; "[N]" gives 0 like no marker, but is still cut from
    // the description.
    delivery_ = a ? 1 : s ? 2 : 0;
    if (a || s || n) {
        // Drops everything up to the last "]" and the blanks after it: "[A] Freeze!" leaves
        // "Freeze!" with delivery 1. When only blanks are left, find_first_not_of gives npos and
        // the min with the size makes the erase clear them all.
        description.erase(0, description.rfind(']') + 1);
        description.erase(0, std::min(description.find_first_not_of(' '), description.size()));
    }
    description_ = description;
    last_ = Record::Case;
    return true;
}

// Builds the entry from this line and the noun, verb and case remembered before it. The sound name
// starts at column 3 and ends at the first blank or dot, the spoken text begins after the first
// blank: "   A012.wav Hold it" gives sound "A012" and text "Hold it". The description goes in
// front of the text, and the result is cut to kDialogSubtitleMax characters.
void ReportReader::ReadText(const char* line) {
    const char* name = line + 3;
    const size_t nameLength = std::strcspn(name, " .");
    const char* text = name + std::strcspn(name, " ");
    while (*text == ' ')
        ++text;
    auto dialogLine = std::make_unique<DialogLine>();
    dialogLine->caseWord.Assign(caseWord_.c_str());
    dialogLine->soundName.Assign(std::string(name, nameLength).c_str());
    dialogLine->sound = TheTableAssets().FindSoundRes(dialogLine->soundName.Text());
    std::string subtitle = TrimRight(text);
    if (!description_.empty()) subtitle = subtitle.empty() ? description_ : description_ + " " + subtitle;
    if (subtitle.size() > kDialogSubtitleMax) subtitle.resize(kDialogSubtitleMax);
    dialogLine->subtitle.Assign(subtitle.c_str());
    dialogLine->delivery = delivery_;

    auto entry = std::make_unique<DialogEntry>();
    const std::string key = JoinKey(noun_, verb_, caseWord_);
    entry->key.Assign(key.c_str());
    entry->lines.push_back(std::move(dialogLine));
    // A case read again is no longer the alias it was.
    std::erase_if(aliases, [&](const auto& alias) { return StrEqualNoCase(alias.first.c_str(), key.c_str()); });
    store_(std::move(entry));
    last_ = Record::Text;
}

// Expects "[noun verb case]" with the closing bracket attached to the third word, from which it is
// cut. The pair is filed under the case read last, so this works only after that case's text line;
// Read checks this.
const char* ReportReader::ReadAlias(const char* line) {
    WordCursor cursor(std::strchr(line, '[') + 1);
    char noun[kWordBufferSize], verb[kWordBufferSize], caseWord[kWordBufferSize];
    if (!cursor.Next(noun) || !cursor.Next(verb) || !cursor.Next(caseWord)) return "alias line without three words";
    const size_t length = std::strlen(caseWord);
    if (caseWord[length - 1] != ']') return "alias line without three words";
    caseWord[length - 1] = '\0';
    aliases.emplace_back(JoinKey(noun_, verb_, caseWord_), JoinKey(noun, verb, caseWord));
    last_ = Record::Alias;
    return nullptr;
}

const char* ReportReader::Read(GMemStream& stream, int& counter) {
    char line[kRawLineChars + 1];
    while (ReadRawLine(stream, line, counter)) {
        // Tested before anything else, so a page break between a case line and its text line does
        // not count as an error. The skipped lines still go through the counter, which keeps the
        // line number of an error message right.
        if (line[0] == '\f' || std::strstr(line, kTitle)) {
            // A page header and the two lines under it.
            for (int i = 0; i < 2 && ReadRawLine(stream, line, counter); ++i) {
            }
            continue;
        }
        const char* p = line;
        while (IsBlank(*p))
            ++p;
        if (*p == '\0') continue;

        const bool isText = BeginsWithBlanks(line, 3) && line[3] == 'A';
        // A case has no entry until its text line is read, so nothing but blank lines and page
        // headers may come between the two.
        if (last_ == Record::Case) {
            if (!isText) return "case line without its text line";
            ReadText(line);
            continue;
        }
        const bool isNoun = !IsBlank(line[0]);
        const bool isVerb = BeginsWithBlanks(line, 2) && !IsBlank(line[2]);
        const bool isCase = BeginsWithBlanks(line, 3) && line[3] >= '0' && line[3] <= '9';
        const bool isAlias = BeginsWithBlanks(line, 16) && line[16] == '[' && line[17] != ']';
        const bool afterText = last_ == Record::Text || last_ == Record::Alias;

        if (isNoun && (last_ == Record::Start || afterText)) {
            if (const char* reason = ReadNoun(line)) return reason;
        } else if (last_ == Record::Noun) {
            if (isVerb) {
                WordCursor cursor(line);
                char verb[kWordBufferSize];
                if (cursor.Next(verb)) verb_ = verb;
                last_ = Record::Verb;
            }
        } else if (isCase && (last_ == Record::Verb || afterText)) {
            if (!ReadCase(line + 3)) return nullptr;
        } else if (isAlias && last_ == Record::Text) {
            if (const char* reason = ReadAlias(line)) return reason;
        }
    }
    // The report may also end between a case and its text, which the check inside the loop cannot
    // notice.
    return last_ == Record::Case ? "case line without its text line" : nullptr;
}

} // namespace

IndexKey DialogEntryKey(const DialogEntry& entry) {
    return IndexKey{entry.key.Text(), nullptr, 0};
}

float DialogLine::GetDuration() const {
    return TheTableAssets().SoundResLength(sound);
}

// False for an empty case word, for one ending in "!" and for speakers from kFirstNarratorSpeaker
// up: "3" with speaker 4 is true, "3!" or speaker 10 is false.
bool DialogLine::UsesDistanceVolume(int32_t speaker) const {
    const char* word = caseWord.Text();
    const size_t length = std::strlen(word);
    return length > 0 && word[length - 1] != '!' && speaker < kFirstNarratorSpeaker;
}

DialogEntry::~DialogEntry() {
    ReleaseSounds();
}

// The flag makes a second call do nothing, so the sounds are given back once even when this runs
// before the destructor does.
void DialogEntry::ReleaseSounds() {
    if (!soundsLoaded) return;
    for (const auto& line : lines)
        TheTableAssets().ReleaseSoundRes(line->sound);
    soundsLoaded = 0;
}

// This entry must be stored before any other, because Find relies on it being at index 0.
DialogDataTable::DialogDataTable() {
    auto entry = std::make_unique<DialogEntry>();
    entry->key.Assign("default.default.default");
    auto line = std::make_unique<DialogLine>();
    line->soundName.Assign("default");
    line->sound = TheTableAssets().FindSoundRes("default");
    entry->lines.push_back(std::move(line));
    Store(std::move(entry));
}

// A failure returns before the aliases are resolved, while the cases stored before the bad line
// stay in the table. The message is raised only for a required file.
void DialogDataTable::Parse(GMemStream& stream, int required) {
    ReportReader reader([this](std::unique_ptr<DialogEntry> entry) { Store(std::move(entry)); });
    int counter = 0;
    const char* reason = reader.Read(stream, counter);
    if (reason) {
        if (required) GEngine::Error(nullptr, "Error reading dialog data, line %d %s", counter, reason);
        return;
    }
    // Only the sound and its name are taken over; the entry keeps its own subtitle and delivery.
    // Pairs are handled in report order, so an alias of another alias gets the redirected sound
    // only if that one was handled earlier. If either side is absent, the entry keeps its own
    // sound.
    for (const auto& [key, target] : reader.aliases) {
        const int32_t at = FindKey(key.c_str());
        const int32_t from = FindKey(target.c_str());
        DialogEntry* entry = at >= 0 ? GetEntry(at) : nullptr;
        const DialogEntry* source = from >= 0 ? GetEntry(from) : nullptr;
        if (!entry || entry->lines.empty() || !source || source->lines.empty()) continue;
        entry->lines[0]->soundName = source->lines[0]->soundName;
        entry->lines[0]->sound = source->lines[0]->sound;
    }
}

// Null words are joined as empty ones, so three nulls look up "..". The index written out is the
// one really used, which is 0 after a miss.
DialogEntry* DialogDataTable::Find(const char* noun, const char* verb, const char* caseWord, int32_t* outIndex) const {
    const std::string key = JoinKey(noun ? noun : "", verb ? verb : "", caseWord ? caseWord : "");
    int32_t index = FindKey(key.c_str());
    if (index < 0) index = 0;
    if (outIndex) *outIndex = index;
    return GetEntry(index);
}

// The cast also gives null when the slot holds a table of another class.
DialogDataTable* GetDialogTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<DialogDataTable*>(tables->Get(GameTable::Dialog)) : nullptr;
}
