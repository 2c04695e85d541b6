/*
 * Builds lists of resource managers from the Paths line of an ini file and checks how names are
 * then resolved through them. A test first puts files, archives or folders into the scratch
 * folder, because the loader opens them during Load. Load then writes vesk.ini and runs the real
 * loader, and the test looks at the list, the summed checksum, the recorded progress or the text
 * that Read returns. Progress goes into a file-level vector because the callback receives only the
 * percentage, so SetUp empties it before each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/resources/GFileSystem.h"
#include "engine/resources/GZipArchive.h"
#include "engine/resources/ResourcePathList.h"
#include "engine/resources/tests/ChecksumGame.h"
#include "engine/resources/tests/ResourceTestFolder.h"
#include "engine/resources/tests/ZipBuilder.h"

namespace {

std::vector<int> gProgress;
void NoteProgress(int percent) {
    gProgress.push_back(percent);
}

class ResourcePathListTest : public ResourceTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the engine record into which the new game is then
        // put. The base TearDown deletes that game.
        ResourceTest::SetUp();
        game = new ChecksumGame;
        gEngineGlobals->game = game;
        gProgress.clear();
    }
    int Load(const std::string& paths, int reserved = 0, int checksumAll = 1) {
        // The section name equals the appName that the base fixture sets.
        Write("vesk.ini", "[VeskTest]\r\nPaths=" + paths + "\r\n");
        return ResourcePathList::Load(list, "vesk.ini", &NoteProgress, reserved, &checksum, checksumAll);
    }
    std::string Read(const char* name) {
        std::unique_ptr<GMemStream> stream(list.Open(name));
        // A missing name becomes a text of its own, so absence and content can be compared in the
        // same way.
        return stream ? Contents(stream.get()) : std::string("<null>");
    }

    ChecksumGame* game = nullptr;
    FileManagerList list;
    uint32_t checksum = 0;
};

TEST_F(ResourcePathListTest, FirstEntryThatHasANameWins) {
    Write("ammo.dat", "from the directory");
    Write("pak.zip", BuildZip({{"ammo.dat", "from the archive"}, {"only.dat", "only in the archive"}}).bytes);
    ASSERT_EQ(Load(".;pak.zip"), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(Read("ammo.dat"), "from the directory");
    EXPECT_EQ(Read("only.dat"), "only in the archive");
    auto* archive = dynamic_cast<GZipArchive*>(list.At(1));
    ASSERT_NE(archive, nullptr);
    // The directory came first and claimed the name, so the archive leaves it out of its own index
    // as well.
    EXPECT_FALSE(archive->Find("ammo.dat", nullptr, 0));
    // The archive's ammo.dat adds no CRC; the directory's vesk.ini is no .dat file.
    EXPECT_EQ(checksum, Crc("from the directory") + Crc("only in the archive"));
}

TEST_F(ResourcePathListTest, EntriesNamingZipOrResInAnyCaseAreArchives) {
    Write("data.zip", BuildZip({{"a.dat", "a"}}).bytes);
    Write("pack.res", BuildZip({{"b.dat", "b"}}).bytes);
    Write("my.resources/c.dat", "c");
    MakeDirectory("plain");
    // The blanks around the first entry and the different case of both archive names must not keep
    // the files from being found.
    ASSERT_EQ(Load(" Data.ZIP ;PACK.Res;my.resources;plain"), 1);
    ASSERT_EQ(list.Count(), 3); // my.resources is taken as an archive, fails to open and is left out
    EXPECT_NE(dynamic_cast<GZipArchive*>(list.At(0)), nullptr);
    EXPECT_NE(dynamic_cast<GZipArchive*>(list.At(1)), nullptr);
    EXPECT_NE(dynamic_cast<GFileSystem*>(list.At(2)), nullptr);
    EXPECT_EQ(Read("a.dat"), "a");
    EXPECT_EQ(Read("b.dat"), "b");
    // The folder my.resources exists and holds this file, but it is not in the list as a
    // directory.
    EXPECT_EQ(Read("c.dat"), "<null>");
    ASSERT_EQ(game->printed.size(), 1u);
    EXPECT_EQ(game->printed[0], "vesk.ini: Cannot open resource file my.resources");
}

TEST_F(ResourcePathListTest, ReservedEntriesComeFirstAndStayNull) {
    MakeDirectory("data");
    ASSERT_EQ(Load("data", 3), 1);
    // Three reserved places plus one directory make four, so the first real manager is at index 3.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_NE(list.At(3), nullptr);
}

TEST_F(ResourcePathListTest, OfMoreThanAThousandEntriesTheFirstThousandAreUsed) {
    std::string paths;
    for (int i = 0; i < 1001; ++i)
        paths += "d" + std::to_string(i) + ";";
    // Only these three directories exist; d1000 is entry number 1001 and lies just past the limit.
    for (int i : {0, 999, 1000})
        MakeDirectory("d" + std::to_string(i));
    ASSERT_EQ(Load(paths), 1);
    EXPECT_EQ(list.Count(), 1000);
    ASSERT_EQ(gProgress.size(), 1000u);
    EXPECT_EQ(gProgress.front(), 0);
    // The tenth of 1000 entries gives 10 * 100 / 1000 = 1, while the first rounds down to 0.
    EXPECT_EQ(gProgress[9], 1);
    EXPECT_EQ(gProgress.back(), 100);
}

TEST_F(ResourcePathListTest, MissingDirectoryIsReportedOnceAndKeptEmpty) {
    Write("data/a.dat", "a");
    ASSERT_EQ(Load("data;missing"), 1);
    ASSERT_EQ(list.Count(), 2);
    auto* missing = dynamic_cast<GFileSystem*>(list.At(1));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->FileCount(), 0);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Invalid directories");
    EXPECT_EQ(boxes[0].text, "The following directories are invalid:\n\nmissing\n");
}

TEST_F(ResourcePathListTest, NoManagerGivesZero) {
    Write("broken.zip", "not an archive at all");
    EXPECT_EQ(Load("broken.zip"), 0);
    EXPECT_EQ(Load(" ; ;"), 0);
    // A null callback and a null checksum are accepted too.
    EXPECT_EQ(ResourcePathList::Load(list, "absent.ini", nullptr, 0, nullptr, 1), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ResourcePathListTest, WithTheGameSettingsOnlyOrdinaryDataFilesCount) {
    Write("data/maps.dat", "core data");
    Write("data/extra.dat", "extra data");
    Write("data/extra.scn", "a scene");
    Write("data/wall.bmp", "pixels");
    ASSERT_EQ(Load("data"), 1);
    // Of the four files only extra.dat is summed, although checksumAll is 1: maps.dat, the scene
    // and the bitmap add nothing.
    EXPECT_EQ(checksum, Crc("extra data"));
}

} // namespace
