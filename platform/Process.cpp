// Ending the process, with the hook that tests use to catch it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <signal.h>

#include "platform/process.h"

namespace plat {
namespace {
struct ExitState {
    std::mutex mutex;
    std::function<void(int)> handler;
};
ExitState& state() {
    static ExitState* s = new ExitState;
    return *s;
}
} // namespace

void ExitProcess(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::function<void(int)> handler;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        handler = state().handler;
    }
    if (handler) handler(code); // expected to throw
    std::exit(code);
}

void SetExitHandler(std::function<void(int)> handler) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().handler = std::move(handler);
}

void ThrowOnExit() {
    SetExitHandler([](int code) { throw ProcessExit{code}; });
}

void WriteFatalText(const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

bool IsProcessRunning(long long id) {
    if (id <= 0 || static_cast<long long>(static_cast<pid_t>(id)) != id) return false;
    // EPERM: it exists, owned by someone else.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

} // namespace plat
