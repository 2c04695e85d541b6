// The device set-up names the 3-D device in use among the game's notes: once,
// and with the reason when OpenGL was wanted and could not be had.
#include <gtest/gtest.h>

#include <string>

#include "engine/display/tests/Device3DFixture.h"
#include "platform/device3d.h"

namespace {

using plat::device3d::Kind;

class DeviceChoiceNote : public Device3DTest {
protected:
    void TearDown() override {
        Device3DTest::TearDown();
        plat::device3d::Reset();
    }
    static int DeviceLines(const NotingGame& game, const std::string& start) {
        int n = 0;
        for (const std::string& note : game.notes) {
            if (note.rfind("3-D device: ", 0) != 0) continue;
            EXPECT_EQ(note.rfind(start, 0), 0u) << note;
            ++n;
        }
        return n;
    }
};

TEST_F(DeviceChoiceNote, TheSetUpNotesTheDeviceOnceAndWhyOpenGLIsMissing) {
    struct Case {
        const char* what;
        Kind use;
        bool failContexts;
        const char* line;
    };
    // Each case's device differs from the one before it (the game starts on the reference device).
    const Case cases[] = {
        {"no context", Kind::OpenGL, true,
         "3-D device: reference (OpenGL unavailable: OpenGL contexts are switched off)"},
        {"reference forced", Kind::Reference, false, "3-D device: reference"},
        {"OpenGL", Kind::OpenGL, false, "3-D device: OpenGL ("},
    };
    NotingGame* game = StartGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        if (!c.failContexts && c.use == Kind::OpenGL && !plat::device3d::OpenGLAvailable(&why)) {
            std::printf("skipped the OpenGL case: %s\n", why.c_str());
            continue;
        }
        plat::device3d::FailContexts(c.failContexts);
        plat::device3d::Use(c.use);
        ASSERT_TRUE(SetUpAgain(game, plat::refdevice::Defaults()));
        EXPECT_EQ(game->device3D->OnOpenGL(), c.use == Kind::OpenGL && !c.failContexts);
        EXPECT_EQ(DeviceLines(*game, c.line), 1);
        ASSERT_TRUE(SetUpAgain(game, plat::refdevice::Defaults()));
        EXPECT_EQ(DeviceLines(*game, c.line), 0) << "the same device is not noted again";
        plat::device3d::FailContexts(false);
    }
}

} // namespace
