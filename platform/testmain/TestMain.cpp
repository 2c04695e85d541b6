/*
 * Selects the headless backend before any linked test runs, and returns GoogleTest's result as the
 * exit code.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    return RUN_ALL_TESTS();
}
