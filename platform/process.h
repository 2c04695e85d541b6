#pragma once
// Ending the process. Tests install a handler that throws, so the fatal path
// can be exercised without ending the test run.
#include <functional>

namespace plat {

// What ExitProcess throws once a test has asked for it.
struct ProcessExit {
    int code;
};

// Flushes the standard streams and ends the process with the code, unless a
// handler is installed: then the handler runs (it is expected to throw); a
// handler that returns still ends the process.
[[noreturn]] void ExitProcess(int code);
void SetExitHandler(std::function<void(int)> handler);
// The handler tests use: throws ProcessExit{code}.
void ThrowOnExit();

// True while a process of this id exists (on this machine); ids of 0 and below never do.
bool IsProcessRunning(long long id);

// The text of an error that ends the program, as one line on standard error
// (flushed), in every backend: the box alone is lost when it cannot show.
void WriteFatalText(const char* text);

} // namespace plat
