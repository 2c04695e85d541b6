/*
 * Checks the path helpers and the name set on literal text, with no files involved.
 */
#include <gtest/gtest.h>

#include "engine/resources/NameSet.h"
#include "engine/resources/PathText.h"

namespace {

TEST(PathTextTest, SplitDropsEmptyPiecesAndTrims) {
    using List = std::vector<std::string>;
    // Tabs and line ends are trimmed like blanks, and a piece made of blanks alone is dropped as
    // empty.
    EXPECT_EQ(SplitPathList(" a ;;\tb\\#\r\n; ;c", 10), (List{"a", "b\\#", "c"}));
    EXPECT_EQ(SplitPathList("a;b;c;d", 2), (List{"a", "b"}));
    EXPECT_EQ(SplitPathList("", 10), List{});
    // White space inside a piece stays, and the closing ';' adds no piece.
    EXPECT_EQ(SplitPathList("a b;", 10), List{"a b"});
}

TEST(PathTextTest, BaseFileNameDropsFoldersAndDrive) {
    EXPECT_EQ(BaseFileName("maps/Test.SCN"), "Test.SCN");
    EXPECT_EQ(BaseFileName("a\\b/c\\wall.bmp"), "wall.bmp");
    EXPECT_EQ(BaseFileName("c:wall.bmp"), "wall.bmp");
    // Nothing follows the last separator, so the result is empty and not "folder".
    EXPECT_EQ(BaseFileName("folder/"), "");
    EXPECT_EQ(BaseFileName("plain"), "plain");
}

TEST(PathTextTest, JoinAddsABackslashOnlyWhenMissing) {
    EXPECT_EQ(JoinDirectory("data", "a.dat"), "data\\a.dat");
    EXPECT_EQ(JoinDirectory("data\\", "a.dat"), "data\\a.dat");
    // A forward slash already separates and is kept as it is.
    EXPECT_EQ(JoinDirectory("data/", "a.dat"), "data/a.dat");
}

TEST(NameSetTest, KeepsEachNameOnceWithoutRegardToCase) {
    NameSet names;
    EXPECT_TRUE(names.Add("Ammo.dat"));
    EXPECT_FALSE(names.Add("AMMO.DAT"));
    EXPECT_TRUE(names.Add("wall.bmp"));
    EXPECT_TRUE(names.Contains("ammo.dat"));
    // Whole names are compared, so a leading part does not match.
    EXPECT_FALSE(names.Contains("ammo"));
    ASSERT_EQ(names.Count(), 2);
    // The refused AMMO.DAT leaves the first spelling untouched: case is ignored when comparing but
    // kept when storing.
    EXPECT_STREQ(names.At(0), "Ammo.dat");
    EXPECT_STREQ(names.At(1), "wall.bmp");
    names.Clear();
    EXPECT_EQ(names.Count(), 0);
    EXPECT_FALSE(names.Contains("wall.bmp"));
}

} // namespace
