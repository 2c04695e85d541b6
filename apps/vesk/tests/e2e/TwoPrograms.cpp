/*
 * Runs a hosting and a joining copy of the program as shell processes on loopback addresses and
 * gathers their logs. Both runners start the host in the background, wait for its log to say that
 * it hosts, then start the joining program, and end the host by the process id the shell wrote
 * down. The tests follow the programs through files in the fixture's root: logs, the pid file and
 * marker files. The raw socket classes and Frame let a test send its own bytes to the host beside
 * the joining program's.
 */
#include "TwoPrograms.h"

#include "DemoCopy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

using democopy::ReadAll;

namespace {

// Loopback addresses in host byte order, which At turns round. They match the addresses the
// commands in RunPair give the two programs, so the raw sockets below send from the joining
// program's address.
constexpr uint32_t kHostAddress = 0x7F000002, kJoinAddress = 0x7F000003;

sockaddr_in At(uint32_t address, int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(address);
    return at;
}

} // namespace

namespace {

// Waits until the test holds, at most the limit; whether it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The test comes before the clock, so one that already holds passes whatever the limit. A slow
    // test can overrun the limit, since the clock is read between calls.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A process that runs still (a zombie has ended).
bool Alive(int pid) {
    // A pid file without a number gives 0 through atoi, which counts as ended.
    if (pid <= 0) return false;
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program's name in brackets, and the name may hold a bracket
    // itself, so the last one is taken: in "42 (a) b) Z 1" it stands at 8 and the state Z at 10.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

bool Has(const std::string& log, const std::string& note, size_t from = 0) {
    return log.find(note, from) != std::string::npos;
}

} // namespace

// Returns the first note not found after the one before it, or "" when each is there in turn. A
// note must end its line but may start in the middle of one.
std::string MissingInOrder(const std::string& log, const std::vector<std::string>& notes) {
    size_t at = 0;
    for (const std::string& note : notes) {
        const size_t found = log.find(note + "\n", at);
        if (found == std::string::npos) return note;
        // The next search starts at this note's newline, so the same note given twice needs two
        // lines.
        at = found + note.size();
    }
    return "";
}

std::string ReadyAndLoadingKeys() {
    // After the loading prompt come 17 presses of space, the first 10 frames on and 16 more at 40
    // frames each, so the last falls 650 frames after it.
    std::string keys = "[ClientJoined: client 1]+50:enter,[Loading prompt: ]+10:space";
    for (int page = 0; page < 16; ++page)
        keys += ",+40:space";
    return keys;
}

// Turns keys at absolute frames into keys counted from a note. With note X and 5 frames,
// "100:enter,130:space" becomes "[X]+5:enter,+30:space": the first number serves just as the base
// for the next. Items need a colon, since substr throws without one, and rising frames; a comma
// inside typed text would split the item.
std::string AfterNote(const std::string& note, int frames, const std::string& numberedKeys) {
    std::string keys;
    int last = -1;
    for (size_t start = 0; start < numberedKeys.size();) {
        size_t end = numberedKeys.find(',', start);
        if (end == std::string::npos) end = numberedKeys.size();
        const std::string item = numberedKeys.substr(start, end - start);
        start = end + 1;
        const size_t colon = item.find(':');
        const int frame = std::atoi(item.c_str());
        keys += (keys.empty() ? "[" + note + "]+" + std::to_string(frames) : ",+" + std::to_string(frame - last)) +
                item.substr(colon);
        last = frame;
    }
    return keys;
}

CommandLinePair RunHostThenJoin(const fs::path& root, const fs::path& host, const fs::path& joining,
                                const std::string& hostCommand, const std::string& joinCommand) {
    CommandLinePair pair;
    const fs::path pidFile = root / "host.pid";
    // The pid written is that of the background subshell. The host command should therefore be
    // built with replace set, so that exec puts timeout in the subshell's place and the SIGTERM
    // below reaches timeout, which passes it on to the program.
    if (std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()) != 0) return pair;
    // The joining machine starts once the host listens, so that its frames go to the game, not to waiting.
    WaitFor([&] { return Has(ReadAll(host / "debug.txt"), "Hosting 'demo'"); }, std::chrono::seconds(120));
    // This is the raw status from std::system, not the exit code: 0 is success, but an exit with 1
    // reads as 256 on Linux. RunPair stores the plain code instead.
    pair.joinCode = std::system(joinCommand.c_str());
    const int pid = std::atoi(ReadAll(pidFile).c_str());
    if (pid > 0) ::kill(pid, SIGTERM);
    // The host must have ended before its log is read, or its last lines could be missing.
    WaitFor([&] { return !Alive(pid); }, std::chrono::seconds(30));
    pair.hostLog = ReadAll(host / "debug.txt");
    pair.joinLog = ReadAll(joining / "debug.txt");
    return pair;
}

void ExpectNoMismatch(const std::string& log) {
    EXPECT_EQ(log.find("OUT OF SYNC"), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing initial server update"), std::string::npos) << log;
}

void TwoPrograms::SetUp() {
    root = fs::temp_directory_path() / ("vesk-session-e2e-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
}

void TwoPrograms::TearDown() {
    // VESK_KEEP_E2E keeps both programs' folders, their notes among them.
    if (std::getenv("VESK_KEEP_E2E"))
        std::fprintf(stderr, "kept %s\n", root.string().c_str());
    else
        fs::remove_all(root);
}

// Both programs of a pair get the same port. The files are written anew on each call, so a test
// that needs another vesk.ini, for instance with a mod, writes it after this.
fs::path TwoPrograms::Folder(const std::string& name, int port) {
    const fs::path folder = root / name;
    fs::create_directories(folder);
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    std::ofstream(folder / "VESK.cfg") << "netport=" << port << "\n";
    return folder;
}

std::string TwoPrograms::Command(const fs::path& folder, const std::string& settings, const std::string& arguments,
                                 bool replace) {
    // The settings stand as variable assignments in front of timeout and go into the shell line as
    // they are, so the caller quotes their values.
    return "cd '" + folder.string() + "' && " + (replace ? "exec env " : "") +
           "VESK_PLATFORM=headless VESK_DEBUG_LOG='" + (folder / "debug.txt").string() + "' " + settings +
           " timeout 540 '" + VESK_BINARY + "' -screensize 640 480 " + arguments + " > '" +
           (folder / "out.txt").string() + "' 2>&1";
}

// A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}


TwoPrograms::Pair TwoPrograms::RunPair(const std::string& joinFrames, const std::string& joinKeys,
                                       const std::string& hostKeys) {
    // Below the system's ephemeral ports (from 32768), which another program's connection may hold;
    // a port whose adverts another pair already listens to belongs to that pair, so draw again.
    const int adverts = ::socket(AF_INET, SOCK_DGRAM, 0);
    int port = 0, bound = -1;
    for (int tries = 0; tries < 50 && bound != 0; ++tries) {
        // Draws run from 20000 to 31990 in steps of ten, which leaves each pair room for the
        // stream at port + 1 and the adverts at port + 2.
        port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const sockaddr_in at = At(0x7F000005, port + 2);
        // The socket stays bound for the whole run: it holds the port against other pairs and
        // collects the host's adverts, as its address is on the broadcast list below.
        bound = ::bind(adverts, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    }
    EXPECT_EQ(bound, 0) << "no free game port";
    const fs::path host = Folder("host", port), joining = Folder("join", port);
    const std::string lan = " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3,127.0.0.5 VESK_HEADLESS_PACE=10 ";
    const std::string hostCommand = Command(host,
                                            "VESK_HEADLESS_ADDRESS=127.0.0.2" + lan +
                                                "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_KEYS=" + ShellWord(hostKeys),
                                            "-nointro -noai -script lanlobby.con", true);
    const std::string joinCommand =
        Command(joining,
                "VESK_HEADLESS_ADDRESS=127.0.0.3" + lan + "VESK_HEADLESS_FRAMES=" + joinFrames +
                    " VESK_HEADLESS_QUIT_FILE=" + ShellWord((joining / "quit").string()) +
                    " VESK_HEADLESS_KEYS=" + ShellWord(joinKeys),
                "-nointro -noai -script lanlobby.con");
    const fs::path pidFile = root / "host.pid", joinDone = root / "join.done";
    Pair pair;
    EXPECT_EQ(std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()), 0);
    // The joining machine starts once the host hosts, so that it lists the game on its first look.
    EXPECT_TRUE(WaitFor([&] { return Has(ReadAll(host / "debug.txt"), "Hosting 'Coop'"); }, std::chrono::seconds(120)))
        << ReadAll(host / "debug.txt");
    // Started in the background so that the loop below can act while it runs. The file join.done
    // appears when the program has ended and holds its exit code.
    EXPECT_EQ(std::system(("(" + joinCommand + "; echo $? > '" + joinDone.string() + "') &").c_str()), 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point opened{};
    bool open = false;
    // In the game: the test's own traffic, the fifty exchanges, the chat line, the end.
    enum Stage { kSettingUp, kExchanging, kChatting, kEnding } stage = kSettingUp;
    // Keys that wait for the "played" file lead through the chat stage, which ends by writing the
    // quit file. Without them no quit file is written, and the joining program runs out its own
    // frames.
    const bool chats = Has(joinKeys, "[file played]");
    // Longer than the 540 seconds timeout gives the joining program, so join.done normally comes
    // first.
    const auto until = Clock::now() + std::chrono::seconds(600);
    while (!fs::exists(joinDone) && Clock::now() < until) {
        const std::string log = ReadAll(joining / "debug.txt");
        if (pair.listedAfterMs < 0) {
            // Both times are taken when the poll sees the note, so the result is as coarse as a
            // round of this loop, 50 ms and the reading.
            if (!open && Has(log, "LAN lobby open")) open = true, opened = Clock::now();
            if (open && Has(log, "Listed game 'Coop'"))
                pair.listedAfterMs = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened).count());
        }
        // The stages are separate ifs, so one round can pass through several. The hook runs on
        // this thread, and polling rests until it returns; clearing it keeps a second RunPair from
        // calling it again.
        if (stage == kSettingUp && Has(log, "Client 1 ready\n") && Has(log, "Showing screen 6\n")) {
            if (whilePlaying) whilePlaying(port);
            whilePlaying = nullptr;
            stage = kExchanging;
        }
        if (stage == kExchanging && Has(ReadAll(host / "debug.txt"), "TestNet: mUpdate=51\n")) {
            std::ofstream(joining / "played") << "";
            stage = chats ? kChatting : kEnding;
        }
        if (stage == kChatting && Has(ReadAll(host / "debug.txt"), ": hello' in font ")) {
            std::ofstream(joining / "quit") << "";
            stage = kEnding;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string code = ReadAll(joinDone);
    pair.joinCode = code.empty() ? -1 : std::atoi(code.c_str());
    // The joining machine has quit: the host notices the broken link and goes on without it.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The notes may come in any order, and an empty list passes at once. This wait has to
            // come before the SIGTERM, as a stopped host would write no more.
            const std::string log = ReadAll(host / "debug.txt");
            for (const std::string& note : hostNotesAtTheEnd)
                if (!Has(log, note)) return false;
            return true;
        },
        std::chrono::seconds(60)))
        << "the host never noted the joining machine's end";
    const int pid = std::atoi(ReadAll(pidFile).c_str());
    // Taken before the signal, or the host's end would be this function's own doing.
    pair.hostOutlivedItsClient = Alive(pid);
    if (pid > 0) ::kill(pid, SIGTERM);
    WaitFor([&] { return !Alive(pid); }, std::chrono::seconds(30));
    pair.hostLog = ReadAll(host / "debug.txt");
    pair.joinLog = ReadAll(joining / "debug.txt");
    char buffer[600];
    // The adverts have queued in the socket during the run. MSG_DONTWAIT makes recv fail once the
    // queue is empty instead of blocking, and a datagram over 600 bytes is counted as 600.
    for (;;) {
        const ssize_t n = ::recv(adverts, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        pair.advertSizes.push_back(static_cast<int>(n));
    }
    ::close(adverts);
    return pair;
}

// Writes the low bytes first: 0x1234 in two bytes gives 34 12.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Frame(int16_t sender, uint8_t type, const std::vector<uint8_t>& payload, int64_t claimedLength,
                           uint16_t sequence, uint16_t target) {
    // A negative claimed length means the payload's true size; another value goes into the header
    // as it is, so a test can send a frame whose header disagrees with its payload.
    const auto length = static_cast<uint32_t>(claimedLength < 0 ? static_cast<int64_t>(payload.size()) : claimedLength);
    std::vector<uint8_t> frame;
    Put(frame, sequence, 2);
    Put(frame, target, 2);
    Put(frame, static_cast<uint16_t>(sender), 2);
    // The type takes the top byte and the length the lower 24 bits, masked so that a large one
    // cannot spill into the type. Type 5 with 3 bytes is 0x05000003, sent as 03 00 00 05, which
    // ends a header of 10 bytes.
    Put(frame, static_cast<uint32_t>(type) << 24 | (length & 0xFFFFFFu), 4);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

RawDatagrams::RawDatagrams(int port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)), port_(port) {
    // Port 0 lets the system choose a free one; what matters is the sender's address.
    const sockaddr_in from = At(kJoinAddress, 0);
    bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0;
}

RawDatagrams::~RawDatagrams() {
    if (socket_ >= 0) ::close(socket_);
}

// Each call sends the frame as one datagram and reports no failure.
void RawDatagrams::Send(const std::vector<uint8_t>& frame) const {
    const sockaddr_in to = At(kHostAddress, port_);
    ::sendto(socket_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

RawStream::RawStream(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in from = At(kJoinAddress, 0), to = At(kHostAddress, port + 1);
    // A failed step skips the ones after it and leaves connected_ false; the destructor still
    // closes an opened socket.
    connected_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                 ::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

RawStream::~RawStream() {
    if (socket_ >= 0) ::close(socket_);
}

bool RawStream::Send(const std::vector<uint8_t>& frame) const {
    // With MSG_NOSIGNAL a link the host has closed gives false here instead of a SIGPIPE that
    // would end the test program. A partly sent frame also counts as failed.
    return ::send(socket_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

} // namespace e2e
