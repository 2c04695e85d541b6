#pragma once
// Runs part of a test in a child process, where the system's own limits and
// signals can end it without ending the test binary.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat::test {

// What a child ended with: its exit code, or 128 + the signal that ended it.
inline int WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the body in a child whose files may grow to at most fileSizeLimit bytes
// (negative: no limit; a write past it fails instead of raising SIGXFSZ) and
// returns the body's result as the child's exit code (0..255).
inline int RunInChild(const std::function<int()>& body, int64_t fileSizeLimit = -1) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
        }
        ::_exit(body() & 0xff);
    }
    return WaitForChild(child);
}

// A child that runs the body until killed; it can tell the parent how far it
// got by Report(), which the parent reads with WaitForReports.
class KilledChild {
public:
    explicit KilledChild(const std::function<void(KilledChild&)>& body) {
        if (::pipe(pipe_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(pipe_[0]);
            body(*this);
            ::_exit(0);
        }
        ::close(pipe_[1]);
    }
    ~KilledChild() {
        Kill();
        ::close(pipe_[0]);
    }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    bool Started() const { return child_ > 0; }
    pid_t Id() const { return child_; }
    // In the child.
    void Report() {
        const char byte = 1;
        if (::write(pipe_[1], &byte, 1) != 1) ::_exit(1);
    }
    // In the parent: false when the child ended before reporting that often.
    bool WaitForReports(int count) {
        char byte;
        for (int i = 0; i < count; ++i) {
            if (::read(pipe_[0], &byte, 1) != 1) return false;
        }
        return true;
    }
    // Ends the child with SIGKILL and reaps it.
    void Kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        WaitForChild(child_);
        child_ = -1;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t child_ = -1;
};

} // namespace plat::test
