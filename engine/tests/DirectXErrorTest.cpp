#include <gtest/gtest.h>

#include <string>

#include "SpineFixture.h"
#include "engine/DirectXError.h"
#include "platform/process.h"

using DirectXErrorTest = SpineTest;

TEST_F(DirectXErrorTest, ReportsAFailureByNameOrInHex) {
    struct Case {
        uint32_t code;
        const char* file;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {0x80070057u, "f.cpp", 12, "DirectX error DDERR_INVALIDPARAMS, file=f.cpp, line=12"},
        {0x80070057u, nullptr, 12, "DirectX error DDERR_INVALIDPARAMS"},
        {0x88760005u, "d.cpp", 3, "DirectX error DDERR_ALREADYINITIALIZED, file=d.cpp, line=3"},
        {0x8878000Au, nullptr, 0, "DirectX error DSERR_ALLOCATED"},
        {0x80004002u, nullptr, 0, "DirectX error This program requires DirectX 6.1 or higher"},
        {0x8876ABCDu, "g.cpp", 7, "DirectX error 8876abcd, file=g.cpp, line=7"},
        {0x8876ABCDu, nullptr, 7, "DirectX error 8876abcd"},
    };
    for (const Case& c : cases) {
        plat::headless::ClearMessageBoxes();
        MakeReadyGame();
        int code = -1;
        try {
            DirectXError(c.code, c.file, c.line);
        } catch (const plat::ProcessExit& exit) {
            code = exit.code;
        }
        EXPECT_EQ(code, 1) << c.text;
        auto boxes = plat::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].text, c.text);
    }
}

TEST_F(DirectXErrorTest, SuccessAndALostSurfaceAreSilent) {
    RecordingGame* game = MakeReadyGame();
    DirectXError(0, "f.cpp", 1);
    DirectXError(kDDErrSurfaceLost, "f.cpp", 1);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    EXPECT_EQ(gEngineGlobals->game, game);
}

TEST_F(DirectXErrorTest, NothingIsReportedWithoutAGameObject) {
    DirectXError(0x80070057u, "f.cpp", 1);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

TEST(DirectXErrorName, CodesSharedWithDirectSoundKeepTheirDirectDrawNames) {
    EXPECT_STREQ(DirectXErrorName(0x80004005u), "DDERR_GENERIC");
    EXPECT_STREQ(DirectXErrorName(0x80070057u), "DDERR_INVALIDPARAMS");
    EXPECT_STREQ(DirectXErrorName(0x8007000Eu), "DDERR_OUTOFMEMORY");
    EXPECT_STREQ(DirectXErrorName(0x80004001u), "DDERR_UNSUPPORTED");
    EXPECT_STREQ(DirectXErrorName(kDDErrSurfaceLost), "DDERR_SURFACELOST");
    EXPECT_STREQ(DirectXErrorName(0x88780096u), "DSERR_BUFFERLOST");
    EXPECT_EQ(DirectXErrorName(0x12345678u), nullptr);
}
