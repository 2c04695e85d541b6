// The career save file against files laid out byte by byte here: the header,
// the totals, the loadouts, mission records and officers; post-mission saves,
// old versions, refused names, cut files and a failing disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "CareerTestSupport.h"
#include "game/app/CareerSaveBytes.h"
#include "game/data/MODataTable.h"
#include "platform/files.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempDir.h"

using namespace careertest;

namespace {

// An independent little-endian builder for the expected bytes.
struct Bytes {
    // Keeps just the low byte of v, so U16 and U32 can pass shifted values without masking.
    // U32(424) is 0x1A8 and appends A8 01 00 00. Each call returns the builder, so a layout can be
    // written as one chain in file order.
    Bytes& U8(uint32_t v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // A name field is at most 99 characters and then zeros up to 100 bytes, so the last byte stays
    // zero. The padding has to be zero too, because the loader refuses an officer with stray bytes
    // behind a name.
    Bytes& Text(const std::string& text) {
        std::string field = text.substr(0, 99);
        field.resize(100, '\0');
        s += field;
        return *this;
    }
    Bytes& Zeros(size_t n) {
        s.append(n, '\0');
        return *this;
    }
    std::string s;
};

// The offset is not checked against the size, so the tests assert a file's exact size before they
// read words from it.
uint32_t At32(const std::string& file, size_t offset) {
    return careersave::Get32(reinterpret_cast<const uint8_t*>(file.data()) + offset);
}

// Writes 218 bytes and pads them to the size stored at offset 100. The name is at 0, the version
// at 104, the next mission at 109, the element at 209, the leader at 210, four roles at 211 to
// 214, the entry port at 215 and the record count at 216. The count must agree with the records
// handed to Body, since the two are built apart.
std::string Header(const char* name, uint32_t version, const char* next, uint8_t records) {
    Bytes b;
    b.Text(name).U32(version == 262 ? 424 : 220).U32(version).U8(1).Text(next);
    // These values differ from those of a new career (element 1, leader 12, roles 19 to 22, entry
    // port 0), so a load that skipped a squad field would show in the checks.
    b.U8(2).U8(9).U8(27).U8(28).U8(29).U8(30).U8(1).U8(records).U8(0);
    if (version == 262)
        b.Zeros(424 - 218);
    else
        b.Zeros(2); // a 220-byte header ends inside the campaign part
    return b.s;
}

// The rest of a file after its header: totals, loadouts, the records' bytes and 66 officers.
std::string Body(const std::string& records) {
    Bytes b;
    for (int32_t i = 0; i < 11; ++i)
        b.U32(static_cast<uint32_t>(i + 1));
    for (int32_t l = 0; l < 5; ++l) {
        // The first word is the primary weapon, the other thirteen are l * 20 + i and differ from
        // each other across all loadouts. In the last loadout (l = 4), i = 12 gives 92, the count
        // expected for officer role 72.
        b.U32(l % 4);
        for (int32_t i = 1; i < 14; ++i)
            b.U32(static_cast<uint32_t>(l * 20 + i));
    }
    b.s += records;
    // Three names and thirteen bytes make 313 bytes per officer. The remainders keep race within 0
    // to 5, years within 0 to 40 and personality within 0 to 4, since a value one higher makes the
    // load fail. Officer 40 gets the top year, 40, and officer 66 gets personality 66 % 5 = 1.
    for (int32_t n = 1; n <= 66; ++n) {
        b.Text("First" + std::to_string(n)).Text("Last").Text("Nick");
        b.U8(n % 6).U8(1).U8(2).U8(3).U8(n % 41).U8(4).U8(90).U8(80).U8(1).U8(0).U8(2).U8(0).U8(n % 5);
    }
    return b.s;
}

// A record of mission "a": one event, one character, one objective.
std::string RecordBytes() {
    Bytes b;
    // The event and character counts at 100 and 104 must match what follows. The fixed part ends
    // at 152, the totals at 196, then come 4 bytes per event and 124 per character, the objective
    // count and the packed objectives.
    b.Text("a").U32(1).U32(1).U32(0x42700000u /* 60.0f */).U8(1).Zeros(3);
    for (int32_t i = 0; i < 9; ++i)
        b.U32(static_cast<uint32_t>(i));
    // Starts at 10 so that the record's totals can't be mistaken for the career's totals in Body:
    // index 10 holds 20 here and 11 there.
    for (int32_t i = 0; i < 11; ++i)
        b.U32(static_cast<uint32_t>(10 + i));
    b.U32(GameEventWord(kEventKilledThreat, 0, 20));
    b.Text("boss").U32(77).U8(3).U8(0).U8(1).U8(0).U8(1).U8(0).U8(0).U8(0);
    b.U16(5).U16(0).U16(0).U16(1).U16(0).U16(0);
    b.U32(1);
    MissionObjective objective;
    objective.characterName.Assign("boss");
    objective.type = kObjectiveNeutralize;
    objective.requiredCount = 1;
    objective.killedAsThreat = 1;
    uint8_t packed[kPackedObjectiveSize];
    // The bytes come from the game's own packing, so a change to that packing changes this
    // expected record with it. The tests can show that an objective survives a load and a save,
    // but not where its fields lie.
    PackedObjective(objective).Write(packed);
    b.s.append(reinterpret_cast<const char*>(packed), sizeof packed);
    return b.s;
}

class CareerSaveTest : public CareerTest {
protected:
    // Saves go to "careers" under the current directory, so the test moves into its own temporary
    // folder. Three missions are enough to tell the current one from the next and to name a third
    // that is neither.
    void SetUp() override {
        CareerTest::SetUp();
        std::string maps = "Maps\n{\n";
        for (const char* name : {"a", "b", "c"})
            maps += std::string(name) + " 1 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 d p\n";
        files->Put("Maps.dat", maps + "}\n");
        files->Put("strings.dat", "Strings\n{\nplaceholder held\nAutoSaveFilename autosave\n}\n");
        oldFolder = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
    }
    // The write limit and the current directory belong to the whole process and would carry over
    // into later tests. The directory is put back here, before the fixture's destructor removes
    // the temporary folder.
    void TearDown() override {
        SetCareerSaveWriteLimit(-1);
        plat::SetCurrentDirectory(oldFolder);
        CareerTest::TearDown();
    }
    std::string File(const std::string& name) { return folder.Read("careers/" + name + ".sav"); }
    void PutFile(const std::string& name, const std::string& bytes) { folder.Write("careers/" + name + ".sav", bytes); }
    // Lists whatever is on the disk, including scratch files that Career::ListSaves leaves out.
    // The iterator throws if the folder does not exist, so call it after a save has succeeded.
    std::vector<std::string> CareersFolder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "careers"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    plat::test::TempDir folder;
    std::string oldFolder;
};

} // namespace

TEST_F(CareerSaveTest, AFreshCareersLayout) {
    EXPECT_EQ(career.Save("mine"), 0); // not in a career
    career.StartNewCareer();
    career.SetOfficerFirstName(1, "Zed");
    ASSERT_EQ(career.Save("mine"), 1);
    const std::string file = File("mine");
    // The header, 11 total words, five loadouts of 14 words and 66 officers come to 21406 bytes.
    // With no records the officers start at 424 + 44 + 280 = 748, which is where "Zed" is looked
    // for below.
    ASSERT_EQ(file.size(), 424u + 44 + 5 * 56 + 66 * 313);
    EXPECT_EQ(file.substr(0, 5), std::string("mine\0", 5));
    EXPECT_EQ(At32(file, 100), 424u);
    EXPECT_EQ(At32(file, 104), 262u);
    EXPECT_EQ(file[108], 1);
    EXPECT_EQ(file.substr(109, 2), std::string("a\0", 2));
    // Element 1, leader 12, roles 19 to 22, entry port 0 and no records. The length is given
    // because the literal ends in zeros that the plain constructor would drop.
    const std::string squad(file.data() + 209, 8);
    EXPECT_EQ(squad, std::string("\x01\x0c\x13\x14\x15\x16\x00\x00", 8));
    EXPECT_EQ(file.substr(218, 424 - 218), std::string(424 - 218, '\0'));
    EXPECT_EQ(file.substr(748, 4), std::string("Zed\0", 4));
    EXPECT_EQ(CareersFolder(), std::vector<std::string>{"mine.sav"}); // no scratch file left

    // A null name selects the AutoSaveFilename entry that SetUp put into strings.dat.
    ASSERT_EQ(career.Save(nullptr), 1);
    EXPECT_FALSE(File("autosave").empty());
}

TEST_F(CareerSaveTest, NamesThatAreNotPlainFileNamesAreRefused) {
    career.StartNewCareer();
    for (const char* name : {"a\\b", "a/b", "c:x", "..", ""}) {
        EXPECT_EQ(career.Save(name), 0) << name;
        EXPECT_EQ(career.Load(name), 0) << name;
        EXPECT_STREQ(Career::ReadSaveSummary(name), "") << name;
    }
    // A refused name must be turned down before anything touches the disk, so not even the careers
    // folder may appear.
    EXPECT_FALSE(std::filesystem::exists(folder / "careers"));
}

TEST_F(CareerSaveTest, ALongNameIsCutInTheHeaderOnly) {
    career.StartNewCareer();
    // One character more than the header field can hold. The file itself is still found under all
    // 100 characters, while 99 characters fit the field exactly with the final zero.
    const std::string name(100, 'n');
    ASSERT_EQ(career.Save(name.c_str()), 1);
    const std::string file = File(name);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.substr(0, 100), std::string(99, 'n') + '\0');
    const std::string exact(99, 'x');
    ASSERT_EQ(career.Save(exact.c_str()), 1);
    EXPECT_EQ(File(exact).substr(0, 100), exact + '\0');
}

TEST_F(CareerSaveTest, APostMissionSaveHoldsOneRecordMoreAndNamesTheNextMission) {
    career.StartNewCareer();
    world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
    world.Add("boss", 20, kCharTypeSuspect, 100, 77);
    career.BeginMission();
    Event(kEventKilledThreat, 0, 20);
    career.ScoreMission();
    ASSERT_EQ(career.CurrentRecord()->result, 1u);
    ASSERT_EQ(career.Save("post"), 1);
    const std::string file = File("post");
    EXPECT_EQ(file[216], 1); // one record
    EXPECT_EQ(file.substr(109, 2), std::string("b\0", 2));
    EXPECT_EQ(file[108], 1);
    EXPECT_EQ(file[215], 0);
    // One event and two characters: 152 + 44 + 4 + 248, then an objective count with no objectives
    // behind it. "boss" was added second, so its entry starts at 200 + 124 within the record.
    const size_t recordSize = 152 + 44 + 4 + 2 * 124 + 4;
    ASSERT_EQ(file.size(), 424u + 44 + 5 * 56 + recordSize + 66 * 313);
    const std::string record = file.substr(424 + 44 + 280, recordSize);
    EXPECT_EQ(record.substr(0, 2), std::string("a\0", 2));
    EXPECT_EQ(At32(record, 100), 1u); // events
    EXPECT_EQ(At32(record, 104), 2u); // characters
    EXPECT_EQ(record[112], 1);        // success
    EXPECT_EQ(At32(record, 196), GameEventWord(kEventKilledThreat, 0, 20));
    EXPECT_EQ(record.substr(200 + 124, 5), std::string("boss\0", 5));
    EXPECT_EQ(At32(record, 200 + 124 + 100), 77u);
    EXPECT_EQ(record[200 + 124 + 104], 3);
    EXPECT_EQ(record[200 + 124 + 108], 1); // killed as threat

    // The career itself still plays "a" and has no history yet.
    EXPECT_STREQ(career.GetMissionName(), "a");
    // Save adds the scored mission to the file alone. Moving on to "b" here as well would change
    // the running career as a side effect of saving.
    EXPECT_TRUE(career.History().empty());
}

TEST_F(CareerSaveTest, AHandMadeFileLoadsFieldByField) {
    PutFile("made", Header("made", 262, "b", 1) + Body(RecordBytes()));
    // Set beforehand so that the check below proves the load clears it.
    state.setup.multiplayer = 1;
    ASSERT_EQ(career.Load("made"), 1);
    EXPECT_TRUE(career.InCareer());
    EXPECT_STREQ(career.GetMissionName(), "b");
    EXPECT_EQ(career.GetMissionIndex(), 1);
    EXPECT_EQ(career.Element(), 2u);
    EXPECT_EQ(career.Leader(), 9u);
    EXPECT_EQ(career.Role(72), 30u);
    EXPECT_EQ(career.GetEntryPort(0), 1);
    EXPECT_EQ(career.GetLeadershipTotals().value[10], 11);
    EXPECT_EQ(career.GetPrimaryWeapon(69), 1);
    EXPECT_EQ(career.GetLoadoutCount(72, 18), 92);
    EXPECT_STREQ(career.Officer(66)->firstName.Text(), "First66");
    EXPECT_EQ(career.Officer(40)->years, 40);
    EXPECT_EQ(career.Officer(66)->personality, 1);
    EXPECT_EQ(state.setup.careerGame, 1);
    EXPECT_EQ(state.setup.multiplayer, 0);

    ASSERT_EQ(career.History().size(), 1u);
    const MissionRecord& record = *career.History()[0];
    EXPECT_STREQ(record.name.Text(), "a");
    EXPECT_FLOAT_EQ(record.elapsed, 60.0f);
    EXPECT_EQ(record.suspectsEvacuated, 6);
    EXPECT_EQ(record.totalsA.value[10], 20);
    ASSERT_EQ(record.characters.size(), 1u);
    EXPECT_EQ(record.characters[0]->index, 0u); // not stored
    EXPECT_EQ(record.characters[0]->firedAt, 5);
    ASSERT_NE(record.objectives, nullptr);
    EXPECT_EQ(record.objectives->Count(), 1);
    EXPECT_EQ(career.GetMissionStat(21, 68, "a"), 1);
    EXPECT_TRUE(career.WasCharacterKilled("boss"));
    EXPECT_STREQ(Career::ReadSaveSummary("made"), "b");
}

TEST_F(CareerSaveTest, SaveLoadSaveGivesTheSameBytes) {
    // The header says "same" although the file is called "made". Save writes its own argument into
    // the header, so the two files can match from the first byte.
    PutFile("made", Header("same", 262, "b", 1) + Body(RecordBytes()));
    ASSERT_EQ(career.Load("made"), 1);
    ASSERT_EQ(career.Save("same"), 1);
    EXPECT_EQ(File("same"), File("made"));
    ASSERT_EQ(career.Load("same"), 1);
    ASSERT_EQ(career.Save("again"), 1);
    // The first 100 bytes hold the save's name, which differs here on purpose.
    EXPECT_EQ(File("again").substr(100), File("same").substr(100));
}

TEST_F(CareerSaveTest, VersionsAndHeaders) {
    PutFile("old", Header("old", 261, "c", 0) + Body(""));
    ASSERT_EQ(career.Load("old"), 1);
    EXPECT_STREQ(career.GetMissionName(), "c");
    EXPECT_STREQ(Career::ReadSaveSummary("old"), "c");

    std::string newer = Header("new", 262, "c", 0) + Body("");
    // Version 263 is 0x107, stored low byte first as 7 and 1.
    newer[104] = 7; // 263
    newer[105] = 1;
    PutFile("newer", newer);
    EXPECT_STREQ(Career::ReadSaveSummary("newer"), "");
    EXPECT_EQ(career.Load("newer"), 0);

    std::string wrongSize = Header("x", 262, "c", 0) + Body("");
    // Turns the stored size from 424 into 220, the size that belongs to version 261. The version
    // stays 262, so the pair no longer agrees and the load must fail.
    wrongSize[100] = static_cast<char>(220);
    wrongSize[101] = 0;
    PutFile("size", wrongSize);
    EXPECT_EQ(career.Load("size"), 0);
    EXPECT_STREQ(Career::ReadSaveSummary("missing"), "");
}

TEST_F(CareerSaveTest, ACutOfficerBlockFailsTheLoadAndLeavesANewCareer) {
    const std::string whole = Header("cut", 262, "b", 1) + Body(RecordBytes());
    // Removes the last 10 of the final officer's 313 bytes. The header, squad and mission record
    // are sound, so the checks below show that nothing of them stays behind: leader 9 and mission
    // "b" give way to a new career's 12 and "a".
    PutFile("cut", whole.substr(0, whole.size() - 10));
    EXPECT_EQ(career.Load("cut"), 0);
    EXPECT_TRUE(career.InCareer());
    EXPECT_TRUE(career.History().empty());
    EXPECT_EQ(career.Leader(), 12u);
    EXPECT_STREQ(career.GetMissionName(), "a");

    std::string squad = whole;
    squad[209] = 9; // no such element
    PutFile("squad", squad);
    EXPECT_EQ(career.Load("squad"), 0);
}

// A sound header over a body that no game wrote: random bytes, or one officer
// field out of what the game writes.
TEST_F(CareerSaveTest, AFileWhoseOfficersTheGameCouldNotHaveWrittenIsRefused) {
    const std::string header = Header("noise", 262, "b", 0);
    const std::string body = Body("");
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(body.size(), '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const size_t officer = body.size() - 66 * 313 + 5 * 313; // officer 6
    struct Case {
        const char* what;
        size_t offset;
        char value;
    } cases[] = {
        {"first name unterminated", 99, 'x'},
        {"bytes after a name", 150, 'x'},
        {"race", 300, 6},
        {"years", 304, 41},
        {"leadership", 306, 101},
        {"health", 307, 101},
        {"personality", 312, 5},
    };
    PutFile("noise", header + noise);
    EXPECT_EQ(career.Load("noise"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = header + body;
        // Each case changes one byte of officer 6 in a file that is otherwise accepted. Offsets
        // count from the start of the officer: names at 0, 100 and 200, single bytes from 300.
        // Offset 150 lies in the padding behind "Last".
        file[header.size() + officer + c.offset] = c.value;
        PutFile("bad", file);
        EXPECT_EQ(career.Load("bad"), 0);
        EXPECT_TRUE(career.History().empty());
    }
    // The unchanged file must load, or the refusals above could have come from something other
    // than the changed byte.
    PutFile("good", header + body);
    EXPECT_EQ(career.Load("good"), 1);
}

TEST_F(CareerSaveTest, ACutMissionRecordKeepsWhatWasRead) {
    const std::string record = RecordBytes();
    // The cuts fall after the name, halfway through the event word, 60 bytes into the character
    // and one byte before the end of the objective. An event or character counts as read when all
    // its bytes were there, so the last cut keeps both.
    struct Case {
        size_t keep;
        size_t events;
        bool characters;
    } const cases[] = {
        {100, 0, false}, {152 + 44 + 2, 0, false}, {152 + 44 + 4 + 60, 1, false}, {record.size() - 1, 1, true}};
    for (const Case& c : cases) {
        careersave::ByteReader in(reinterpret_cast<const uint8_t*>(record.data()), c.keep);
        MissionRecord read;
        EXPECT_FALSE(ReadMissionRecord(in, read)) << c.keep;
        EXPECT_EQ(read.events.size(), c.events) << c.keep;
        EXPECT_EQ(!read.characters.empty(), c.characters) << c.keep;
    }
    // A count beyond what is left allocates nothing.
    std::string huge = record;
    // Sets the event count to 0xFFFFFFFF. The reader has to compare it with the bytes left before
    // it makes room, and the name read earlier stays.
    huge[100] = huge[101] = huge[102] = huge[103] = '\xff';
    careersave::ByteReader in(reinterpret_cast<const uint8_t*>(huge.data()), huge.size());
    MissionRecord read;
    EXPECT_FALSE(ReadMissionRecord(in, read));
    EXPECT_STREQ(read.name.Text(), "a");
    EXPECT_TRUE(read.events.empty());
}

TEST_F(CareerSaveTest, AFailedWriteKeepsTheOldFileAndLeavesNoScratchFile) {
    career.StartNewCareer();
    ASSERT_EQ(career.Save("keep"), 1);
    const std::string before = File("keep");
    career.SetOfficerFirstName(1, "Changed");
    SetCareerSaveWriteLimit(100);
    EXPECT_EQ(career.Save("keep"), 0);
    EXPECT_EQ(File("keep"), before);
    EXPECT_EQ(CareersFolder(), std::vector<std::string>{"keep.sav"});
}

// The disk refuses the save's bytes from each point on (a file-size limit in a
// child process): the buffered tail that only the close writes, a cut in the
// first block, nothing at all. The old save stays whole, the save says it failed.
TEST_F(CareerSaveTest, ASaveTheDiskCutsShortAnywhereKeepsTheOldSaveWhole) {
    career.StartNewCareer();
    ASSERT_EQ(career.Save("keep"), 1);
    const std::string before = File("keep");
    career.SetOfficerFirstName(1, "Changed");
    ASSERT_EQ(career.Save("keep"), 1);
    const std::string after = File("keep");
    // Puts the old save back while the career in memory keeps the changed name, so every child
    // below tries to replace "before" with "after".
    PutFile("keep", before);
    ASSERT_GT(after.size(), 8193u);

    // These sit on and beside the end of the header at 424 and the multiples of 4096. The size
    // check above keeps all of them below the full length, so each one must cut the save.
    std::vector<int64_t> limits = {0, 1, 423, 424, 4095, 4096, 4097, 8191, 8192, 8193};
    for (int64_t limit = 0; limit < static_cast<int64_t>(after.size()); limit += 1531)
        limits.push_back(limit);
    limits.push_back(static_cast<int64_t>(after.size()) - 1);
    for (const int64_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // The child has its own copy of the career and its own limit, so a failed save leaves the
        // test process as it was for the next round.
        EXPECT_EQ(plat::test::RunInChild([&] { return career.Save("keep"); }, limit), 0);
        EXPECT_TRUE(File("keep") == before);
        EXPECT_EQ(CareersFolder(), std::vector<std::string>{"keep.sav"});
    }
    // A limit of exactly the file's length is enough, which shows that the failures above came
    // from the missing bytes.
    EXPECT_EQ(plat::test::RunInChild([&] { return career.Save("keep"); }, static_cast<int64_t>(after.size())), 1);
    EXPECT_TRUE(File("keep") == after);
}

// A program killed while saving, again and again: the save is always the old or
// the new one whole, the scratch files it leaves are never listed as careers,
// and the next save clears them away.
TEST_F(CareerSaveTest, AProgramKilledWhileSavingLeavesAWholeSaveAndNoListedLeftover) {
    career.StartNewCareer();
    career.SetOfficerFirstName(1, "Second");
    ASSERT_EQ(career.Save("keep"), 1);
    const std::string second = File("keep");
    career.SetOfficerFirstName(1, "First");
    ASSERT_EQ(career.Save("keep"), 1);
    const std::string first = File("keep");

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        plat::test::KilledChild saver([&](plat::test::KilledChild& self) {
            for (int n = 0;; ++n) {
                // Alternates between the two known contents, so whichever save the kill
                // interrupts, the file must equal one of them.
                career.SetOfficerFirstName(1, n % 2 ? "First" : "Second");
                if (career.Save("keep") != 1) return;
                self.Report();
            }
        });
        ASSERT_TRUE(saver.Started());
        // Waits for one to three finished saves, so the child is known to be saving and the kill
        // comes at a different stage from round to round.
        ASSERT_TRUE(saver.WaitForReports(1 + round % 3));
        saver.Kill();
        const std::string now = File("keep");
        EXPECT_TRUE(now == first || now == second);
        const std::vector<SavedCareer> saves = Career::ListSaves();
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_STREQ(saves[0].name.Text(), "keep");
    }
    ASSERT_EQ(career.Save("keep"), 1);
    EXPECT_EQ(CareersFolder(), std::vector<std::string>{"keep.sav"});
}

TEST_F(CareerSaveTest, AScratchFileOfARunningProgramStaysAndIsNotListed) {
    career.StartNewCareer();
    ASSERT_EQ(career.Save("keep"), 1);
    // A whole save under a scratch name, as a save in progress may look.
    const std::string mine = "$$$TEMP" + std::to_string(::getpid()) + "_99";
    PutFile(mine, File("keep"));
    ASSERT_EQ(career.Save("keep"), 1);
    EXPECT_EQ(career.Save(mine.c_str()), 0);
    const std::vector<SavedCareer> saves = Career::ListSaves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_STREQ(saves[0].name.Text(), "keep");
    EXPECT_TRUE(File(mine) == File("keep"));
}

TEST_F(CareerSaveTest, MoreThan255RecordsFailTheSave) {
    std::string maps = "Maps\n{\n";
    // One mission more than the 256 that are played, so that even the last one, index 255, has a
    // mission after it.
    for (int i = 0; i < 257; ++i)
        maps += "m" + std::to_string(i) + " 1 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 d p\n";
    files->Put("Maps.dat", maps + "}\n");
    // New tables are needed to take in the changed Maps.dat. The assignment destroys the old ones,
    // so SetGameTables has to follow before anything uses them.
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
    career.StartNewCareer();
    for (int i = 0; i < 255; ++i) {
        career.SetMission(i);
        career.BeginMission();
        career.FinishMission();
    }
    ASSERT_EQ(career.History().size(), 255u);
    // The header keeps the record count in one byte, so 255 is the most it can say. A 256th record
    // would be stored as 0, and the save must fail without leaving a file.
    EXPECT_EQ(career.Save("full"), 1);
    career.SetMission(255);
    career.BeginMission();
    career.FinishMission();
    EXPECT_EQ(career.Save("over"), 0);
    EXPECT_TRUE(File("over").empty());
}
