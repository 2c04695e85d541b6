/*
 * Supplies the surroundings the table tests run in. SetUp puts an in-memory file manager into the
 * engine globals, so tables that open files by name receive streams over text stored by the test.
 * The two call wrappers install a game object, run the code and judge it by the process exit it
 * raises and the message boxes it leaves. Two small table kinds drive the scanning and searching
 * forms of the base.
 */
#include "TableTestSupport.h"

#include <cstring>

#include "engine/SortedIndex.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TextHelpers.h"
#include "platform/headless.h"
#include "platform/process.h"

namespace tabletest {

namespace {

PluginRegistration<DataTable, ScanTable> gScanTable(kPluginDataTable, "ScanTestTable", 9901);
PluginRegistration<DataTable, SearchTable> gSearchTable(kPluginDataTable, "SearchTestTable", 9902);

GMemStream* NewStream(const std::string& text) {
    auto* stream = new GMemStream;
    void* block = TrackedNew(text.size() + 1);
    // The terminator is copied but left out of the stream's size, so reading ends with the last
    // character of the text.
    std::memcpy(block, text.c_str(), text.size() + 1);
    stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
    return stream;
}

} // namespace

std::string MemoryFiles::Fold(const std::string& name) {
    std::string folded = name;
    // Only the letters A to Z are folded. Storing and looking up both pass through here, which is
    // what makes names match in any case.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

GMemStream* MemoryFiles::Open(const char* name) {
    auto it = files_.find(Fold(name ? name : ""));
    return it == files_.end() ? nullptr : NewStream(it->second);
}

bool MemoryFiles::Find(const char* name, char* buffer, uint32_t size) {
    // The buffer is emptied but never given a path; the return value alone says whether the file
    // exists.
    if (buffer && size > 0) buffer[0] = '\0';
    return files_.count(Fold(name ? name : "")) != 0;
}

std::unique_ptr<GMemStream> StreamOf(const std::string& text) {
    return std::unique_ptr<GMemStream>(NewStream(text));
}

void TableTest::SetUp() {
    plat::headless::Reset();
    ResetEngineGlobals();
    auto* list = new FileManagerList;
    files = new MemoryFiles;
    list->Add(files);
    gEngineGlobals->fileManager = list;
}

void TableTest::TearDown() {
    // Both objects are reached through the globals, so they are deleted before the globals are
    // reset.
    delete gEngineGlobals->game;
    delete gEngineGlobals->fileManager;
    ResetEngineGlobals();
    plat::headless::Reset();
}

std::string TableTest::FatalTextOf(const std::function<void()>& call) {
    // Old boxes are cleared so that the last one belongs to this call.
    plat::headless::ClearMessageBoxes();
    // The fatal path needs a game object to end in a process exit, which arrives here as an
    // exception; without one the error returns to its caller.
    gEngineGlobals->game = new QuietGame;
    try {
        call();
    } catch (const plat::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
        auto boxes = plat::headless::MessageBoxes();
        return boxes.empty() ? std::string("(no box)") : boxes.back().text;
    }
    ADD_FAILURE() << "no fatal error";
    delete gEngineGlobals->game;
    return std::string();
}

void TableTest::ExpectQuiet(const std::function<void()>& call) {
    plat::headless::ClearMessageBoxes();
    gEngineGlobals->game = new QuietGame;
    try {
        call();
    } catch (const plat::ProcessExit&) {
        auto boxes = plat::headless::MessageBoxes();
        ADD_FAILURE() << "fatal error: " << (boxes.empty() ? "" : boxes.back().text);
        return;
    }
    // Returning normally is not enough: a message box shown without an exit also fails the test.
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    delete gEngineGlobals->game;
}

IndexKey WordEntryKey(const WordEntry& entry) {
    return IndexKey{entry.key.c_str(), nullptr, 0};
}

void ScanTable::Parse(GMemStream& stream, int required) {
    // The line number and the reason are filled into the error text in this order.
    static const ScanningFormat format{"Guns", "Section 'Guns' not found", "Error reading gun data, line %d  %s",
                                       kDataLineSize};
    ParseScanning(stream, required, format);
}

void* ScanTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    char word[kWordBufferSize];
    const char* rest = nullptr;
    if (NextWord(reader.Line(), rest, word) != WordResult::Found) {
        reason = "no key";
        return nullptr;
    }
    if (std::strncmp(word, "bad", 3) == 0) {
        // The reason is handed out as a pointer, so the word is kept in a member that outlives the
        // local buffer.
        reason_ = word;
        reason = reason_.c_str();
        return nullptr;
    }
    auto* entry = new WordEntry;
    entry->key = word;
    entry->rest = rest;
    return entry;
}

void SearchTable::Parse(GMemStream& stream, int required) {
    // Only the sections and the reading form differ from the scanning table; entries are parsed by
    // the inherited method.
    static const char* const sections[] = {"First", "Second"};
    static const SearchingFormat format{sections, 2, "Error reading search data, line %d  %s", kDataLineSize};
    ParseSearching(stream, required, format);
}

} // namespace tabletest
