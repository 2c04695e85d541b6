/*
 * Finds a process through /proc by its executable and working folder, and signals it, searching
 * afresh each time.
 */
#include "HeldProgram.h"

#include <csignal>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

pid_t ProgramIn(const fs::path& folder) {
    std::error_code error;
    const fs::path binary = fs::canonical(VESK_BINARY, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code exeError, cwdError;
        // The comparison is lexical, so folder must be absolute with symlinks resolved, as the
        // kernel reports it.
        if (fs::read_symlink(entry.path() / "exe", exeError) == binary &&
            fs::read_symlink(entry.path() / "cwd", cwdError) == folder)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

bool SignalProgramIn(const fs::path& folder, int signal) {
    const pid_t pid = ProgramIn(folder);
    // Without the check, -1 would reach kill, where it means every process the caller may signal.
    return pid > 0 && ::kill(pid, signal) == 0;
}

} // namespace e2e
