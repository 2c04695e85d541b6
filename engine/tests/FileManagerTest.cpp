#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"

namespace {

// Supplies fixed texts by exact name and notes which manager was asked.
class FakeManager : public FileManager {
public:
    FakeManager(std::string id, std::map<std::string, std::string> files, int* deleted = nullptr)
        : id_(std::move(id)), files_(std::move(files)), deleted_(deleted) {}
    ~FakeManager() override {
        if (deleted_) ++*deleted_;
    }

    GMemStream* Open(const char* name) override {
        ++asked;
        auto it = files_.find(name);
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        stream->OpenOnBuffer(nullptr, static_cast<uint32_t>(it->second.size()), true, GStream::kReadWrite);
        stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int) override {
        GMemStream* stream = Open(name);
        if (stream) *offset = 7, *size = stream->Size();
        return stream;
    }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        ++asked;
        bool found = files_.count(name) > 0;
        std::snprintf(buffer, size, "%s", found ? (id_ + "/" + name).c_str() : "");
        return found;
    }

    int asked = 0;

private:
    std::string id_;
    std::map<std::string, std::string> files_;
    int* deleted_;
};

std::string Contents(GStream* stream) {
    std::string text(stream->Size(), '\0');
    stream->Read(text.data(), stream->Size());
    return text;
}

TEST(FileManagerListTest, MissingFileGivesNullAndFalse) {
    FileManagerList list;
    list.Add(new FakeManager("a", {{"one.dat", "1"}}));
    char buffer[32] = "stale";
    uint32_t offset = 0, size = 0;

    EXPECT_EQ(list.Open("two.dat"), nullptr);
    EXPECT_EQ(list.OpenRegion("two.dat", &offset, &size, 1), nullptr);
    EXPECT_FALSE(list.Find("two.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(FileManagerListTest, ExistsAnswersOneOnlyForAFileSomeManagerHas) {
    FileManagerList list;
    list.Add(new FakeManager("a", {{"one.dat", "1"}}));
    list.Add(new FakeManager("b", {{"lobby.ccm", "2"}}));
    EXPECT_EQ(list.Exists("lobby.ccm"), 1);
    EXPECT_EQ(list.Exists("two.dat"), 0);
    char buffer[16];
    EXPECT_EQ(list.Exists("one.dat", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a/one.dat");
}

TEST(FileManagerListTest, EmptyListFindsNothingAndEmptiesTheBuffer) {
    FileManagerList list;
    char buffer[8] = "stale";
    EXPECT_FALSE(list.Find("one.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(list.Open("one.dat"), nullptr);
}

TEST(FileManagerListTest, FirstManagerThatHasTheNameWins) {
    FileManagerList list;
    auto* first = new FakeManager("first", {{"other.dat", "x"}});
    auto* second = new FakeManager("second", {{"ammo.dat", "from second"}});
    auto* third = new FakeManager("third", {{"ammo.dat", "from third"}});
    list.Add(first);
    list.Add(second);
    list.Add(third);

    GMemStream* stream = list.Open("ammo.dat");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Contents(stream), "from second");
    delete stream;
    EXPECT_EQ(third->asked, 0);

    uint32_t offset = 0, size = 0;
    GStream* region = list.OpenRegion("ammo.dat", &offset, &size, 1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Contents(region), "from second");
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(size, 11u);
    delete region;

    char buffer[32];
    EXPECT_TRUE(list.Find("ammo.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "second/ammo.dat");
    EXPECT_EQ(third->asked, 0);
}

TEST(FileManagerListTest, NullAndDisabledManagersAreSkipped) {
    FileManagerList list;
    auto* disabled = new FakeManager("disabled", {{"ammo.dat", "disabled"}});
    disabled->enabled = 0;
    list.SetAt(2, disabled); // entries 0 and 1 stay null
    list.Add(new FakeManager("enabled", {{"ammo.dat", "enabled"}}));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0), nullptr);

    GMemStream* stream = list.Open("ammo.dat");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Contents(stream), "enabled");
    delete stream;
    char buffer[32];
    EXPECT_TRUE(list.Find("ammo.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "enabled/ammo.dat");
    uint32_t offset = 0, size = 0;
    delete list.OpenRegion("ammo.dat", &offset, &size, 0);
    EXPECT_EQ(disabled->asked, 0);
}

TEST(FileManagerListTest, SetAtFillsReservedEntriesBeforeTheSearchPaths) {
    FileManagerList list;
    list.SetAt(2, nullptr);
    list.Add(new FakeManager("paths", {{"ammo.dat", "paths"}}));
    EXPECT_EQ(list.SetAt(1, new FakeManager("mod", {{"ammo.dat", "mod"}})), 0);

    EXPECT_EQ(list.Count(), 4);
    GMemStream* stream = list.Open("ammo.dat");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Contents(stream), "mod");
    delete stream;
}

TEST(FileManagerListTest, OwnsItsManagers) {
    int deleted = 0;
    {
        FileManagerList list;
        list.Add(new FakeManager("a", {}, &deleted));
        list.SetAt(0, new FakeManager("b", {}, &deleted)); // replaces a
        EXPECT_EQ(deleted, 1);
        list.SetAt(0, nullptr); // switched off
        EXPECT_EQ(deleted, 2);
        list.SetAt(3, new FakeManager("c", {}, &deleted));
        EXPECT_EQ(deleted, 2);
    }
    EXPECT_EQ(deleted, 3);
}

} // namespace
