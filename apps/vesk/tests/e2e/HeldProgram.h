#pragma once
// A game program of the test's own, found by the folder it runs in, held still and let go again as a
// stalled or frozen machine would be.
#include <filesystem>

#include <sys/types.h>

namespace e2e {

// The game program whose working folder is that one (each test's programs run in folders of their own); -1 none.
pid_t ProgramIn(const std::filesystem::path& folder);

// Sends the program in that folder the signal (SIGSTOP holds it, SIGCONT lets it go on); false when none runs.
bool SignalProgramIn(const std::filesystem::path& folder, int signal);

} // namespace e2e
