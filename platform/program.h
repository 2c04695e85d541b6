#pragma once
// Starting a program of the game folder: the file's own path and an argument
// list, handed to the system as they stand, so no shell ever reads them. The
// game goes on at once. Headless nothing starts: the call is recorded.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ProgramStart {
    std::string path; // native
    std::vector<std::string> arguments;
};

// The name must be a regular file inside the game folder (rulings of the file
// layer apply); false when it is not one or could not be started.
bool StartProgram(std::string_view name, const std::vector<std::string>& arguments);

// Starts the native path now, detached from the game, whatever the backend;
// false when the system could not run it.
bool SpawnDetached(const std::string& path, const std::vector<std::string>& arguments);

namespace headless {
// The programs StartProgram recorded, oldest first (cleared by headless::Reset).
std::vector<ProgramStart> StartedPrograms();
} // namespace headless

} // namespace plat
