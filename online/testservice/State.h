#pragma once
// What every instance of one service shares.
#include "online/testservice/Directory.h"
#include "online/testservice/Keys.h"
#include "online/testservice/Users.h"

namespace testservice {

struct SharedState {
    UserTable users;
    DirectoryTree directory;
    KeySet keys;
};

} // namespace testservice
