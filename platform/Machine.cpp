// What the program learns of the machine and the user.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "platform/machine.h"

namespace plat {

std::string ComputerName() {
    char buf[256] = {};
    // The last byte of buf is left out of the size and stays zero, so a name cut to fit still ends
    // in a terminator.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string UserName() {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    // A user without a passwd entry gives a return of 0 with a null result, so both are tested
    // before USER is tried. The name points into buf and is copied into the returned string before
    // buf goes away.
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
        return result->pw_name;
    const char* env = std::getenv("USER");
    return env ? env : "";
}

uint64_t PhysicalMemoryBytes() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which becomes 0 here. Both factors are widened first: 1048576
    // pages of 4096 bytes make 4294967296, one more than 32 bits hold.
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

uint32_t PageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint32_t>(size) : 4096;
}

uint32_t AllocationGranularity() {
    return 65536;
}

uint32_t ProcessorCount() {
    cpu_set_t set;
    // Counts the processors the calling thread may run on, so a thread bound to 2 of 8 gets 2. The
    // fallback may report 0, which becomes 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<uint32_t>(n);
    }
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    // The unit depends on the processor: counter ticks here, nanoseconds in the other branch. Only
    // differences between two readings mean anything.
    return __rdtsc();
#else
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
#endif
}

namespace {
// Kept per thread, so a raise must be undone on the thread that made it.
thread_local bool raised = false;
thread_local int savedNice = 0;
} // namespace

void RaiseThreadPriority() {
    if (raised) return;
    auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, can tell a failure.
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno != 0) return;
    // Lowering the nice value needs a right most processes lack; then nothing changes.
    if (::setpriority(PRIO_PROCESS, tid, nice - 5) == 0) {
        savedNice = nice;
        raised = true;
    }
}

void RestoreThreadPriority() {
    if (!raised) return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), savedNice);
    raised = false;
}

} // namespace plat
