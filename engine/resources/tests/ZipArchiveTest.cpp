/*
 * Opens small archives built in memory and checks lookup by name, member data, regions inside the
 * archive file, checksums and the refusal of broken input. OpenImage writes the image to the
 * scratch folder, opens it and leaves the result in a fixture field, which tests check before they
 * rely on the archive. Read turns a missing member into a fixed text, so presence and content are
 * checked by one comparison. Tests of faults start from a sound image and change fields at the
 * offsets that the builder noted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/GFileStream.h"
#include "engine/GMemStream.h"
#include "engine/resources/GZipArchive.h"
#include "engine/resources/NameSet.h"
#include "engine/resources/tests/ChecksumGame.h"
#include "engine/resources/tests/ResourceTestFolder.h"
#include "engine/resources/tests/ZipBuilder.h"

namespace {

class ZipArchiveTest : public ResourceTest {
protected:
    // Opens the archive written from the image; the result of Open is in opened.
    std::unique_ptr<GZipArchive> OpenImage(const ZipImage& image, NameSet* names = nullptr,
                                           uint32_t* checksum = nullptr, int checksumAll = 0) {
        auto archive = std::make_unique<GZipArchive>();
        // A second call in one test overwrites both test.zip and the earlier result.
        opened = archive->Open(Write("test.zip", image.bytes).c_str(), names, checksum, checksumAll);
        return archive;
    }
    static std::string Read(GZipArchive& archive, const char* name) {
        std::unique_ptr<GMemStream> stream(archive.Open(name));
        return stream ? Contents(stream.get()) : std::string("<null>");
    }

    // Starts at a value that is neither success nor refusal, so a check cannot pass before
    // OpenImage has run.
    int opened = -1;
};

// Gives exactly n bytes of text that compresses well: the lines repeat after 97 and the last one
// is cut by the resize.
std::string Text(size_t n) {
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += "line " + std::to_string(i % 97) + " of the test text\n";
    text.resize(n);
    return text;
}

TEST_F(ZipArchiveTest, ReadsStoredAndDeflatedMembers) {
    // 70000 bytes are more than the 32 KB deflate window and more than a 16-bit length can hold.
    const std::string big = Text(70000);
    auto archive = OpenImage(BuildZip({{"stored.txt", "plain bytes"}, {"packed.txt", big, true}}));
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(Read(*archive, "stored.txt"), "plain bytes");
    EXPECT_EQ(Read(*archive, "packed.txt"), big);
    EXPECT_EQ(Read(*archive, "absent.txt"), "<null>");
}

TEST_F(ZipArchiveTest, LocalHeadersWithExtraFieldsReadTheMemberData) {
    const std::string big = Text(5000);
    // The extra field stands only in the local header. A reader that trusted the central header's
    // zero length would start 28 bytes too early and return X characters.
    ZipEntry stored{"stored.txt", "plain bytes", false, std::string(28, 'X')};
    ZipEntry packed{"packed.txt", big, true, std::string(9, 'Y')};
    auto archive = OpenImage(BuildZip({stored, packed}));
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(Read(*archive, "stored.txt"), "plain bytes");
    EXPECT_EQ(Read(*archive, "packed.txt"), big);
}

// Archives of the ordinary zip tool: their local headers carry extra fields the central directory lacks.
TEST_F(ZipArchiveTest, ReadsArchivesOfTheZipTool) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "the zip tool is not installed";
    const std::string big = Text(40000);
    Write("src/Maps/Big.TXT", big);
    Write("src/small.txt", "tiny");
    Write("src/empty.txt", "");
    // The second zip call updates small.txt in the same archive without compression, so the file
    // mixes both storage methods.
    const std::string command = "cd '" + Path("src") + "' && zip -q -r ../tool.zip Maps small.txt empty.txt" +
                                " && zip -q -0 ../tool.zip small.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    GZipArchive archive;
    ASSERT_EQ(archive.Open(Path("tool.zip").c_str(), nullptr, nullptr, 0), 1);
    EXPECT_EQ(Read(archive, "big.txt"), big);
    EXPECT_EQ(Read(archive, "small.txt"), "tiny");
    // An empty file is left out of the index, just as with the archives of the builder.
    EXPECT_FALSE(archive.Find("empty.txt", nullptr, 0));
}

TEST_F(ZipArchiveTest, MembersAreFoundByBareNameWithoutRegardToCase) {
    auto archive = OpenImage(BuildZip({{"maps/Test.SCN", "scene"}}));
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(Read(*archive, "test.scn"), "scene");
    EXPECT_EQ(Read(*archive, "TEST.SCN"), "scene");
    // The index holds bare names, so a request that includes the folder does not match.
    EXPECT_EQ(Read(*archive, "maps/test.scn"), "<null>");
    ASSERT_EQ(archive->MemberCount(), 1);
    EXPECT_EQ(archive->MemberAt(0)->name, "test.scn");
}

TEST_F(ZipArchiveTest, OfTwoEqualBaseNamesOnlyTheFirstIsIndexed) {
    // Both kinds of slash end a folder part: d:\x\y.bmp is indexed as y.bmp. With the second
    // wall.bmp dropped, two members remain.
    auto archive = OpenImage(BuildZip({{"a/b/wall.bmp", "first"}, {"c/WALL.bmp", "second"}, {"d:\\x\\y.bmp", "y"}}));
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(archive->MemberCount(), 2);
    EXPECT_EQ(Read(*archive, "wall.bmp"), "first");
    EXPECT_EQ(Read(*archive, "y.bmp"), "y");
}

TEST_F(ZipArchiveTest, ZeroLengthMembersAreNotIndexed) {
    // An entry for a folder has no data either, so the rule for empty members keeps it out as
    // well.
    auto archive = OpenImage(BuildZip({{"folder/", ""}, {"empty.dat", ""}, {"full.dat", "x"}}));
    ASSERT_EQ(opened, 1);
    EXPECT_FALSE(archive->Find("empty.dat", nullptr, 0));
    EXPECT_EQ(Read(*archive, "empty.dat"), "<null>");
    EXPECT_EQ(Read(*archive, "full.dat"), "x");
    EXPECT_EQ(archive->MemberCount(), 1);
}

TEST_F(ZipArchiveTest, FindGivesTheAskedNameCutToTheBuffer) {
    auto archive = OpenImage(BuildZip({{"dir/Sound.WAV", "riff"}}));
    ASSERT_EQ(opened, 1);
    // Six bytes hold five characters and the terminator, so SOUND.wav is cut to SOUND. The
    // spelling comes from the request, not from the archive's Sound.WAV.
    char buffer[6] = "stale";
    EXPECT_TRUE(archive->Find("SOUND.wav", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "SOUND");
    char wide[32] = "stale";
    EXPECT_TRUE(archive->Find("SOUND.wav", wide, sizeof wide));
    EXPECT_STREQ(wide, "SOUND.wav");
    EXPECT_FALSE(archive->Find("other.wav", wide, sizeof wide));
    // A failed search empties the buffer, so no earlier name remains in it.
    EXPECT_STREQ(wide, "");
    EXPECT_TRUE(archive->Find("sound.wav", nullptr, 0));
}

TEST_F(ZipArchiveTest, AnUnopenedArchiveHasNothing) {
    GZipArchive archive;
    char buffer[8] = "stale";
    uint32_t offset = 0, size = 0;
    EXPECT_FALSE(archive.Find("a.dat", buffer, sizeof buffer));
    EXPECT_EQ(archive.Open("a.dat"), nullptr);
    EXPECT_EQ(archive.OpenRegion("a.dat", &offset, &size, 1), nullptr);
    // The overload with four arguments opens an archive file and reports 0 on failure; the one
    // with a single name opens a member and returns null.
    EXPECT_EQ(archive.Open(Path("missing.zip").c_str(), nullptr, nullptr, 0), 0);
}

TEST_F(ZipArchiveTest, StoredRegionIsTheArchiveFileAtTheMemberData) {
    ZipImage image = BuildZip({{"first.wav", "0123456789"}, {"voice.wav", "stored sound", false, "EXTRA"}});
    auto archive = OpenImage(image);
    ASSERT_EQ(opened, 1);
    // The data follows the 30 fixed bytes of the local header, the 9 characters of voice.wav and
    // the 5 of EXTRA. The first member takes 30 + 9 + 10 = 49 bytes, so this is 49 + 44 = 93.
    const uint32_t dataOffset = static_cast<uint32_t>(image.localHeaders[1] + 30 + 9 + 5);

    // Both start at 1 so that values left unwritten would show.
    uint32_t offset = 1, size = 1;
    std::unique_ptr<GStream> unpositioned(archive->OpenRegion("voice.wav", &offset, &size, 0));
    ASSERT_NE(unpositioned, nullptr);
    EXPECT_NE(dynamic_cast<GFileStream*>(unpositioned.get()), nullptr);
    // With a last argument of 0 the stream stays at the start of the archive and the caller must
    // seek to offset; with 1 it already stands at the data.
    EXPECT_EQ(unpositioned->Tell(), 0u);
    EXPECT_EQ(offset, dataOffset);
    EXPECT_EQ(size, 12u);

    std::unique_ptr<GStream> positioned(archive->OpenRegion("voice.wav", &offset, &size, 1));
    ASSERT_NE(positioned, nullptr);
    EXPECT_EQ(positioned->Tell(), dataOffset);
    std::string data(size, '\0');
    positioned->Read(data.data(), size);
    EXPECT_EQ(data, "stored sound");
}

TEST_F(ZipArchiveTest, DeflatedRegionIsTheInflatedMember) {
    const std::string big = Text(3000);
    auto archive = OpenImage(BuildZip({{"music.wav", big, true}}));
    ASSERT_EQ(opened, 1);
    // The offset must be overwritten with 0, because the returned stream holds the inflated member
    // alone and not the archive around it.
    uint32_t offset = 99, size = 0;
    std::unique_ptr<GStream> region(archive->OpenRegion("music.wav", &offset, &size, 1));
    ASSERT_NE(region, nullptr);
    EXPECT_NE(dynamic_cast<GMemStream*>(region.get()), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 3000u);
    EXPECT_EQ(Contents(region.get()), big);
}

// A deflated member that does not inflate to its stated size is not handed out;
// it stays indexed, so the list goes on to the next manager as for a missing file.
TEST_F(ZipArchiveTest, DeflatedMemberOfTheWrongSizeIsNotReturned) {
    const std::string big = Text(3000);
    struct Case {
        const char* what;
        std::function<void(ZipImage&)> breakIt;
    };
    // Byte 24 of a central header is the size after inflation; the true value here is 3000. The
    // last case hits the first data byte, after 30 header bytes and the 9 characters of the name:
    // its low bits then select the reserved deflate block type, which inflate rejects.
    const Case cases[] = {
        {"stated size larger", [](ZipImage& z) { z.PutU32(z.centralHeaders[0] + 24, 3001); }},
        {"stated size smaller", [](ZipImage& z) { z.PutU32(z.centralHeaders[0] + 24, 2999); }},
        {"stated size beyond any inflation", [](ZipImage& z) { z.PutU32(z.centralHeaders[0] + 24, 0xFFFFFFF0); }},
        {"data not deflate", [](ZipImage& z) { z.bytes[z.localHeaders[0] + 30 + 9] = '\xFF'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipImage image = BuildZip({{"music.wav", big, true}});
        c.breakIt(image);
        auto archive = OpenImage(image);
        // Opening still succeeds, since the fault shows only when the member is inflated.
        ASSERT_EQ(opened, 1);
        uint32_t offset = 0, size = 0;
        EXPECT_EQ(archive->Open("music.wav"), nullptr);
        EXPECT_EQ(archive->OpenRegion("music.wav", &offset, &size, 1), nullptr);
        EXPECT_TRUE(archive->Find("music.wav", nullptr, 0));
    }
}

// Every refusal happens before a block of the claimed size is allocated: the
// sizes below would otherwise ask for gigabytes.
TEST_F(ZipArchiveTest, BrokenArchivesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ZipImage&)> breakIt;
    };
    // The field faults in a member sit in the second one, so that the first has already been
    // indexed when the fault is met. In the end record, byte 8 holds a member count and byte 16
    // the start of the directory. In a central header, bytes 10, 20, 24, 28, 30 and 42 hold the
    // method, the packed size, the full size, the name length, the extra length and the place of
    // the local header.
    const Case cases[] = {
        {"one-byte comment",
         [](ZipImage& z) {
             // The comment needs a rebuild, since the Put helpers only overwrite existing bytes.
             // The end record then no longer closes the file, which is enough for refusal.
             z = BuildZip({{"a.dat", "a"}, {"b.dat", "b"}}, "!");
         }},
        {"trailing bytes", [](ZipImage& z) { z.bytes += '\0'; }},
        {"shorter than an end record", [](ZipImage& z) { z.bytes.resize(21); }},
        {"end signature", [](ZipImage& z) { z.PutU32(z.endRecord, 0x06054B51); }},
        {"directory offset beyond the archive", [](ZipImage& z) { z.PutU32(z.endRecord + 16, 0x7FFFFFF0); }},
        {"more records than the directory holds", [](ZipImage& z) { z.PutU16(z.endRecord + 8, 3); }},
        {"central signature", [](ZipImage& z) { z.PutU32(z.centralHeaders[1], 0x02014B51); }},
        {"name of 260 characters",
         [](ZipImage& z) {
             // The name is really written at this length, so the directory is consistent and only
             // the length itself can be the reason for refusal.
             z = BuildZip({{"a.dat", "a"}, {std::string(260, 'n'), "b"}});
         }},
        {"name beyond the directory", [](ZipImage& z) { z.PutU16(z.centralHeaders[1] + 28, 200); }},
        {"extra field beyond the directory", [](ZipImage& z) { z.PutU16(z.centralHeaders[1] + 30, 0xFFFF); }},
        {"stored size beyond the archive", [](ZipImage& z) { z.PutU32(z.centralHeaders[1] + 24, 0xFFFFFFF0); }},
        {"compressed size beyond the archive",
         [](ZipImage& z) {
             // The method becomes deflate so that the packed size is the one that counts; the
             // stored case before it changes the full size instead.
             z.PutU16(z.centralHeaders[1] + 10, 8);
             z.PutU32(z.centralHeaders[1] + 20, 0xFFFFFFF0);
         }},
        {"local header beyond the archive", [](ZipImage& z) { z.PutU32(z.centralHeaders[1] + 42, 0xFFFFFFF0); }},
        {"local header signature", [](ZipImage& z) { z.PutU32(z.localHeaders[1], 0x04034B51); }},
        {"local extra field beyond the archive", [](ZipImage& z) { z.PutU16(z.localHeaders[1] + 28, 0xFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for every case keeps one fault from reaching the next.
        ZipImage image = BuildZip({{"a.dat", "a"}, {"b.dat", "b"}});
        c.breakIt(image);
        NameSet names;
        // Starting at 5 shows a reset to zero as well as an unwanted addition.
        uint32_t checksum = 5;
        std::unique_ptr<GZipArchive> archive = OpenImage(image, &names, &checksum, 0);
        EXPECT_EQ(opened, 0);
        // Members indexed before the fault are not readable either.
        EXPECT_EQ(Read(*archive, "a.dat"), "<null>");
        // A refused archive hides no name from the managers after it and adds nothing.
        EXPECT_EQ(names.Count(), 0);
        EXPECT_EQ(checksum, 5u);
    }
}

TEST_F(ZipArchiveTest, NamesOfTheSharedSetAreNotIndexedAgain) {
    NameSet names;
    names.Add("ammo.dat");
    uint32_t checksum = 0;
    auto archive = OpenImage(BuildZip({{"data/AMMO.dat", "late"}, {"new.dat", "new"}}), &names, &checksum, 0);
    ASSERT_EQ(opened, 1);
    EXPECT_FALSE(archive->Find("ammo.dat", nullptr, 0));
    EXPECT_TRUE(names.Contains("new.dat"));
    // One name was there before and one was added; ammo.dat from the archive is not counted twice.
    EXPECT_EQ(names.Count(), 2);
    // The skipped member adds no CRC, so the sum covers only what this archive really supplies.
    EXPECT_EQ(checksum, Crc("new"));
}

TEST_F(ZipArchiveTest, CountingMembersAddTheirDirectoryCrc) {
    // Ownership passes to the engine record, and TearDown deletes the game.
    gEngineGlobals->game = new ChecksumGame;
    uint32_t checksum = 0;
    // The returned archive is destroyed at once; the checksum and the result in opened are all
    // that is needed.
    OpenImage(
        BuildZip({{"maps.dat", "core"}, {"extra.dat", "extra"}, {"extra.scn", "scene"}, {"again/extra.dat", "2"}}),
        nullptr, &checksum, 1);
    ASSERT_EQ(opened, 1);
    // The second extra.dat has a name already indexed, so its CRC is not added.
    EXPECT_EQ(checksum, Crc("extra"));

    // Without checksum-all, files of no listed kind count; media files ask the game.
    checksum = 0;
    OpenImage(BuildZip({{"extra.scn", "scene"}, {"wall.bmp", "pixels"}}), nullptr, &checksum, 0);
    ASSERT_EQ(opened, 1);
    // With the flag at 0 the scene file counts, whereas the first half, with the flag at 1, left
    // it out.
    EXPECT_EQ(checksum, Crc("scene"));
}

} // namespace
