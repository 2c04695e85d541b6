/*
 * Runs GFileSystem on real files in a test folder: a small tree is written, AddPaths indexes it,
 * and bare names are then asked for through Open, Find or OpenRegion. Read probes the content a
 * name leads to and Has its presence in the index. Complaints about bad directories are read back
 * from the headless platform layer, which records message boxes, so a test that expects an exact
 * number of them depends on what was recorded before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/GMappedFileStream.h"
#include "engine/GMemStream.h"
#include "engine/resources/GFileSystem.h"
#include "engine/resources/NameSet.h"
#include "engine/resources/tests/ChecksumGame.h"
#include "engine/resources/tests/ResourceTestFolder.h"
#include "engine/resources/tests/ZipBuilder.h"
#include "platform/constants.h"

namespace {

class FileSystemTest : public ResourceTest {
protected:
    // A null stream becomes "<null>", so a failed open and an empty file give different results.
    static std::string Read(GFileSystem& files, const char* name) {
        std::unique_ptr<GMemStream> stream(files.Open(name));
        return stream ? Contents(stream.get()) : std::string("<null>");
    }
    // A null buffer of size 0 asks for presence alone; the file itself is not opened, so a true
    // answer does not prove that it can be read.
    static bool Has(GFileSystem& files, const char* name) { return files.Find(name, nullptr, 0); }
};

TEST_F(FileSystemTest, OpensIndexedFilesByBareNameWithoutRegardToCase) {
    Write("data/AMMO.DAT", "ammo");
    GFileSystem files;
    files.AddPaths("data", nullptr, nullptr, 0);
    EXPECT_EQ(Read(files, "ammo.dat"), "ammo");
    EXPECT_EQ(Read(files, "Ammo.Dat"), "ammo");
    // The index holds bare names, so even the correct path of an indexed file finds nothing.
    EXPECT_EQ(Read(files, "data\\ammo.dat"), "<null>");
    EXPECT_EQ(Read(files, "other.dat"), "<null>");
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

TEST_F(FileSystemTest, FindGivesTheFullPathOrAnEmptyString) {
    Write("data/Ammo.dat", "ammo");
    Write("tree/sub/deep.dat", "deep");
    GFileSystem files;
    files.AddPaths("data;tree\\#", nullptr, nullptr, 0);
    char buffer[64] = "stale";
    EXPECT_TRUE(files.Find("AMMO.DAT", buffer, sizeof buffer));
    // The file was written as Ammo.dat and asked for as AMMO.DAT, yet the path comes back in lower
    // case.
    EXPECT_STREQ(buffer, "data\\ammo.dat");
    EXPECT_TRUE(files.Find("deep.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "tree\\sub\\deep.dat");
    // Eight bytes hold seven characters and the terminator, so "tree\sub\deep.dat" is cut to
    // "tree\su" and the call still reports success.
    char small[8];
    EXPECT_TRUE(files.Find("deep.dat", small, sizeof small));
    EXPECT_STREQ(small, "tree\\su");
    // The buffer still holds the path of deep.dat at this point, so the empty string below proves
    // that a miss clears it.
    EXPECT_FALSE(files.Find("missing.dat", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(FileSystemTest, RegionIsTheWholeFileMapped) {
    Write("data/sound.wav", "0123456789");
    GFileSystem files;
    files.AddPaths("data", nullptr, nullptr, 0);
    // The offset starts at 5 so that the 0 expected below must have been written by the call.
    uint32_t offset = 5, size = 0;
    std::unique_ptr<GStream> region(files.OpenRegion("sound.wav", &offset, &size, 1));
    ASSERT_NE(region, nullptr);
    EXPECT_NE(dynamic_cast<GMappedFileStream*>(region.get()), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(Contents(region.get()), "0123456789");
    EXPECT_EQ(files.OpenRegion("absent.wav", &offset, &size, 1), nullptr);
}

TEST_F(FileSystemTest, AFileGoneSinceIndexingOpensAsNull) {
    Write("data/gone.dat", "x");
    GFileSystem files;
    files.AddPaths("data", nullptr, nullptr, 0);
    std::filesystem::remove(Path("data/gone.dat"));
    uint32_t offset = 0, size = 0;
    // The index is not brought up to date with the disk: the name is still found, and the failure
    // shows when the file is opened.
    EXPECT_TRUE(Has(files, "gone.dat"));
    EXPECT_EQ(files.Open("gone.dat"), nullptr);
    EXPECT_EQ(files.OpenRegion("gone.dat", &offset, &size, 0), nullptr);
}

TEST_F(FileSystemTest, TrailingMarkChoosesTheWalk) {
    Write("data/top.dat", "top");
    Write("data/sub/inner.dat", "inner");
    Write("data/sub/deeper/deepest.dat", "deepest");
    struct Case {
        const char* entry;
        bool tree;
    };
    // No mark or a '*' takes the top folder alone, '#' the whole tree. A separator before the
    // mark, of either kind, and white space around the entry must make no difference.
    for (const Case& c : {Case{"data", false}, Case{"data*", false}, Case{"data\\*", false}, Case{"data#", true},
                          Case{"data\\#", true}, Case{"  data/#  ", true}}) {
        SCOPED_TRACE(c.entry);
        GFileSystem files;
        files.AddPaths(c.entry, nullptr, nullptr, 0);
        EXPECT_TRUE(Has(files, "top.dat"));
        EXPECT_EQ(Has(files, "inner.dat"), c.tree);
        EXPECT_EQ(Read(files, "deepest.dat"), c.tree ? "deepest" : "<null>");
    }
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

TEST_F(FileSystemTest, OfTwoEqualNamesInATreeTheOneListedFirstWins) {
    Write("data/a/same.dat", "from a");
    Write("data/b/SAME.dat", "from b");
    // Folders are entered at their place in the listing, so data/a is walked before this file is
    // reached. Being nearer the top gives a name no priority.
    Write("data/same.dat", "from the top");
    GFileSystem files;
    files.AddPaths("data#", nullptr, nullptr, 0);
    // Entries are listed in byte order: "a" and "b" before "same.dat".
    EXPECT_EQ(Read(files, "same.dat"), "from a");
    EXPECT_EQ(files.FileCount(), 1);
}

TEST_F(FileSystemTest, NamesOfTheSharedSetAreNotIndexedAgain) {
    Write("one/ammo.dat", "one");
    Write("two/ammo.dat", "two");
    Write("two/new.dat", "new");
    NameSet names;
    GFileSystem first, second;
    first.AddPaths("one", &names, nullptr, 0);
    second.AddPaths("two", &names, nullptr, 0);
    EXPECT_EQ(Read(first, "ammo.dat"), "one");
    EXPECT_FALSE(Has(second, "ammo.dat"));
    EXPECT_TRUE(Has(second, "new.dat"));
    // The first manager added ammo.dat and the second new.dat; the refused copy of ammo.dat adds
    // nothing.
    EXPECT_EQ(names.Count(), 2);
}

TEST_F(FileSystemTest, WalkFollowsNoLinkLoop) {
    Write("data/file.dat", "x");
    Write("other/linked.dat", "linked");
    // The first link leads back to the folder being walked and the second to its parent, which
    // contains that folder again. The third leads out to another folder and must still be
    // followed, so ignoring all links would fail the test.
    std::filesystem::create_directory_symlink(Path("data"), Path("data/loop"));
    std::filesystem::create_directory_symlink("..", Path("data/up"));
    std::filesystem::create_directory_symlink(Path("other"), Path("data/link"));
    GFileSystem files;
    files.AddPaths("data#", nullptr, nullptr, 0);
    EXPECT_TRUE(Has(files, "file.dat"));
    EXPECT_EQ(Read(files, "linked.dat"), "linked");
    // One entry each for file.dat and linked.dat, though the links offer several ways to reach
    // both.
    EXPECT_EQ(files.FileCount(), 2);
}

TEST_F(FileSystemTest, WalkStopsAtTheDepthCap) {
    std::string directory = "data";
    // Depth 0 is "data" itself. The loop runs to kMaxDepth + 1, one level deeper than the walk may
    // go, and names each file after its depth so that the checks below can test both sides of the
    // cap.
    for (int depth = 0; depth <= GFileSystem::kMaxDepth + 1; ++depth) {
        Write(directory + "/at" + std::to_string(depth) + ".dat", "x");
        directory += "/d";
    }
    GFileSystem files;
    files.AddPaths("data#", nullptr, nullptr, 0);
    EXPECT_TRUE(Has(files, ("at" + std::to_string(GFileSystem::kMaxDepth) + ".dat").c_str()));
    EXPECT_FALSE(Has(files, ("at" + std::to_string(GFileSystem::kMaxDepth + 1) + ".dat").c_str()));
}

// Other threads open files by relative name while the paths are indexed.
TEST_F(FileSystemTest, LeavesTheCurrentDirectoryAlone) {
    Write("data/sub/inner.dat", "inner");
    const auto processDirectory = std::filesystem::current_path();
    const std::string gameDirectory = plat::GetCurrentDirectory();
    GFileSystem files;
    // One entry is a tree to walk and the other does not exist, so both a full walk and a failed
    // one must leave the directory as it was.
    files.AddPaths("data#;missing", nullptr, nullptr, 0);
    EXPECT_EQ(std::filesystem::current_path(), processDirectory);
    EXPECT_EQ(plat::GetCurrentDirectory(), gameDirectory);
}

TEST_F(FileSystemTest, MissingDirectoryGivesOneBoxAndNoFiles) {
    GFileSystem files;
    files.AddPaths("missing;missing#; gone ", nullptr, nullptr, 0);
    EXPECT_EQ(files.FileCount(), 0);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Invalid directories");
    // "missing" and "missing#" name the same directory once the mark is gone, so it is listed
    // once, and " gone " is listed without its blanks.
    EXPECT_EQ(boxes[0].text, "The following directories are invalid:\n\nmissing\ngone\n");
    EXPECT_EQ(boxes[0].style, plat::MB_OK | plat::MB_ICONINFORMATION);
}

TEST_F(FileSystemTest, InvalidDirectoriesTextIsCapped) {
    // Each line takes 251 characters: after 23 of them the text passes 5740 and the rest are left out.
    std::string list;
    // Each name is 247 letters and a number from 100 to 129, which keeps all 30 distinct and
    // equally long.
    for (int i = 0; i < 30; ++i)
        list += std::string(247, 'a' + i % 26) + std::to_string(100 + i) + ";";
    GFileSystem files;
    files.AddPaths(list.c_str(), nullptr, nullptr, 0);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The heading and its blank line take 40 characters. After 22 lines the list has 5522
    // characters, still below the limit; the 23rd brings it to 5773.
    EXPECT_EQ(boxes[0].text.size(), 40u + 23 * 251);
    // Numbering starts at 100, so 122 ends the 23rd name and 123 would end the 24th.
    EXPECT_NE(boxes[0].text.find("122\n"), std::string::npos);
    EXPECT_EQ(boxes[0].text.find("123\n"), std::string::npos);

    // A directory that would pass 5999 characters is left out, with all after it.
    GFileSystem longNames;
    // The heading and the first name with its line end make 3041 characters; the second would add
    // 2991 and reach 6032. "z" alone would fit, but it comes after the one left out.
    std::string two = std::string(3000, 'x') + ";" + std::string(2990, 'y') + ";z";
    // The box from the first half is still recorded and would make the count below 2.
    plat::headless::ClearMessageBoxes();
    longNames.AddPaths(two.c_str(), nullptr, nullptr, 0);
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::headless::MessageBoxes()[0].text.size(), 40u + 3001);
}

TEST_F(FileSystemTest, AddPathsStartsAFreshIndex) {
    Write("one/a.dat", "a");
    Write("two/b.dat", "b");
    GFileSystem files;
    files.AddPaths("one", nullptr, nullptr, 0);
    files.AddPaths("two", nullptr, nullptr, 0);
    EXPECT_FALSE(Has(files, "a.dat"));
    EXPECT_TRUE(Has(files, "b.dat"));
}

TEST_F(FileSystemTest, CountingFilesAddTheirCrc) {
    // With checksumAll set, the game's filter alone decides which files count, so the game must be
    // in place before AddPaths runs.
    gEngineGlobals->game = new ChecksumGame;
    Write("data/maps.dat", "core");
    Write("data/extra.dat", "extra");
    Write("data/extra.scn", "scene");
    Write("data/sub/extra.dat", "second copy");
    NameSet names;
    names.Add("known.dat");
    Write("data/known.dat", "known");
    uint32_t checksum = 0;
    GFileSystem files;
    files.AddPaths("data#", &names, &checksum, 1);
    // Of the five files one counts: maps.dat is a core name, extra.scn has the wrong extension,
    // known.dat is already in the set, and the copy in sub is reached after its name was taken.
    EXPECT_EQ(checksum, Crc("extra"));
}

} // namespace
