// The single running copy per user and game folder: a lock file held with flock
// and a datagram socket on which the holder takes raise requests.
#include "platform/instance.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/constants.h"
#include "platform/detail/Core.h"
#include "platform/detail/Instance.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace plat {
namespace {

// Sent and compared without the terminating zero, so a request is 5 bytes long.
constexpr char kRaiseRequest[] = "raise";

// The mutex guards the name, the descriptors and the thread. The two atomics are used without it,
// and the listener must not take it: CloseAll joins that thread while its caller holds the lock.
struct Holder {
    std::mutex mutex;
    std::string name;
    int lockFd = -1;
    int socketFd = -1;
    int stopPipe[2] = {-1, -1};
    std::string socketPath;
    std::thread listener;
    std::atomic<bool> raisePending{false};
    std::atomic<int> raises{0};
};

Holder& holder() {
    // Allocated once and not destroyed at exit; destroying a std::thread that is still joinable
    // would end the process through std::terminate.
    static Holder* h = new Holder;
    return *h;
}

// A folder only this user can enter: the session's runtime folder, else our own in /tmp.
bool RuntimeFolder(std::string& out) {
    const uid_t uid = ::getuid();
    // lstat does not follow a symbolic link, so a link fails the folder test. The mask 077 demands
    // that group and others have no rights at all.
    auto privateToUs = [uid](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
    };
    // An unset, relative or shared folder is passed over and the one in /tmp is used.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && privateToUs(runtime)) {
        out = runtime;
        return true;
    }
    out = "/tmp/vesk-" + std::to_string(uid);
    // An existing entry is accepted at this point, since an earlier run may have made it; the
    // check that follows decides whether it is a private folder of this user.
    if (::mkdir(out.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return privateToUs(out);
}

// FNV-1a of the game folder's absolute path: one name per folder, short enough for a socket path.
std::string FolderKey() {
    std::error_code ec;
    // Resolves symbolic links, so two routes to one folder give the same key. The plain absolute
    // path is the fallback when that fails.
    std::filesystem::path folder = std::filesystem::weakly_canonical(GameFolder(), ec);
    if (ec) folder = std::filesystem::absolute(GameFolder(), ec);
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : folder.string())
        hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hex digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The name's files; false when there is no safe place for them.
bool InstancePaths(const std::string& name, std::string& lockPath, std::string& socketPath) {
    std::string folder;
    if (!RuntimeFolder(folder)) return false;
    std::string safe;
    // A slash must not reach the path, so "My Game/2" becomes "My_Game_2". Names that differ only
    // in replaced characters, or after the 32nd, share their files.
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    if (safe.size() > 32) safe.resize(32);
    const std::string base = folder + "/vesk-" + safe + "-" + FolderKey();
    lockPath = base + ".lock";
    socketPath = base + ".sock";
    // Strictly smaller, because the path needs room for its terminating zero in sun_path.
    return socketPath.size() < sizeof(sockaddr_un{}.sun_path);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    // Clearing the structure also supplies the terminator, as the copy below leaves it out.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Body of the listener thread. It sleeps in poll without a timeout until a request arrives or
// CloseAll writes to the stop pipe.
void Listen(Holder& h, int socketFd, int stopFd) {
    for (;;) {
        pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Anything on the stop pipe ends the thread, and so does a broken socket, which would
        // otherwise make poll return at once again and again.
        if (fds[1].revents || (fds[0].revents & (POLLERR | POLLNVAL))) return;
        if (!(fds[0].revents & POLLIN)) continue;
        char request[16];
        // A longer datagram is cut to 16 bytes and a failed read gives -1; neither equals the 5
        // expected.
        const ssize_t n = ::recv(socketFd, request, sizeof request, 0);
        // Only the exact request counts; anything else from the folder is dropped.
        if (n == static_cast<ssize_t>(sizeof kRaiseRequest - 1) && std::memcmp(request, kRaiseRequest, n) == 0) {
            // Set before the wake-up, so that the woken thread finds the flag in
            // ServeRaiseRequests.
            h.raisePending.store(true);
            detail::WakeQueue();
        }
    }
}

// The caller holds h.mutex. The order matters: the listener is stopped and joined before the
// descriptors it polls are closed, and the socket file is removed while the lock is still held, so
// the file of a copy that claims next is not deleted.
void CloseAll(Holder& h) {
    if (h.stopPipe[1] >= 0) {
        const char stop = 1;
        (void)!::write(h.stopPipe[1], &stop, 1);
    }
    if (h.listener.joinable()) h.listener.join();
    for (int* fd : {&h.socketFd, &h.stopPipe[0], &h.stopPipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // The path is recorded only after a successful bind, so a socket file this process did not
    // create is left alone.
    if (!h.socketPath.empty()) ::unlink(h.socketPath.c_str());
    h.socketPath.clear();
    if (h.lockFd >= 0) ::close(h.lockFd); // the lock goes with the descriptor
    h.lockFd = -1;
    h.name.clear();
    h.raisePending.store(false);
}

} // namespace

bool ClaimSingleInstance(const std::string& name) {
    Holder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // One process holds one name: claiming it again succeeds, another name fails until
    // ReleaseSingleInstance.
    if (h.lockFd >= 0) return h.name == name;
    std::string lockPath, socketPath;
    if (!InstancePaths(name, lockPath, socketPath)) return false;
    // O_CLOEXEC matters for the lock, which would otherwise live on in a program started from this
    // one through the inherited descriptor.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Fails at once when another copy holds it. The kernel drops the lock when its holder ends, so
    // a leftover lock file does not block a new start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    h.lockFd = fd;
    h.name = name;
    // Ours now: a socket left by a copy that crashed is stale.
    ::unlink(socketPath.c_str());
    // Without the socket this is still the one copy; it only cannot be raised by a later one.
    sockaddr_un address;
    const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return true;
    h.socketFd = sock;
    if (!FillAddress(socketPath, address) || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return true;
    h.socketPath = socketPath;
    if (::pipe2(h.stopPipe, O_CLOEXEC) != 0) return true;
    // The descriptors are passed by value, so the thread need not read the guarded fields.
    h.listener = std::thread(Listen, std::ref(h), sock, h.stopPipe[0]);
    return true;
}

void ReleaseSingleInstance() {
    Holder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    CloseAll(h);
}

// Builds the same paths as ClaimSingleInstance from the same name and folder. True means the
// datagram was accepted for delivery, not that a window came forward; a full queue fails instead
// of waiting.
bool RaiseOtherInstance(const std::string& name) {
    std::string lockPath, socketPath;
    if (!InstancePaths(name, lockPath, socketPath)) return false;
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    const bool sent =
        ::sendto(sock, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                 sizeof address) == static_cast<ssize_t>(sizeof kRaiseRequest - 1);
    ::close(sock);
    return sent;
}

namespace detail {

void ServeRaiseRequests() {
    Holder& h = holder();
    // Reads and clears in one step. Several requests that arrive before this call end in one
    // raise.
    if (!h.raisePending.exchange(false)) return;
    std::string name;
    {
        // The lock covers just the copy of the name and is released before the window calls.
        std::lock_guard<std::mutex> lock(h.mutex);
        name = h.name;
    }
    HWND window = name.empty() ? nullptr : FindWindow(name.c_str(), nullptr);
    // The flag is already cleared, so a request that finds no window is dropped and not counted.
    if (!window) return;
    ShowWindow(window, SW_SHOWDEFAULT);
    SetWindowPos(window, HWND_TOP_VALUE, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    SetFocus(window);
    h.raises.fetch_add(1);
}

int RaisesServed() {
    return holder().raises.load();
}

} // namespace detail

int headless::RaisesForOtherCopies() {
    return detail::RaisesServed();
}

} // namespace plat
