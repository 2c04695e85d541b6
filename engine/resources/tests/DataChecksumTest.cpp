#include <gtest/gtest.h>

#include "engine/resources/DataChecksum.h"
#include "engine/resources/tests/ChecksumGame.h"
#include "engine/resources/tests/ResourceTestFolder.h"

namespace {

class DataChecksumTest : public ResourceTest {};

TEST_F(DataChecksumTest, RuleDecidesPerName) {
    gEngineGlobals->game = new ChecksumGame;
    struct Case {
        const char* name;
        bool checksumAll;
        bool inDirectory;
        bool counts;
    };
    const Case cases[] = {
        // With checksum-all the game's filter decides everything.
        {"extra.dat", true, true, true},
        {"maps.dat", true, true, false},
        {"mymaps.dat", true, false, false}, // the core names are a substring test
        {"extra.scn", true, true, false},
        {"extra.dat.bak", true, true, false}, // the text after the first '.' must be "dat"
        // Without it, media files and the listed core data files ask the filter; the rest count.
        {"extra.scn", false, true, true},
        {"maps.dat", false, true, true}, // not among the listed core files
        {"wall.bmp", false, true, false},
        {"lang.dat", false, true, false},
        {"level.wad", false, true, false},
        {"level.wad", false, false, true}, // ".wad" is a media file only in directories
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountsForDataChecksum(c.name, c.checksumAll, c.inDirectory), c.counts);
    }
}

TEST_F(DataChecksumTest, WithoutAGameTheFilterAnswersNo) {
    EXPECT_FALSE(CountsForDataChecksum("extra.dat", true, true));
    EXPECT_TRUE(CountsForDataChecksum("extra.scn", false, true));
}

} // namespace
