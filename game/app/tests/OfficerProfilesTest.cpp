// Officer profiles: the records of "mpofc.dat", the list in the preferences and the active profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "game/app/OfficerProfileFile.h"
#include "game/data/Random.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

namespace {

// The marker is followed by eleven lines, from the first name to the camouflage, and a blank line
// closes the record. The round-trip test compares a saved file with this text byte for byte, so
// any change here must keep to the form the writer uses.
const char kRecordA[] = "v2\nAnn\nace\nAllen\n12:3\nrifle\n4:2\npistol\n3:0\n1:2:3\nblack\nurban\n\n";

class OfficerProfilesTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string strings = "Strings\n{\nplaceholder held\n";
        // Each kind of default name gets its own prefix, so a test can tell that a name was drawn
        // from the right group without knowing which number came up.
        for (int n = 1; n <= 22; ++n)
            strings += "DfltNickName_" + std::to_string(n) + " nick" + std::to_string(n) + "\n";
        for (int n = 1; n <= 10; ++n)
            strings += "DfltLastName_" + std::to_string(n) + " last" + std::to_string(n) + "\n";
        for (int n = 1; n <= 3; ++n)
            strings += "DfltFirstName_" + std::to_string(n) + " first" + std::to_string(n) + "\n";
        files->Put("strings.dat", strings + "}\n");
        // The profile file is opened by its bare name, so the tests move the whole process into
        // the temporary folder. The old folder has to be noted before the move, or TearDown could
        // not go back.
        oldFolder = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
        GameSrand(7);
    }
    void TearDown() override {
        // The folder member is destroyed only after TearDown, so the process has left the
        // directory by then. Windows does not let a current directory be removed.
        plat::SetCurrentDirectory(oldFolder);
        AppTest::TearDown();
    }

    Preferences& prefs() { return state.prefs; }
    // There is no check for a missing entry, so tests assert the count before they use an index.
    OfficerProfile& At(int32_t i) { return *prefs().officerProfiles.At(i); }
    void Load(const std::string& text) {
        folder.Write("mpofc.dat", text);
        prefs().LoadOfficerProfiles();
    }

    plat::test::TempDir folder;
    std::string oldFolder;
};

bool StartsWith(const char* text, const char* prefix) {
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is never scanned.
    return std::string(text).rfind(prefix, 0) == 0;
}

TEST_F(OfficerProfilesTest, AVersion2RecordReadsEveryFieldAndWritesBackTheSame) {
    Load(kRecordA);
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    const OfficerProfile& p = At(0);
    EXPECT_STREQ(p.firstName.Text(), "Ann");
    EXPECT_STREQ(p.nickName.Text(), "ace");
    EXPECT_STREQ(p.lastName.Text(), "Allen");
    EXPECT_EQ(p.years, 12);
    EXPECT_EQ(p.race, 3);
    EXPECT_STREQ(p.gun1.Text(), "rifle");
    EXPECT_EQ(p.ammo11, 4);
    EXPECT_EQ(p.ammo12, 2);
    EXPECT_STREQ(p.gun2.Text(), "pistol");
    EXPECT_EQ(p.ammo21, 3);
    EXPECT_EQ(p.ammo22, 0);
    // The three-number line holds flashbangs, gas and charges in that order, so "1:2:3" must not
    // come back with the last two exchanged.
    EXPECT_EQ(p.flashbangs, 1);
    EXPECT_EQ(p.csGas, 2);
    EXPECT_EQ(p.c2, 3);
    EXPECT_STREQ(p.skin.Text(), "black");
    EXPECT_STREQ(p.camo.Text(), "urban");
    prefs().SaveOfficerProfiles();
    EXPECT_EQ(folder.Read("mpofc.dat"), kRecordA);
}

TEST_F(OfficerProfilesTest, AVersion1FileReadsWithoutGunsAndSavesAsVersion2) {
    // A version 1 record has no marker and ends after four lines: three names and the years with
    // the race. The fields it lacks are filled in, guns with "0" and counts with 10.
    Load("Bo\nbee\nBaker\n9:1\n\nCy\ncee\nCole\n10:2\n");
    ASSERT_EQ(prefs().officerProfiles.Count(), 2);
    EXPECT_STREQ(At(0).gun1.Text(), "0");
    EXPECT_STREQ(At(0).gun2.Text(), "0");
    // Skin and camouflage stay empty in memory after a version 1 read, unlike the guns. The save
    // turns them into "0", as the expected text below shows.
    EXPECT_TRUE(At(0).skin.IsEmpty());
    EXPECT_TRUE(At(0).camo.IsEmpty());
    EXPECT_EQ(At(1).years, 10);
    EXPECT_EQ(At(1).ammo22, 10);
    prefs().SaveOfficerProfiles();
    EXPECT_EQ(folder.Read("mpofc.dat"), "v2\nBo\nbee\nBaker\n9:1\n0\n10:10\n0\n10:10\n10:10:10\n0\n0\n\n"
                                        "v2\nCy\ncee\nCole\n10:2\n0\n10:10\n0\n10:10\n10:10:10\n0\n0\n\n");
}

TEST_F(OfficerProfilesTest, EmptyNamesAreWrittenAsZeroAndReadBackAsZero) {
    OfficerProfile p;
    p.firstName.Assign("Di");
    p.nickName.Assign("dee");
    p.lastName.Assign("Dunn");
    const std::string record = p.Format();
    // Format ends with the camouflage line. The blank line between records is added by the save,
    // not here.
    EXPECT_EQ(record, "v2\nDi\ndee\nDunn\n20:0\n0\n10:10\n0\n10:10\n10:10:10\n0\n0\n");
    OfficerProfile back;
    back.Parse(record);
    // An empty gun does not survive the trip: it is written as "0" and comes back as the text "0",
    // so code that looks for an unset gun must expect both forms.
    EXPECT_STREQ(back.gun1.Text(), "0");
    EXPECT_STREQ(back.camo.Text(), "0");
}

TEST_F(OfficerProfilesTest, NumberLinesWithoutEnoughNumbersTakeTheDefaults) {
    OfficerProfile p;
    // A short number line is dropped as a whole, not filled up: "7" gives years 20 and race 0, and
    // "1:2" gives 10 for all three counts although two of its numbers are readable.
    p.Parse("v2\nEd\neddy\nEast\n7\nrifle\n3\npistol\nx:1\n1:2\nskin\ncamo\n");
    EXPECT_EQ(p.years, 20);
    EXPECT_EQ(p.race, 0);
    EXPECT_EQ(p.ammo11, 10);
    EXPECT_EQ(p.ammo12, 10);
    EXPECT_EQ(p.ammo21, 10);
    EXPECT_EQ(p.flashbangs, 10);
    EXPECT_EQ(p.c2, 10);
    // Huge numbers are held at the ends of the range, not wrapped.
    p.Parse("v2\nEd\neddy\nEast\n99999999999:-99999999999\n");
    EXPECT_EQ(p.years, INT32_MAX);
    EXPECT_EQ(p.race, INT32_MIN);
}

TEST_F(OfficerProfilesTest, ABlankNickIsDefaultedOnReadAndBlankNamesOnWrite) {
    // The first name is two spaces, the nick a space and a tab, and the last name nothing at all.
    // Reading replaces only the nick, because the selection by LAN name depends on it.
    Load("v2\n  \n \t\n\n5:1\nrifle\n1:1\npistol\n1:1\n1:1:1\ns\nc\n");
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    EXPECT_TRUE(StartsWith(At(0).nickName.Text(), "nick")) << At(0).nickName.Text();
    EXPECT_STREQ(At(0).firstName.Text(), "  ");
    EXPECT_TRUE(At(0).lastName.IsEmpty());
    prefs().SaveOfficerProfiles();
    // The save puts the drawn names into the profile itself and not just into the file, so memory
    // and disk agree afterwards.
    EXPECT_TRUE(StartsWith(At(0).firstName.Text(), "first")) << At(0).firstName.Text();
    EXPECT_TRUE(StartsWith(At(0).lastName.Text(), "last")) << At(0).lastName.Text();
}

TEST_F(OfficerProfilesTest, TheLaterOfTwoMatchingNicksIsSelected) {
    // The name must be set before the read, since the read makes the selection. Capitals do not
    // matter: "ACE" matches records 0 and 2, and index 2 wins.
    prefs().lanUserName.Assign("ACE");
    Load(std::string(kRecordA) + "v2\nX\nother\nY\n1:1\n0\n1:1\n0\n1:1\n1:1:1\n0\n0\n\n" + kRecordA);
    ASSERT_EQ(prefs().officerProfiles.Count(), 3);
    EXPECT_EQ(prefs().selectedProfile, 2);
}

TEST_F(OfficerProfilesTest, ARecordCutByTheEndIsDroppedAndBlankLinesBetweenRecordsSkipped) {
    // Lines that are empty, hold only a space or hold only a carriage return are all skipped
    // before a record. The last record has two of its eleven lines, so it adds nothing to the
    // list.
    Load(std::string("\n \n") + kRecordA + "\n\r\n" + "v2\nCut\nshort\n");
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    EXPECT_STREQ(At(0).nickName.Text(), "ace");
}

TEST_F(OfficerProfilesTest, WindowsLineEndsReadLikeAnyOther) {
    std::string text = kRecordA;
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Load(crlf);
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    // The last text field would show a carriage return left on the line, as "urban" would no
    // longer compare equal.
    EXPECT_STREQ(At(0).camo.Text(), "urban");
}

TEST_F(OfficerProfilesTest, WithoutAFileOneDefaultProfileIsMadeAndWritten) {
    prefs().LoadOfficerProfiles();
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    const OfficerProfile& p = At(0);
    EXPECT_TRUE(StartsWith(p.firstName.Text(), "first"));
    EXPECT_TRUE(StartsWith(p.lastName.Text(), "last"));
    EXPECT_TRUE(StartsWith(p.nickName.Text(), "nick"));
    // A generated officer gets a drawn race and years from 8 to 15, not the 20 and 0 that a plain
    // OfficerProfile starts with.
    EXPECT_GE(p.race, -1);
    EXPECT_LE(p.race, 5);
    EXPECT_GE(p.years, 8);
    EXPECT_LE(p.years, 15);
    EXPECT_STREQ(prefs().lanUserName.Text(), p.nickName.Text());
    EXPECT_EQ(prefs().selectedProfile, 0);
    EXPECT_EQ(folder.Read("mpofc.dat"), p.Format() + "\n");
}

// Every fresh start seeds the game's generator alike before its first default officer is drawn;
// the default names still differ from start to start.
TEST_F(OfficerProfilesTest, FreshStartsDrawDifferentDefaultNames) {
    std::set<std::string> names;
    for (int start = 0; start < 8; ++start) {
        GameSrand(1);
        prefs().SetDefaultProfileNames();
        names.insert(prefs().editProfile.nickName.Text());
    }
    // Two starts may well draw the same nick, so eight starts need only give more than one name
    // between them.
    EXPECT_GT(names.size(), 1u);
}

TEST_F(OfficerProfilesTest, ReadingAgainReplacesTheList) {
    Load(kRecordA);
    prefs().LoadOfficerProfiles();
    EXPECT_EQ(prefs().officerProfiles.Count(), 1);
}

TEST_F(OfficerProfilesTest, AFileThatCannotBeMadeLeavesTheList) {
    Load("v2\n\nace\n\n1:1\n0\n1:1\n0\n1:1\n1:1:1\n0\n0\n");
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    std::filesystem::remove(folder / "mpofc.dat");
    // A directory under the file's name makes opening it for writing fail, whatever rights the
    // test runs with.
    std::filesystem::create_directory(folder / "mpofc.dat");
    prefs().SaveOfficerProfiles();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "mpofc.dat"));
    EXPECT_TRUE(At(0).firstName.IsEmpty()) << "names are settled only when written";
}

TEST_F(OfficerProfilesTest, RemovingTheLastProfileMakesAFreshDefault) {
    Load(kRecordA);
    // The pointer is taken before the removal because At(0) afterwards is the new default profile,
    // and deleting that would leave the list with a dead entry.
    OfficerProfile* only = &At(0);
    prefs().RemoveOfficerProfile(only);
    delete only; // the caller's to destroy
    ASSERT_EQ(prefs().officerProfiles.Count(), 1);
    EXPECT_TRUE(StartsWith(At(0).nickName.Text(), "nick"));
    EXPECT_STREQ(prefs().lanUserName.Text(), At(0).nickName.Text());
    EXPECT_EQ(prefs().selectedProfile, 0);
}

TEST_F(OfficerProfilesTest, SelectingByIndexSetsTheLanNameAndIgnoresBadIndexes) {
    Load(std::string(kRecordA) + "v2\nX\nother\nY\n1:1\n0\n1:1\n0\n1:1\n1:1:1\n0\n0\n\n");
    prefs().SelectOfficerProfileByIndex(1);
    EXPECT_EQ(prefs().selectedProfile, 1);
    EXPECT_STREQ(prefs().lanUserName.Text(), "other");
    // With two profiles, 2 is the first index past the end. Neither it nor -1 moves the selection
    // away from 1.
    prefs().SelectOfficerProfileByIndex(2);
    prefs().SelectOfficerProfileByIndex(-1);
    EXPECT_EQ(prefs().selectedProfile, 1);
}

TEST_F(OfficerProfilesTest, TheActiveProfileIsTheOnlineOneOutsideLanAndSinglePlayer) {
    Load(std::string(kRecordA) + "v2\nX\nother\nY\n1:1\n0\n1:1\n0\n1:1\n1:1:1\n0\n0\n\n");
    prefs().SelectOfficerProfileByIndex(1);
    EXPECT_EQ(prefs().GetActiveOfficerProfile(), &prefs().onlineProfile);
    state.setup.lan = 1;
    EXPECT_EQ(prefs().GetActiveOfficerProfile(), &At(1));
    state.setup.lan = 0;
    state.setup.singlePlayerMode = 1;
    EXPECT_EQ(prefs().GetActiveOfficerProfile(), &At(1));
    // A selection outside the list gives null and not the first entry, so callers in LAN or
    // single-player games must be ready for it.
    prefs().selectedProfile = 5;
    EXPECT_EQ(prefs().GetActiveOfficerProfile(), nullptr);
}

TEST(OfficerRecordsTest, RecordsAfterAVersion2MarkerAreReadAtFullLength) {
    // Once the file has shown "v2", a record without the marker is still 11 lines long.
    const auto records = SplitOfficerRecords("v2\na\nb\nc\n1:1\ng\n1:1\nh\n1:1\n1:1:1\ns\nc\n\n"
                                             "plain\nb\nc\n1:1\ng\n1:1\nh\n1:1\n1:1:1\ns\nc\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], "plain\nb\nc\n1:1\ng\n1:1\nh\n1:1\n1:1:1\ns\nc\n");
    // A line longer than the reader's buffer goes on as the next line.
    const auto split = SplitOfficerRecords(std::string(kOfficerLineChars + 2, 'x') + "\nb\nc\n");
    ASSERT_EQ(split.size(), 1u);
    // The two characters left over count as a line of their own. That makes four lines, just
    // enough for one version 1 record.
    EXPECT_EQ(split[0], std::string(kOfficerLineChars, 'x') + "\nxx\nb\nc\n");
}

} // namespace
