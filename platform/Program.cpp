// Programs are started by a double fork: the game never waits for them and
// leaves no child behind, and a pipe closed on exec tells whether exec worked.
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/detail/Core.h"
#include "platform/files.h"
#include "platform/headless/HeadlessService.h"
#include "platform/program.h"

extern char** environ;

namespace plat {

bool SpawnDetached(const std::string& path, const std::vector<std::string>& arguments) {
    // Everything the children touch is made before the fork.
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execve(path.c_str(), argv.data(), environ);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool StartProgram(std::string_view name, const std::vector<std::string>& arguments) {
    if (name.empty() || !IsContainedPath(name) || !FileExists(name)) return false;
    return detail::Svc().StartProgram(ResolvePath(name), arguments);
}

namespace detail {
bool Service::StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    return SpawnDetached(path, arguments);
}
} // namespace detail

namespace headless {
std::vector<ProgramStart> StartedPrograms() {
    auto* service = dynamic_cast<HeadlessService*>(&detail::Svc());
    return service ? service->Started() : std::vector<ProgramStart>{};
}
} // namespace headless

} // namespace plat
