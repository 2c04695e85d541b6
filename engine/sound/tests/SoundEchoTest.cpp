// The echoed copy of a short sound.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GMemStream.h"
#include "engine/sound/SoundEcho.h"

namespace {

using Samples = std::vector<int16_t>;

Samples Echoed(const Samples& in, const SoundEnvironment& e) {
    std::unique_ptr<GMemStream> s = BuildEchoStream(in, e);
    if (!s) return {};
    Samples out(s->Size() / 2);
    s->Read(out.data(), s->Size());
    return out;
}

TEST(SoundEchoTest, EachEchoFollowsTheLastByTheDelayAndIsQuieterByTheStep) {
    // Boost 4, step 1: a half, a quarter, an eighth.
    const Samples out = Echoed({800, -800}, SoundEnvironment{3, 4, 1, 3});
    EXPECT_EQ(out, Samples({800, -800, 0, 400, -400, 0, 200, -200, 0, 100, -100}));
}

TEST(SoundEchoTest, OverlappingEchoesAddAndWrapInSixteenBits) {
    const Samples out = Echoed({32000, 32000}, SoundEnvironment{1, 4, 0, 1});
    // Shift 0: the echo is as loud as the sound; 32000 + 32000 wraps.
    EXPECT_EQ(out, Samples({32000, static_cast<int16_t>(64000 - 65536), 32000}));
}

TEST(SoundEchoTest, RecordsOutsideTheGamesLimitsStayDefined) {
    // Boost above step + 4 would shift by a negative count: full level instead.
    EXPECT_EQ(Echoed({100}, SoundEnvironment{1, 200, 0, 1}), Samples({100, 100}));
    // A large step shifts everything away (the sign stays).
    EXPECT_EQ(Echoed({100, -100}, SoundEnvironment{1, 0, 60000, 2}), Samples({100, -100, 0, -1}));
}

TEST(SoundEchoTest, NoEchoOrOneTooLongGivesNoStream) {
    EXPECT_EQ(BuildEchoStream(Samples{1, 2}, SoundEnvironment{0, 4, 1, 10}), nullptr);
    EXPECT_EQ(BuildEchoStream(Samples{1, 2}, SoundEnvironment{3, 4, 1, 0xFFFFFFFF}), nullptr);
    EXPECT_NE(BuildEchoStream(Samples{}, SoundEnvironment{1, 4, 1, 10}), nullptr);
}

} // namespace
