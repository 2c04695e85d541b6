/*
 * Checks the file layer that turns names as a game writes them, with drive letters, backslashes,
 * loose case and code page 1252 letters, into paths on the real disk. ResolvePath is tested first,
 * and the later tests open, rename, list and map files under spellings that differ from those on
 * disk, so they depend on the same matching. The fixture points the global game folder at a
 * temporary one and puts the old one back afterwards. Several tests hold files whose names differ
 * only by case or make links and FIFOs, so they need a case-sensitive POSIX file system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/tests/TempDir.h"

namespace plat {
namespace {

class Files : public ::testing::Test {
protected:
    // The old folder has to be read before it is replaced, since TearDown restores it from saved.
    void SetUp() override {
        saved = GameFolder();
        SetGameFolder(dir.path());
    }
    void TearDown() override { SetGameFolder(saved); }
    test::TempDir dir;
    std::string saved;
};

TEST_F(Files, RelativeNamesStartInTheGameFolder) {
    EXPECT_EQ(ResolvePath("new.txt"), dir / "new.txt");
}

TEST_F(Files, DrivePrefixMeansTheGameFolder) {
    dir.Write("Data/a.txt", "x");
    // The drive letter is dropped whatever it is, with or without a separator after it; the last
    // name also needs its case matched.
    for (const char* name : {"c:\\Data\\a.txt", "C:/Data/a.txt", "c:Data\\a.txt", "D:\\data\\A.TXT"})
        EXPECT_EQ(ResolvePath(name), dir / "Data/a.txt") << name;
    // Nothing is left after the prefix, and the result keeps a trailing slash.
    EXPECT_EQ(ResolvePath("c:\\"), dir.path() + "/");
}

TEST_F(Files, BothSeparatorsSeparate) {
    dir.Write("Maps/Level1/cells.dat", "x");
    EXPECT_EQ(ResolvePath("Maps\\Level1/cells.dat"), dir / "Maps/Level1/cells.dat");
    // A run of separators counts as one.
    EXPECT_EQ(ResolvePath("Maps//Level1\\\\cells.dat"), dir / "Maps/Level1/cells.dat");
}

TEST_F(Files, ComponentsMatchWithoutRegardToCase) {
    dir.Write("Textures/Wall.BMP", "x");
    EXPECT_EQ(ResolvePath("textures\\wall.bmp"), dir / "Textures/Wall.BMP");
    EXPECT_TRUE(FileExists("TEXTURES\\WALL.bmp"));
}

// Both files match either name once case is ignored, so the exact spelling must be tried before
// the loose match. Without one, byte order decides: 'R' (0x52) sorts before 'r' (0x72), so
// README.txt wins.
TEST_F(Files, AnExactMatchComesFirst) {
    dir.Write("readme.txt", "lower");
    dir.Write("README.txt", "upper");
    EXPECT_EQ(ResolvePath("README.txt"), dir / "README.txt");
    EXPECT_EQ(ResolvePath("readme.txt"), dir / "readme.txt");
    // Neither is exact: the first in byte order wins, always the same one.
    EXPECT_EQ(ResolvePath("ReadMe.txt"), dir / "README.txt");
}

TEST_F(Files, AbsentComponentsKeepTheirSpelling) {
    dir.Write("Saves/x", "");
    // "saves" takes the spelling found on disk, while the parts that do not exist yet keep the
    // caller's, which is how a newly created file gets its name.
    EXPECT_EQ(ResolvePath("saves\\New\\Career.SAV"), dir / "Saves/New/Career.SAV");
}

TEST_F(Files, NativeAbsolutePathsStayAbsolute) {
    dir.Write("f.txt", "x");
    EXPECT_EQ(ResolvePath(dir / "F.TXT"), dir / "f.txt");
}

// A game's name has one byte per letter where the disk has UTF-8: 0xE9 becomes C3 A9. Comparing
// the raw bytes would not find the file, and the case folding has to cover accented letters too.
TEST_F(Files, Cp1252NamesBecomeUtf8OnDisk) {
    dir.Write("caf\xC3\xA9.txt", "x");                              // "café" in UTF-8
    EXPECT_EQ(ResolvePath("caf\xE9.txt"), dir / "caf\xC3\xA9.txt"); // "café" in 1252
    EXPECT_EQ(ResolvePath("CAF\xC9.TXT"), dir / "caf\xC3\xA9.txt"); // É folds to é
}

struct ContainedCase {
    const char* name;
    bool contained;
};

// Uses no temporary folder: the verdict is expected from the name, not from what is on disk.
class Contained : public ::testing::TestWithParam<ContainedCase> {};

TEST_P(Contained, Judged) {
    EXPECT_EQ(IsContainedPath(GetParam().name), GetParam().contained) << GetParam().name;
}

// A ".." is refused as a whole component, even in "a\b\.." which would still end inside the
// folder, while "..foo" is an ordinary name. Leading separators and drive prefixes are refused as
// well, although ResolvePath maps drive prefixes into the game folder. The empty name counts as
// contained.
INSTANTIATE_TEST_SUITE_P(Names, Contained,
                         ::testing::Values(ContainedCase{"maps\\level1.scn", true}, ContainedCase{"a/b/c.txt", true},
                                           ContainedCase{"..foo\\bar", true}, ContainedCase{"a\\.\\b", true},
                                           ContainedCase{"", true}, ContainedCase{"..", false},
                                           ContainedCase{"..\\secret", false}, ContainedCase{"a/../../b", false},
                                           ContainedCase{"a\\b\\..", false}, ContainedCase{"/etc/passwd", false},
                                           ContainedCase{"\\windows", false}, ContainedCase{"c:\\game.ini", false},
                                           ContainedCase{"C:relative", false},
                                           ContainedCase{"\\\\server\\share", false}));

TEST_F(Files, OpenFileCreatesAndReads) {
    // Nothing matches yet, so the file is created as spelled here; the calls below then find it
    // under other spellings.
    FILE* f = OpenFile("c:\\Out.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    EXPECT_EQ(dir.Read("Out.txt"), "hello");
    EXPECT_EQ(FileSize("out.TXT"), 5);
    f = OpenFile("OUT.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(Files, ExistenceAndSize) {
    dir.Write("Sub/f.bin", "1234");
    EXPECT_TRUE(FileExists("sub\\F.BIN"));
    EXPECT_FALSE(FileExists("sub"));
    EXPECT_TRUE(DirectoryExists("SUB"));
    EXPECT_FALSE(DirectoryExists("sub\\f.bin"));
    EXPECT_EQ(FileSize("sub/f.bin"), 4);
    EXPECT_EQ(FileSize("missing"), -1);
    // A folder has no file size and gives the same -1 as a missing name.
    EXPECT_EQ(FileSize("sub"), -1);
}

TEST_F(Files, FileTimeSetAndReadByGameName) {
    dir.Write("Sub/t.bin", "x");
    // The time is set under one spelling and read under another, and must come back to the exact
    // second.
    EXPECT_TRUE(SetFileTime("sub\\T.BIN", 784111777));
    int64_t seconds = 0;
    ASSERT_TRUE(GetFileTime("SUB/t.bin", &seconds));
    EXPECT_EQ(seconds, 784111777);
    EXPECT_FALSE(GetFileTime("sub", &seconds));
    EXPECT_FALSE(GetFileTime("missing", &seconds));
    EXPECT_FALSE(SetFileTime("missing", 1));
}

TEST_F(Files, DeleteRenameCreate) {
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    // The target also resolves to the existing b.txt, so that file is replaced; taking "B.TXT"
    // literally would leave two files.
    EXPECT_TRUE(RenameFile("A.TXT", "B.TXT")); // replaces
    EXPECT_EQ(dir.Read("b.txt"), "A");
    EXPECT_FALSE(FileExists("a.txt"));
    EXPECT_TRUE(DeleteFile("b.txt"));
    EXPECT_FALSE(DeleteFile("b.txt"));
    EXPECT_TRUE(CreateDirectory("NewDir"));
    // The name is already taken in another case, so no second folder appears beside it.
    EXPECT_FALSE(CreateDirectory("newdir"));
    // DeleteFile refuses folders, and the folder must survive the attempt.
    EXPECT_FALSE(DeleteFile("NewDir"));
    EXPECT_TRUE(DirectoryExists("newdir"));
}

TEST_F(Files, WriteFileAtomicReplacesAndLeavesNoTemporary) {
    dir.Write("prefs.cfg", "old");
    ASSERT_TRUE(WriteFileAtomic("PREFS.CFG", "new!", 4));
    EXPECT_EQ(dir.Read("prefs.cfg"), "new!");
    // A single entry rules out both a leftover temporary and a second file spelled PREFS.CFG.
    auto entries = ListDirectory(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "prefs.cfg");
}

TEST_F(Files, WriteFileAtomicFailsInAMissingFolder) {
    EXPECT_FALSE(WriteFileAtomic("nofolder\\x.txt", "x", 1));
}

TEST_F(Files, UniqueFileNamesAreFreeAndDistinct) {
    // Occupies a likely first candidate, so the generator has to step past a file that exists.
    dir.Write("temp0.$$$", "");
    std::string a = UniqueFileName("c:\\", "temp", ".$$$");
    // The extension may come without its dot. The first name has not been created on disk, so
    // looking for existing files alone would not keep the two apart.
    std::string b = UniqueFileName("c:\\", "temp", "$$$");
    EXPECT_NE(a, b);
    EXPECT_NE(a, "c:\\temp0.$$$");
    EXPECT_EQ(a.rfind("c:\\temp", 0), 0u);
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(b.substr(b.size() - 4), ".$$$");
}

TEST_F(Files, ListDirectorySortsAndReportsKinds) {
    dir.Write("b.txt", "12");
    dir.Write("A/x", "");
    dir.Write("c", "");
    // The link points to a folder but must be listed as a link and not as a folder, so that code
    // walking the tree can tell it from a real subfolder.
    ASSERT_EQ(::symlink((dir / "A").c_str(), (dir / "link").c_str()), 0);
    auto entries = ListDirectory("c:\\");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_EQ(entries[3].name, "link");
    EXPECT_TRUE(entries[3].isSymlink);
    EXPECT_FALSE(entries[3].isDirectory);
    EXPECT_TRUE(ListDirectory("missing").empty());
}

TEST_F(Files, DirectoryIdentityNoticesTheSameFolder) {
    dir.Write("A/x", "");
    ASSERT_EQ(::symlink((dir / "A").c_str(), (dir / "link").c_str()), 0);
    uint64_t d1, i1, d2, i2;
    ASSERT_TRUE(DirectoryIdentity("a", &d1, &i1));
    // The link is followed, so both names give the same pair of numbers; code walking folders can
    // use that to notice a place it has already visited.
    ASSERT_TRUE(DirectoryIdentity("link", &d2, &i2));
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(i1, i2);
    EXPECT_FALSE(DirectoryIdentity("a\\x", &d1, &i1));
}

TEST_F(Files, CurrentDirectoryIsTheGameFolder) {
    EXPECT_EQ(GetCurrentDirectory(), dir.path());
    dir.Write("Sub/x", "");
    // SetCurrentDirectory moves the whole process, so the real working directory is kept and
    // restored at the end for the tests that follow.
    std::string real = std::filesystem::current_path().string();
    ASSERT_TRUE(SetCurrentDirectory("SUB"));
    // Compared in canonical form because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(dir / "Sub").string());
    EXPECT_FALSE(SetCurrentDirectory("missing"));
    std::filesystem::current_path(real);
}

TEST_F(Files, ModuleFileNameIsThisProgram) {
    EXPECT_NE(GetModuleFileName().find("platform_tests"), std::string::npos);
}

TEST_F(Files, MappingGivesTheFilesBytes) {
    // 70000 bytes reach 4464 past offset 65536, so the marker there is the first byte of the
    // second view.
    std::string bytes(70000, 'a');
    bytes[65536] = 'Z';
    dir.Write("big.bin", bytes);
    FileMapping map;
    ASSERT_TRUE(map.Open("BIG.BIN"));
    EXPECT_EQ(map.Size(), 70000u);
    const uint8_t* whole = map.MapView(0, 70000);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[65536], 'Z');
    // tail[0] is the marker only where AllocationGranularity() is 65536; the length 70000 - 65536
    // assumes the same.
    const uint8_t* tail = map.MapView(AllocationGranularity(), 70000 - 65536);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail[0], 'Z');
    EXPECT_EQ(map.MapView(100, 10), nullptr);  // not on the granularity
    EXPECT_EQ(map.MapView(0, 70001), nullptr); // beyond the end
    EXPECT_NE(map.MapView(65536, 0), nullptr); // no bytes: still a pointer
    // Views are released with the length they were mapped with.
    FileMapping::UnmapView(whole, 70000);
    FileMapping::UnmapView(tail, 70000 - 65536);
    map.Close();
    EXPECT_FALSE(map.IsOpen());
}

TEST_F(Files, MappingAnEmptyFileGivesAPointer) {
    dir.Write("empty", "");
    FileMapping map;
    ASSERT_TRUE(map.Open("empty"));
    // mmap refuses a length of zero, so an empty file needs a pointer from elsewhere; null is left
    // to mean failure.
    EXPECT_NE(map.MapView(0, 0), nullptr);
}

TEST_F(Files, MappingAMissingFileFails) {
    FileMapping map;
    EXPECT_FALSE(map.Open("missing"));
    EXPECT_EQ(map.MapView(0, 0), nullptr);
}

// A FIFO among the files (a mod folder's, say) is refused at once: no writer ever comes.
TEST_F(Files, MappingAFifoFailsWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a mistake here would
    // show up as a hang and not as a failed check.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    FileMapping map;
    EXPECT_FALSE(map.Open("pipe.dat"));
    EXPECT_FALSE(map.IsOpen());
}

TEST_F(Files, AMappingReadsWhatTheFileHoldsNow) {
    dir.Write("cut.bin", "0123456789");
    FileMapping map;
    ASSERT_TRUE(map.Open("cut.bin"));
    // Zeroed so that the five bytes read below end in a null for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(map.Read(2, buffer, 5), 5u);
    EXPECT_STREQ(buffer, "23456");
    EXPECT_EQ(map.Read(8, buffer, 5), 2u) << "short at the end";
    // The file shrinks under the open mapping. Touching mapped pages beyond the new end can raise
    // SIGBUS, so Read has to return a short count: 4 - 2 = 2 bytes, although Size still says 10.
    std::filesystem::resize_file(dir / "cut.bin", 4);
    EXPECT_EQ(map.Size(), 10u) << "the size is the one it had when opened";
    EXPECT_EQ(map.Read(2, buffer, 5), 2u);
    EXPECT_EQ(map.Read(20, buffer, 5), 0u);
}

} // namespace
} // namespace plat
