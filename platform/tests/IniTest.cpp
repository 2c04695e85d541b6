/*
 * Checks reading, listing, writing and deleting of INI entries against real files in a temporary
 * folder. The fixture makes that folder the game folder, so the bare name vesk.ini resolves inside
 * it, and puts the former folder back afterwards. Tests write a file's exact bytes, call the
 * profile functions, then look at the returned text and count or at the bytes of the file. Reads
 * of line ends and writes that add a key are repeated for CR, LF and CRLF.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/tests/TempDir.h"

namespace plat {
namespace {

class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GameFolder();
        SetGameFolder(dir.path());
    }
    void TearDown() override { SetGameFolder(saved); }
    std::string Get(const char* section, const char* key, const char* def = "") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, "vesk.ini");
        return buf;
    }
    // A key or section list with its terminators made visible as '|'.
    std::string List(const char* section, uint32_t size = 256, uint32_t* count = nullptr) {
        // The buffer is fixed, so size must not be more than 256.
        char buf[256];
        uint32_t n = GetPrivateProfileString(section, nullptr, "", buf, size, "vesk.ini");
        if (count) *count = n;
        std::string out;
        // The returned count leaves out the final terminator, so one more character is read to
        // show it. Data and Mods give n = 10 and the eleven characters "Data|Mods||".
        for (uint32_t i = 0; i < n + 1 && i < size; ++i)
            out += buf[i] ? buf[i] : '|';
        return out;
    }
    test::TempDir dir;
    std::string saved;
};

struct LineEnds {
    const char* name;
    const char* eol;
};

class IniLineEnds : public Ini, public ::testing::WithParamInterface<LineEnds> {};

TEST_P(IniLineEnds, ReadsWhatever) {
    std::string e = GetParam().eol;
    // The blank after the first value and the empty line before [Video] must not reach the
    // results.
    dir.Write("vesk.ini", "[Paths]" + e + "Data = c:\\data " + e + "Mods=x" + e + e + "[Video]" + e + "Width=640" + e);
    EXPECT_EQ(Get("paths", "DATA"), "c:\\data");
    EXPECT_EQ(Get("Paths", "Mods"), "x");
    EXPECT_EQ(GetPrivateProfileInt("video", "width", 0, "vesk.ini"), 640u);
    EXPECT_EQ(List("Paths"), "Data|Mods||");
}

TEST_P(IniLineEnds, WriteKeepsTheFilesLineEnd) {
    std::string e = GetParam().eol;
    dir.Write("vesk.ini", "[A]" + e + "k=1" + e);
    // The added line takes the line end already used in the file.
    ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", "vesk.ini"));
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]" + e + "k=1" + e + "j=2" + e);
}

INSTANTIATE_TEST_SUITE_P(All, IniLineEnds,
                         ::testing::Values(LineEnds{"CR", "\r"}, LineEnds{"LF", "\n"}, LineEnds{"CRLF", "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ini, AbsentKeyGivesTheDefault) {
    dir.Write("vesk.ini", "[A]\r\nk=1\r\n");
    EXPECT_EQ(Get("A", "missing", "def"), "def");
    EXPECT_EQ(Get("B", "k", "def  "), "def"); // trailing blanks of the default go
    // The result is unsigned, so a negative default comes back as its two's complement and needs
    // the cast.
    EXPECT_EQ(GetPrivateProfileInt("A", "missing", -7, "vesk.ini"), static_cast<uint32_t>(-7));
}

TEST_F(Ini, MissingFileGivesTheDefault) {
    EXPECT_EQ(Get("A", "k", "none"), "none");
}

TEST_F(Ini, ValuesAreTrimmedAndQuotesRemoved) {
    dir.Write("vesk.ini", "[A]\n  k  =  \t spaced out \t\nq=\"quoted \"\nempty=\n");
    EXPECT_EQ(Get("A", "k"), "spaced out");
    // The blank inside the quotes is kept, though one outside them would be trimmed.
    EXPECT_EQ(Get("A", "q"), "quoted ");
    EXPECT_EQ(Get("A", "empty", "def"), "");
}

TEST_F(Ini, IntegersParseLikeTheSystem) {
    dir.Write("vesk.ini", "[A]\nn=-12\nh=0x1F\nt=42abc\nz=abc\ne=\n");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("A", "n", 0, "vesk.ini")), -12);
    EXPECT_EQ(GetPrivateProfileInt("A", "h", 0, "vesk.ini"), 31u);
    EXPECT_EQ(GetPrivateProfileInt("A", "t", 0, "vesk.ini"), 42u);
    // Text without leading digits counts as 0, but an empty value, as on the next line, gives the
    // default.
    EXPECT_EQ(GetPrivateProfileInt("A", "z", 5, "vesk.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("A", "e", 5, "vesk.ini"), 5u);
}

TEST_F(Ini, ValueIsCutToTheBuffer) {
    dir.Write("vesk.ini", "[A]\nk=abcdef\n");
    char buf[4];
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", buf, sizeof buf, "vesk.ini"), 3u);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(Ini, KeyListEndsInADoubleTerminator) {
    // The comment line and the line without an equals sign are not listed as keys.
    dir.Write("vesk.ini", "[A]\nfirst=1\n;comment=x\nsecond=2\nnovalue\n[B]\nthird=3\n");
    uint32_t n;
    EXPECT_EQ(List("A", 256, &n), "first|second||");
    EXPECT_EQ(n, 13u); // not counting the last terminator
}

TEST_F(Ini, SectionListEndsInADoubleTerminator) {
    // Names are trimmed and compared without regard to case, so [one] repeats [One] and is listed
    // once.
    dir.Write("vesk.ini", "[One]\nk=1\n[ Two ]\n[one]\n");
    uint32_t n;
    EXPECT_EQ(List(nullptr, 256, &n), "One|Two||");
    EXPECT_EQ(n, 8u);
}

TEST_F(Ini, ListCutToTheBufferStillEndsInTwoTerminators) {
    dir.Write("vesk.ini", "[A]\nalpha=1\nbeta=2\n");
    char buf[8];
    uint32_t n = GetPrivateProfileString("A", nullptr, "", buf, sizeof buf, "vesk.ini");
    // The full list needs 12 bytes. In a buffer of 8 the count is 8 - 2 = 6, and the last two
    // bytes are terminators, so nothing of beta remains.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(buf[6], 0);
    EXPECT_EQ(buf[7], 0);
    EXPECT_EQ(std::string(buf), "alpha");
}

TEST_F(Ini, EmptySectionListIsTwoTerminatorsOfNothing) {
    // Filled with x so that the terminator can be seen to have been written.
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileString("A", nullptr, "", buf, sizeof buf, "vesk.ini"), 0u);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(Ini, WriteMakesANewFileWithCrLf) {
    ASSERT_TRUE(WritePrivateProfileString("Vesk", "Mods", "a;b", "vesk.ini"));
    EXPECT_EQ(dir.Read("vesk.ini"), "[Vesk]\r\nMods=a;b\r\n");
    EXPECT_EQ(Get("VESK", "mods"), "a;b");
}

TEST_F(Ini, WriteReplacesAValueKeepingTheKeysSpelling) {
    dir.Write("vesk.ini", "[A]\nKey = old\nother=1\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "KEY", "new", "vesk.ini"));
    // The blanks around the equals sign go when the line is rewritten; the other line is
    // untouched.
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]\nKey=new\nother=1\n");
}

TEST_F(Ini, WriteAddsAKeyAtTheEndOfItsSection) {
    dir.Write("vesk.ini", "[A]\nk=1\n\n[B]\nm=2\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "n", "3", "vesk.ini"));
    // The new key goes before the blank line, which still separates the sections.
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]\nk=1\nn=3\n\n[B]\nm=2\n");
}

TEST_F(Ini, WriteAddsASectionAfterABlankLine) {
    dir.Write("vesk.ini", "[A]\nk=1\n");
    ASSERT_TRUE(WritePrivateProfileString("B", "m", "2", "vesk.ini"));
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]\nk=1\n\n[B]\nm=2\n");
}

TEST_F(Ini, NullValueDeletesTheKey) {
    dir.Write("vesk.ini", "[A]\nk=1\nm=2\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "k", nullptr, "vesk.ini"));
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]\nm=2\n");
    // Deleting a key that is not there also counts as success.
    EXPECT_TRUE(WritePrivateProfileString("A", "absent", nullptr, "vesk.ini"));
}

TEST_F(Ini, NullKeyDeletesTheSection) {
    dir.Write("vesk.ini", "[A]\nk=1\n\n[B]\nm=2\n");
    ASSERT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, "vesk.ini"));
    // The blank line after the section goes with it.
    EXPECT_EQ(dir.Read("vesk.ini"), "[B]\nm=2\n");
}

TEST_F(Ini, WriteGoesThroughATemporaryFileAndRename) {
    dir.Write("vesk.ini", "[A]\nk=1\n");
    // A hard link keeps the old file's contents: a rename replaces the name, it does not write in place.
    ASSERT_EQ(::link((dir / "vesk.ini").c_str(), (dir / "old.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", "vesk.ini"));
    EXPECT_EQ(dir.Read("old.ini"), "[A]\nk=1\n");
    EXPECT_EQ(dir.Read("vesk.ini"), "[A]\nk=2\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u); // no temporary left behind
}

TEST_F(Ini, FileNamesResolveLikeOtherGameNames) {
    dir.Write("Config/VESK.INI", "[A]\nk=found\n");
    char buf[32];
    // The drive path and its different case lead to Config/VESK.INI under the game folder.
    GetPrivateProfileString("A", "k", "", buf, sizeof buf, "c:\\config\\vesk.ini");
    EXPECT_STREQ(buf, "found");
}

} // namespace
} // namespace plat
