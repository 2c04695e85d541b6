#pragma once
// What the data-table tests share: files held in memory behind the engine's
// file manager, a game object whose fatal error can be caught, and a table
// kind of each reading form to drive the base with.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/NullGame.h"
#include "engine/GMemStream.h"
#include "game/data/DataTable.h"

namespace tabletest {

// Files by name (compared without regard to case), each opened as a memory stream of its text.
class MemoryFiles : public FileManager {
public:
    void Put(const std::string& name, const std::string& text) { files_[Fold(name)] = text; }
    GMemStream* Open(const char* name) override;
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override;

private:
    static std::string Fold(const std::string& name);
    std::map<std::string, std::string> files_;
};

// A stream over a copy of the text.
std::unique_ptr<GMemStream> StreamOf(const std::string& text);

// A game object with nothing but the fatal path.
class QuietGame : public NullGame {
public:
};

class TableTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a call that must end in a fatal error and returns the text shown;
    // a call that returns instead fails the test.
    std::string FatalTextOf(const std::function<void()>& call);
    // Runs a call that must not report anything.
    void ExpectQuiet(const std::function<void()>& call);

    MemoryFiles* files = nullptr; // owned by the engine's file manager list
};

// One entry of the test tables: a key and the words behind it.
struct WordEntry : TrackedObject {
    std::string key;
    std::string rest;
    int32_t storedAt = -1;
};
IndexKey WordEntryKey(const WordEntry& entry);

// "Guns"-like: one section read in the scanning form. A line whose key begins
// with "bad" is invalid, the key being the reason.
class ScanTable : public KeyedDataTable<WordEntry, &WordEntryKey> {
public:
    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return "ScanTestTable"; }
    WordEntry* Entry(int32_t i) const { return GetEntry(i); }

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
    void OnStored(void* entry, int32_t index) override { static_cast<WordEntry*>(entry)->storedAt = index; }

private:
    std::string reason_;
};

// Two sections "First" and "Second" read in the searching form.
class SearchTable : public ScanTable {
public:
    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return "SearchTestTable"; }
};

} // namespace tabletest
