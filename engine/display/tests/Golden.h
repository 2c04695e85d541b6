#pragma once
// Golden images: the last presented frame as a PNG, compared byte for byte with
// the reference in the test's fixtures; VESK_UPDATE_GOLDEN=1 rewrites the reference.
// Drawn on the OpenGL device (VESK_DEVICE3D=gl), the frame is compared with the
// reference device's image within the device comparison's tolerance instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/tests/DeviceCompare.h"

namespace golden {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// fixtures: the test's VESK_TEST_FIXTURES; name: the PNG's file name there.
inline void ExpectLastFrameMatches(const std::string& fixtures, const std::string& name) {
    if (plat::device3d::Wanted() == plat::device3d::Kind::OpenGL) {
        VESK_SKIP_WITHOUT_OPENGL();
        if (plat::device3d::InUse() == plat::device3d::Kind::OpenGL) {
            const std::string reference = fixtures + "/" + name;
            devicecompare::Image expected;
            ASSERT_TRUE(devicecompare::ReadPng(reference, &expected)) << reference << " cannot be read";
            ASSERT_GT(plat::headless::PresentCount(), 0) << "no frame was presented";
            devicecompare::ExpectClose(devicecompare::FromLastFrame(), expected, name);
            return;
        }
    }
    const std::string scratch = "golden-" + std::to_string(::getpid()) + "-" + name;
    ASSERT_TRUE(plat::headless::SaveLastFramePng(scratch)) << "no frame was presented";
    const std::string made = ReadFile(scratch);
    std::remove(scratch.c_str());
    const std::string reference = fixtures + "/" + name;
    const char* update = std::getenv("VESK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(reference, std::ios::binary) << made;
        return;
    }
    const std::string expected = ReadFile(reference);
    ASSERT_FALSE(expected.empty()) << reference << " is missing; run with VESK_UPDATE_GOLDEN=1 to make it";
    EXPECT_TRUE(made == expected) << name << " differs from the reference (" << reference << ")";
}

} // namespace golden
