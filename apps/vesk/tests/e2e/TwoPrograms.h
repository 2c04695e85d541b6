#pragma once
// The real game as two programs on this machine, each in a game folder of its own: a host at
// 127.0.0.2 and a joining machine at 127.0.0.3 meeting in the LAN lobby and playing the demo, and
// a raw socket beside the joining one that speaks to the host in frames no game would send.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// A text as one word of the shell, whatever quotes it holds.
std::string ShellWord(const std::string& text);

// The notes in order, each found after the one before; the first missing one, or "".
std::string MissingInOrder(const std::string& log, const std::vector<std::string>& notes);

// A joining machine's keys started with -join: Ready (Enter) in the set-up screen once the host told it
// its place, then Space every 40 frames over the loading screen's pages (it does nothing in a co-op game).
std::string ReadyAndLoadingKeys();
// Host keys: Ready (Enter) once the joined player is ready.
inline constexpr const char* kHostReadyAfterTheJoined = "[ClientReady: client 1 ready 1]+20:enter";

// Numbered key items ("1600:hold w,1622:release w", in frame order) as items that wait: the first that many
// frames after the note, each later one as many frames after the one before as their numbers lie apart.
std::string AfterNote(const std::string& note, int frames, const std::string& numberedKeys);

// A host and a joining machine started from the command line: the host's command (started with `exec`, so
// that its shell's process id ends it) runs in the background until its notes say it hosts the demo, then the
// joining command runs to its end (its keys' "quit", or its frames), then the host is ended. Each one's notes are in its folder's debug.txt.
struct CommandLinePair {
    int joinCode = -1;
    std::string hostLog, joinLog;
};
CommandLinePair RunHostThenJoin(const std::filesystem::path& root, const std::filesystem::path& host,
                                const std::filesystem::path& joining, const std::string& hostCommand,
                                const std::string& joinCommand);

// Neither a value check nor the first state of the test entity failed.
void ExpectNoMismatch(const std::string& log);

class TwoPrograms : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A game folder over the build's content, its game port set.
    std::filesystem::path Folder(const std::string& name, int port);
    // The game in its folder, its notes in debug.txt and its output in out.txt; a run that hangs ends after 540 s.
    // The smallest screen keeps the drawing of the world, frame after frame, cheap (sanitizer builds too).
    // With replace set the shell becomes the program's time limit, so that its process id ends the program too.
    static std::string Command(const std::filesystem::path& folder, const std::string& settings,
                               const std::string& arguments, bool replace = false);

    // A host at 127.0.0.2 and a joining machine at 127.0.0.3 on the same game port, each in the LAN
    // lobby, both in the LAN's broadcast list: the host hosts a co-op game on the demo from the lobby's
    // create-game screen, the joining one picks it from its game list and joins it; both press Ready
    // (Enter) in the set-up screen, and the host starts the game. Each step waits for the note that
    // shows the program ready for it (key items "[NOTE]+N"), never for a frame number, so a loaded
    // machine only makes the run slower. In the game the test runs whilePlaying, waits for the host's
    // fiftieth exchange, then hands the joining machine its chat line (the file "played" in its
    // folder) and ends it once the host has shown the line. A run whose keys end it otherwise ends by
    // them ("+N:quit"), or after its frames. The host is ended once the notes in hostNotesAtTheEnd have
    // come after the joining machine's end. The host's own player is client 0, the joining machine
    // client 1. Their frames are paced, so that a reply over the network comes within a few frames, as
    // it would in real time. A test socket in the host's broadcast list takes its adverts.
    struct Pair {
        std::string hostLog, joinLog;
        int joinCode = -1;
        bool hostOutlivedItsClient = false;
        std::vector<int> advertSizes;
        // Real milliseconds from the joining lobby's opening to the game's listing there; -1 never.
        // Told, not checked: how long it takes is the machine's affair.
        int listedAfterMs = -1;
    };
    // The menu screen's points (1920 x 1080) of the lobby's and the create-game screen's controls.
    static constexpr const char* kHostKeys =
        "[LAN lobby open]+20:click 1060 742,+10:type Coop,+10:click 820 648";
    static constexpr const char* kHostKeysWithPassword =
        "[LAN lobby open]+20:click 1060 742,+10:type Coop,+5:click 1020 486,+1:type secret,+4:click 820 648";
    // Ready on the host once the joined player is.
    static constexpr const char* kHostReady = ",[ClientReady: client 1 ready 1]+20:enter";
    // The listed game's row, then Join.
    static constexpr const char* kJoinKeys = "[Listed game 'Coop']+10:click 700 345,+10:click 720 742";
    // Ready in the set-up screen once the host has told the joined player of its place.
    static constexpr const char* kJoinReady = ",[ClientJoined: client 1]+50:enter";
    // In the game the joining player opens the chat box (Return), types a line and sends it (Enter),
    // once the test hands it the step.
    static constexpr const char* kJoinChat = ",[file played]+10:enter,+10:type hello,+10:enter";
    // The game's frames are the joining run's limit only; by default it plays and chats.
    Pair RunPair(const std::string& joinFrames = "100000",
                 const std::string& joinKeys = std::string(kJoinKeys) + kJoinReady + kJoinChat,
                 const std::string& hostKeys = std::string(kHostKeys) + kHostReady);
    std::filesystem::path HostFolder() const { return root / "host"; }
    std::filesystem::path JoinFolder() const { return root / "join"; }

    std::filesystem::path root;
    // Run once while both machines play, with the game port.
    std::function<void(int port)> whilePlaying;
    // The host's notes that show it saw the joining machine go; none for a run that left its session before.
    std::vector<std::string> hostNotesAtTheEnd = {"Server: Client 1 left the game"};
};

// A frame as the game's transports carry it: the 10-byte header (sequence, target, sender, and the
// type in the top byte of a word whose low 24 bits are the payload's length), then the payload.
// The claimed length is the payload's own unless given.
std::vector<uint8_t> Frame(int16_t sender, uint8_t type, const std::vector<uint8_t>& payload,
                           int64_t claimedLength = -1, uint16_t sequence = 65535, uint16_t target = 10);

// Little-endian bytes of a value, appended.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes);

// Datagrams from the joining machine's address to the host's game port.
class RawDatagrams {
public:
    explicit RawDatagrams(int port);
    ~RawDatagrams();
    RawDatagrams(const RawDatagrams&) = delete;
    RawDatagrams& operator=(const RawDatagrams&) = delete;
    bool Bound() const { return bound_; }
    void Send(const std::vector<uint8_t>& frame) const;

private:
    int socket_ = -1;
    int port_ = 0;
    bool bound_ = false;
};

// A stream connection from the joining machine's address to the host's stream port (game port + 1):
// open once constructed, closed when destroyed.
class RawStream {
public:
    explicit RawStream(int port);
    ~RawStream();
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;
    bool Connected() const { return connected_; }
    bool Send(const std::vector<uint8_t>& frame) const;

private:
    int socket_ = -1;
    bool connected_ = false;
};

} // namespace e2e
