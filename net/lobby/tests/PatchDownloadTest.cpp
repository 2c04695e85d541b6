// The patch download against the loopback web server: the offer, the
// address and the name taken from the directory, the progress, the
// signature check that alone keeps the file, and the screen's ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SessionTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/display/tests/Golden.h"
#include "game/app/Prompts.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyEvent.h"
#include "net/lobby/PatchDownload.h"
#include "net/lobby/QenDownloadStatusPrompt.h"
#include "net/lobby/QenStatusScreens.h"
#include "net/lobby/tests/DirectorySettings.h"
#include "online/core/QenAPICore.h"
#include "online/services/tests/OneAnswerServer.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/Service.h"
#include "online/testservice/Standard.h"
#include "online/testservice/TextFile.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/system.h"
#include "platform/tests/TempDir.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/TextControl.h"

namespace {

using lobby::LobbyClient;
using lobby::QenDownloadStatusPrompt;
using QenAPI::SmartPtr;

// Drives the download screen and the lobby client frame by frame against a service the fixtures
// start, and judges the outcome by the codes and texts the recorder hears, the notices the session
// services are asked for, and the files in a temporary folder. PatchServices stands in for the
// program around the client and routes application events to the recorder. PatchDownload makes its
// own client and mostly starts the screen directly, while PatchEndToEnd goes through a login and
// the offer. Download paths are relative, so both fixtures move the working directory to the
// temporary folder and back again.
constexpr uint32_t kSaved = 28, kDeclined = 27;

// The result of the read is not looked at, so a file that cannot be read gives no error here;
// SetUp therefore asserts that the private key is not empty.
std::string DataFile(const std::string& name) {
    std::string text;
    testservice::ReadWholeFile(std::string(VESK_TESTSERVICE_DATA) + "/" + name, text);
    return text;
}

// Makes repeatable bytes that differ by seed: with seed 1 the first three are 7, 138 and 13 (269
// cut to eight bits). The i / 251 term shifts the sequence as it goes, since i * 131 alone would
// repeat every 256 bytes and could hide a block written in the wrong place.
std::string Pattern(size_t n, int seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7 + i / 251) & 0xFF);
    return s;
}

// The prompts the client pushes, the download screen the script opens, and the
// application events posted to the recorder so that their order with the owner's codes shows.
class PatchServices : public session_test::FakeServices {
public:
    // Takes ownership of the prompt. It lives until pushed is cleared, which both fixtures do
    // before they let the client go.
    void PushPrompt(PromptBase* prompt) override { pushed.emplace_back(prompt); }
    PromptBase* TopPrompt() override { return top; }
    // Plays the console for one command only. The screen it makes becomes the top prompt, and
    // without makeScreen the line goes to the base class and opens nothing.
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        if (std::strcmp(line, "run qendownload.con") == 0 && makeScreen) top = makeScreen();
    }
    // The code also goes out as an object message to the recorder, found by registry index and
    // serial, so it waits for Deliver in the same queue as the codes the screen sends. With no
    // application set, only the base class gets it.
    void PostAppEvent(uint32_t code) override {
        FakeServices::PostAppEvent(code);
        if (app)
            gEngineGlobals->dispatcher->PostObjectMessage(
                new GameMessage(app->RegistryIndex(), app->Serial(), code, 0, 0, 0));
    }
    const RegisteredObject* ApplicationObject() override { return app; }
    std::vector<std::unique_ptr<PromptBase>> pushed;
    PromptBase* top = nullptr;
    // Returns a pointer this class does not own; the fixture that makes the screen keeps it alive.
    std::function<PromptBase*()> makeScreen;
    const RegisteredObject* app = nullptr;
};

// Two temporary folders play the two sides: root is what both web servers hand out, and folder is
// the program's working directory, where the keys are read and the downloads land. Every test gets
// a new client and a new service.
class PatchDownload : public session_test::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        services.app = recorder.get();
        SetSessionServices(&services);
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        // Remembered before the change, so that TearDown can leave the temporary folder before
        // that folder is destroyed with the fixture.
        previousFolder_ = plat::GetCurrentDirectory();
        folder.Write("data/kver.pub", DataFile("kver.pub"));
        folder.Write("data/patchkey.pub", DataFile("patchkey.pub"));
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
        // The hooks answer no to every host name and every file they are asked about, so neither
        // the machine's name lookup nor its search paths can sway a result. They are set before
        // the client exists, and TearDown puts an empty set back.
        lobby::LobbyHooks hooks;
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        client = new LobbyClient;
        client->Start();
        privateKey = DataFile(testservice::kPatchKeyFile);
        ASSERT_FALSE(privateKey.empty());
        web = AddWeb("web", privateKey);
        bare = AddWeb("bare", "");
        ASSERT_TRUE(service.Start());
    }
    // The prompts and the screen go before the client they work with, and the service stops only
    // once the client is released. The global table pointer is cleared before the tables
    // themselves are destroyed.
    void TearDown() override {
        services.pushed.clear();
        screen_.reset();
        client->Release();
        service.Stop();
        lobby::SetLobbyHooks({});
        plat::SetCurrentDirectory(previousFolder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }
    // Returns the index that Port and Transcript take. Both servers share one root folder and
    // differ in the key: with an empty one the server signs nothing.
    int AddWeb(const char* name, const std::string& key) {
        testservice::InstanceConfig config;
        config.name = name;
        config.role = testservice::Role::Http;
        config.httpRoot = root.path();
        config.patchKey = key;
        return service.AddInstance(config);
    }
    std::string Address(int instance, const std::string& file) {
        return "http://127.0.0.1:" + std::to_string(service.Port(instance)) + "/" + file;
    }
    // A download screen with the controls of the shipped script.
    QenDownloadStatusPrompt* Screen() {
        // Replaces the screen of an earlier call, which is destroyed here, so pointers from an
        // earlier Started are dead after this line.
        screen_ = std::make_unique<QenDownloadStatusPrompt>(nullptr, GameSize{64, 64}, 0);
        std::ifstream script(std::string(VESK_DATA_DIR) + "/qendownload.con");
        for (std::string line; std::getline(script, line);) {
            // The control's text is what lies between the first and the last quote. In promptctrl
            // "progress 6" they stand at 11 and 22, so ten characters from 12 on are taken. A line
            // with a single quote finds the same place twice and fails the close > open test.
            const size_t open = line.find('"'), close = line.rfind('"');
            if (line.rfind("promptctrl", 0) == 0 && open != std::string::npos && close > open)
                Add(screen_.get(), line.substr(open + 1, close - open - 1).c_str());
        }
        return screen_.get();
    }
    // The client's events go to whatever next points at, so it is set to the new screen before
    // Start, and nothing can reach the one just destroyed.
    QenDownloadStatusPrompt* Started(const std::string& name, const std::string& address) {
        QenDownloadStatusPrompt* screen = Screen();
        client->next = screen;
        screen->Start(client, name.c_str(), address.c_str(), recorder.get(), kSaved, kDeclined);
        return screen;
    }
    // Frames until the owner is told or a notice opens; false after five seconds.
    bool RunToEnd(QenDownloadStatusPrompt& screen) {
        // Only Update and Deliver are called, with no Pump, so the screen's own Update has to keep
        // the client's download moving.
        for (int i = 0; i < 2500; ++i) {
            screen.Update();
            Deliver();
            // Any code or notice ends the wait, even one left from an earlier run. Tests that call
            // this more than once therefore clear both lists before each new start.
            if (!recorder->codes.empty() || !services.prompts.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Saved(const std::string& name) { return plat::FileExists(folder / ("downloads/" + name)); }
    // The bytes stand under this name until the signature has been checked, so neither a kept nor
    // a refused file may leave it behind.
    bool Part(const std::string& name) { return plat::FileExists(folder / ("downloads/" + name + ".part")); }
    // Comparing the whole list with this checks both the wording of the notice and that it opened
    // exactly once.
    std::vector<std::string> Errors() const { return {LookupString("GenericQenError")}; }
    void Settings(const std::vector<std::pair<std::string, std::string>>& values) {
        lobby_test::ReadDirectorySettings(*client, values);
    }

    // Declared ahead of the fixture's other members, so it is built before them and destroyed
    // after them.
    QenAPI::QenAPICore core{true, true, false};
    PatchServices services;
    std::unique_ptr<GameTables> tables;
    plat::test::TempDir folder, root;
    testservice::TestService service;
    int web = -1, bare = -1;
    std::string privateKey;
    LobbyClient* client = nullptr;

private:
    std::unique_ptr<QenDownloadStatusPrompt> screen_;
    std::string previousFolder_;
};

TEST_F(PatchDownload, TheOfferAsksWhenThereIsAnAddressAndOnlyTellsWhenNot) {
    struct Made {
        std::string text;
        uint32_t yes = 0, no = 0, okay = 0;
    };
    // The makers below capture nothing and can still reach this list because it is static. A
    // static keeps its content when the test is repeated in one process, hence the clear.
    static std::vector<Made> made;
    made.clear();
    SetMessagePromptMakers(
        [](const RegisteredObject*, const char* text, int32_t, uint32_t code, const char*) -> PromptBase* {
            made.push_back({text, 0, 0, code});
            return new PlainOkayPrompt(nullptr, text, code);
        },
        [](const RegisteredObject*, const char* text, int32_t, uint32_t yes, uint32_t no) -> PromptBase* {
            made.push_back({text, yes, no, 0});
            return new PlainYesNoPrompt(nullptr, text, yes, no);
        });
    // Called once before the directory settings are read and once after, so made[0] is the notice
    // without an address and made[1] the question. Nobody answers either prompt, so the address is
    // not fetched.
    client->ShowPatchPrompt();
    Settings({{"VESK3-1-PatchUrl", "http://h/p"}, {"VESK3-1-PatchFilename", "p.exe"}});
    ASSERT_TRUE(client->HasPatchUrl());
    client->ShowPatchPrompt();
    // Put back before the checks that follow, because a failed ASSERT leaves the test at once.
    SetMessagePromptMakers(nullptr, nullptr);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].text, LookupString("PatchAvailNoURL"));
    EXPECT_EQ(made[0].okay, kDeclined);
    EXPECT_EQ(made[1].text, LookupString("PatchAvailable"));
    // 26 is the code after which the download script is run, as the end-to-end test does by hand.
    // No sends the same code as the plain notice's button.
    EXPECT_EQ(made[1].yes, 26u);
    EXPECT_EQ(made[1].no, kDeclined);
    EXPECT_EQ(services.pushed.size(), 2u);
}

TEST_F(PatchDownload, TheScriptOpensTheScreenOnTheDirectorysNameAndAddressAndItListens) {
    root.Write("p.bin", Pattern(3000, 1));
    Settings({{"VESK3-1-PatchUrl", Address(web, "p.bin")}, {"VESK3-1-PatchFilename", "p.bin"}});
    QenDownloadStatusPrompt* screen = nullptr;
    // Hands the screen to the test as well, since it is made in the middle of RunQenDownloadScript
    // and not by a call of the test's own.
    services.makeScreen = [&] { return screen = Screen(); };
    client->SetDownloadStopMark(true);
    client->RunQenDownloadScript();
    EXPECT_EQ(services.lines, (std::vector<std::string>{"run qendownload.con"}));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(client->next, screen);
    EXPECT_FALSE(client->DownloadStopMark()) << "each download clears the mark";
    ASSERT_NE(screen->ProgressText(), nullptr);
    EXPECT_STREQ(screen->ProgressText()->text.Text(), "") << "emptied when the screen takes it";
    ASSERT_NE(screen->ProgressBar(), nullptr);
    // The application is the owner: the close of the screen, then 28 with the file's name.
    ASSERT_TRUE(RunToEnd(*screen));
    EXPECT_TRUE(Saved("p.bin"));
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kSaved}));
    EXPECT_EQ(recorder->texts.back(), "downloads/p.bin");
    EXPECT_EQ(client->next, nullptr);
    // The fixture still owns the closed screen, and the message finds its way to the client
    // although next no longer points back.
    screen->HandleMessage(lobby::kDownloadStopMark, 0, 0);
    EXPECT_TRUE(client->DownloadStopMark());
}

TEST_F(PatchDownload, OnlyAValidSignatureKeepsTheFile) {
    const std::string patch = Pattern(25000, 2);
    // The file's name is signed along with its bytes: the last case signs the same bytes with the
    // same key for q.bin, and that signature must not pass for p.bin.
    const testservice::Bytes good = testservice::SignPatch(privateKey, patch, "p.bin");
    // The damaged copies below rely on this size: 40 bytes is cut short of it and 5000 is far past
    // it.
    ASSERT_EQ(good.size(), 64u);
    testservice::Bytes flipped = good;
    flipped[3] ^= 0x80;
    std::string changed = patch;
    changed[12345] ^= 1;
    testservice::Bytes padded = good;
    // The first 64 bytes are still the valid signature, so the length is the only thing wrong with
    // this one.
    padded.resize(5000);
    const auto text = [](const testservice::Bytes& b) { return std::string(b.begin(), b.end()); };
    const struct {
        const char* what;
        bool signedByService; // else the bare server, which signs nothing
        std::string served;
        // Written beside the patch as p.bin.sig. With the signing server it has to win over the
        // server's own signature, or the flipped and the cut case would be kept.
        std::optional<std::string> signatureFile;
        bool kept;
    } cases[] = {
        {"signed by the service", true, patch, std::nullopt, true},
        {"a valid signature on disk", false, patch, text(good), true},
        {"a flipped bit", true, patch, text(flipped), false},
        {"cut short", true, patch, text(good).substr(0, 40), false},
        {"no signature", false, patch, std::nullopt, false},
        {"a byte changed after signing", true, changed, text(good), false},
        {"past the signature's limit", true, patch, text(padded), false},
        {"made for another name", true, patch, text(testservice::SignPatch(privateKey, patch, "q.bin")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file kept by an earlier case would otherwise satisfy Saved in a later one that
        // downloads nothing.
        std::filesystem::remove_all(folder / "downloads");
        // Not every case writes a signature: without this, "no signature" would be served the cut
        // one left by the case before it.
        std::filesystem::remove(root / "p.bin.sig");
        root.Write("p.bin", c.served);
        if (c.signatureFile) root.Write("p.bin.sig", *c.signatureFile);
        recorder->codes.clear();
        recorder->texts.clear();
        services.prompts.clear();
        services.promptOwners.clear();
        QenDownloadStatusPrompt* screen = Started("p.bin", Address(c.signedByService ? web : bare, "p.bin"));
        ASSERT_TRUE(RunToEnd(*screen));
        EXPECT_FALSE(Part("p.bin"));
        EXPECT_EQ(Saved("p.bin"), c.kept);
        if (c.kept) {
            EXPECT_EQ(folder.Read("downloads/p.bin"), c.served);
            EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kSaved}));
            EXPECT_EQ(recorder->texts.back(), "downloads/p.bin");
            EXPECT_TRUE(services.prompts.empty());
            EXPECT_EQ(client->next, nullptr);
            // A kept file has closed the screen already, so there is no notice to dismiss.
            continue;
        }
        EXPECT_TRUE(recorder->codes.empty()) << "no 28, and the screen stays for the notice";
        EXPECT_EQ(services.prompts, Errors());
        // The notice is opened in the screen's name, so that its button's message comes back to
        // the screen and not to the application.
        EXPECT_EQ(services.promptOwners.back(), screen);
        // The notice's button cancels the screen.
        screen->HandleMessage(lobby::kDownloadCancel, 0, 0);
        Deliver();
        EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kDeclined}));
        EXPECT_EQ(client->next, nullptr);
    }
}

TEST_F(PatchDownload, AFileFoundCurrentIsCheckedAgain) {
    const std::string patch = Pattern(15000, 3);
    root.Write("p.bin", patch);
    int64_t served = 0;
    // The time is read once after the file is written and reused for both rounds.
    ASSERT_TRUE(plat::GetFileTime(root / "p.bin", &served));
    for (bool altered : {false, true}) {
        SCOPED_TRACE(altered ? "altered" : "intact");
        std::filesystem::remove_all(folder / "downloads");
        std::string part = patch;
        // Changes one bit and keeps the length.
        if (altered) part[7] ^= 0x10;
        folder.Write("downloads/p.bin.part", part);
        // The part file now has the served file's time and length in both rounds, so neither tells
        // the altered copy from the intact one. Only the signature check can.
        ASSERT_TRUE(plat::SetFileTime(folder / "downloads/p.bin.part", served));
        recorder->codes.clear();
        services.prompts.clear();
        // The transcript must have grown by the end: a complete file on disk does not excuse the
        // client from asking the server.
        const size_t before = service.Transcript(web).size();
        QenDownloadStatusPrompt* screen = Started("p.bin", Address(web, "p.bin"));
        ASSERT_TRUE(RunToEnd(*screen));
        EXPECT_GT(service.Transcript(web).size(), before);
        EXPECT_EQ(Saved("p.bin"), !altered);
        EXPECT_FALSE(Part("p.bin"));
        EXPECT_EQ(services.prompts.empty(), !altered);
    }
}

TEST_F(PatchDownload, ProgressCountsTheBytesWithTotalZeroWithoutALength) {
    // Sees the progress events on their way from the client to the screen.
    struct Tap : MessageTarget {
        void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                          uint32_t length, uintptr_t connection, uint32_t port) override {
            // The event carries two 32-bit words, the count and then the total, so anything under
            // 8 bytes is not read. They are copied out because a byte pointer promises no
            // alignment.
            if (type == kLobbyPatchProgress && length >= 8) {
                uint32_t words[2];
                std::memcpy(words, data, sizeof words);
                progress.emplace_back(words[0], words[1]);
            }
            // Passed on unchanged whatever its type, so the screen still sees the events that end
            // the download.
            screen->OnNetMessage(sequence, target, sender, type, data, length, connection, port);
        }
        MessageTarget* screen = nullptr;
        std::vector<std::pair<uint32_t, uint32_t>> progress;
    };
    root.Write("p.bin", Pattern(35000, 4));
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with a length" : "without one");
        std::filesystem::remove_all(folder / "downloads");
        recorder->codes.clear();
        services.prompts.clear();
        // Only the second round serves the file without its length, so there the total has to stay
        // 0 while the count goes on.
        if (!withLength) service.SetSwitch(web, {testservice::Action::HttpNoLength, 0, 1, {}});
        QenDownloadStatusPrompt* screen = Started("p.bin", Address(web, "p.bin"));
        Tap tap;
        tap.screen = screen;
        // Set after Started, which has just pointed next at the screen itself, and before the
        // first frame runs.
        client->next = &tap;
        ASSERT_TRUE(RunToEnd(*screen));
        ASSERT_EQ(recorder->codes, (std::vector<uint32_t>{7, kSaved}));
        ASSERT_EQ(tap.progress.size(), 3u) << "past 10000, 20000 and 30000 bytes";
        for (size_t i = 0; i < tap.progress.size(); ++i) {
            // The data arrives in pieces that need not end on a threshold, so only bounds can be
            // checked: the second event, i = 1, must be above 20000 and at most 35000.
            EXPECT_GT(tap.progress[i].first, 10000u * (i + 1));
            EXPECT_LE(tap.progress[i].first, 35000u);
            EXPECT_EQ(tap.progress[i].second, withLength ? 35000u : 0u);
        }
        // No fourth event marks the end of the 35000 bytes, so the text and the bar are measured
        // against the last event seen and not against the size of the file.
        char expected[128];
        CheckedFormat(expected, sizeof expected, LookupString("DownloadProgressFmt"),
                      {tap.progress.back().first, tap.progress.back().second});
        EXPECT_STREQ(screen->ProgressText()->text.Text(), expected);
        EXPECT_EQ(screen->ProgressBar()->value, static_cast<int32_t>(tap.progress.back().first));
        EXPECT_EQ(screen->ProgressBar()->maximum, static_cast<int32_t>(tap.progress.back().second));
    }
}

TEST_F(PatchDownload, NamesThatAreNotPlainAreRefusedBeforeAnythingIsFetched) {
    // These climb out of the folder, start at the root, name a subfolder with either kind of
    // slash, or name nothing at all.
    for (const char* name : {"../x", "/abs/x", "a/b", "a\\b", ""}) {
        SCOPED_TRACE(name);
        services.prompts.clear();
        // Cleared in each round, so that an empty transcript at the end speaks for this name
        // alone.
        service.ClearTranscript(web);
        QenDownloadStatusPrompt* screen = Started(name, Address(web, "p.bin"));
        // Checked before any frame has run, so the refusal has to come from Start itself.
        EXPECT_EQ(services.prompts, Errors());
        EXPECT_EQ(services.promptOwners.back(), screen);
        // Twenty short frames give a request that was wrongly begun the time to reach the server
        // and show in the transcript.
        for (int i = 0; i < 20; ++i)
            screen->Update(), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(service.Transcript(web).empty());
    }
    // The places the names would have led to: ../x seen from downloads is x in the working folder,
    // and a/b needs a folder a below downloads.
    EXPECT_FALSE(plat::FileExists(folder / "x"));
    EXPECT_FALSE(plat::DirectoryExists(folder / "downloads/a"));
}

TEST_F(PatchDownload, AHostAloneStartsNothingAndTheScreenWaitsForCancel) {
    QenDownloadStatusPrompt* screen = Started("p.bin", "http://127.0.0.1");
    // A fixed number of frames, because RunToEnd waits for a code or a notice and here neither may
    // come.
    for (int i = 0; i < 20; ++i)
        screen->Update();
    Deliver();
    EXPECT_TRUE(services.prompts.empty());
    EXPECT_TRUE(recorder->codes.empty());
    EXPECT_EQ(client->next, screen);
    screen->HandleMessage(lobby::kDownloadCancel, 0, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kDeclined}));
    EXPECT_EQ(client->next, nullptr);
}

TEST_F(PatchDownload, CancelWhileTheBodyComesSendsTheCancelCodeAndNothingMore) {
    // The largest body of these tests, with a single Update before the cancel, so that the cancel
    // comes while the download is still under way.
    root.Write("p.bin", Pattern(200000, 5));
    QenDownloadStatusPrompt* screen = Started("p.bin", Address(web, "p.bin"));
    screen->Update();
    screen->HandleMessage(lobby::kDownloadCancel, 0, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kDeclined}));
    EXPECT_EQ(client->next, nullptr);
    // The download goes on to its end; nobody hears of it.
    for (int i = 0; i < 400; ++i)
        client->Pump(), std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop gave the download at least 0.8 seconds, 400 rounds of 2 milliseconds, with the
    // client pumped directly because the closed screen is no longer updated. A late code would be
    // heard here.
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kDeclined}));
    // Even a correctly signed file is not kept under its final name once the screen was cancelled.
    EXPECT_FALSE(Saved("p.bin"));
}

TEST_F(PatchDownload, ABodyPastTheCapFails) {
    // The header announces 1073741825 bytes, one more than 1 GiB (1073741824), while only four
    // follow, so the cap can be tried without sending a large body.
    QenAPI::test::OneAnswerServer server("HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\nxxxx");
    QenDownloadStatusPrompt* screen = Started("p.bin", "http://" + server.Server() + "/p.bin");
    ASSERT_TRUE(RunToEnd(*screen));
    EXPECT_EQ(services.prompts, Errors());
    EXPECT_FALSE(Part("p.bin"));
    EXPECT_FALSE(Saved("p.bin"));
}

TEST_F(PatchDownload, ThePatchKeySettingNamesTheKeyInPlaceOfTheDataFolders) {
    root.Write("p.bin", Pattern(2000, 6));
    // Another publisher's key in the data folder: the service's signature must not pass under it.
    folder.Write("data/patchkey.pub", DataFile("patchkey.pub").substr(0, 30) + "broken\n-----END PUBLIC KEY-----\n");
    QenDownloadStatusPrompt* screen = Started("p.bin", Address(web, "p.bin"));
    ASSERT_TRUE(RunToEnd(*screen));
    EXPECT_EQ(services.prompts, Errors());
    // Left in place, the first run's notice would end the second RunToEnd on its first frame.
    services.prompts.clear();
    recorder->codes.clear();
    // The unusable key stays in the data folder, so success now shows that the named key is used
    // in its place.
    folder.Write("keys/publisher.pub", DataFile("patchkey.pub"));
    // Written while the client is already running, so the setting has to be read after its start.
    // The path has a backslash although the file was written with a slash, and both must lead to
    // the same file.
    folder.Write("vesk.ini", "[VESK]\nPatchKey=keys\\publisher.pub\n");
    screen = Started("p.bin", Address(web, "p.bin"));
    ASSERT_TRUE(RunToEnd(*screen));
    EXPECT_TRUE(services.prompts.empty());
    EXPECT_TRUE(Saved("p.bin"));
}

TEST_F(PatchDownload, TheScreenHalfWay) {
    PromptTest::Screen(800, 600);
    UseGeneratedFont("Baz_15pt_Lt_BLUE_Prompt");
    UseGeneratedFont("Hel_11pt_gray_general_text");
    UseBuilt("Okay_prompt.bmp");
    UseBuilt("btn_pw_cancel.bmp");
    // Makes the prompt type known by name, which Open needs when it comes to the script's prompt
    // line.
    lobby::RegisterQenDownloadStatusPrompt();
    // The shipped script, line by line as the console runs it.
    std::ifstream script(std::string(VESK_DATA_DIR) + "/qendownload.con");
    QenDownloadStatusPrompt* screen = nullptr;
    for (std::string line; std::getline(script, line);) {
        // Unlike Screen(), this opens the prompt on the fake stack, which draws it below and gives
        // it up when it is popped.
        if (line.rfind("prompt ", 0) == 0) screen = dynamic_cast<QenDownloadStatusPrompt*>(Open(line.c_str() + 7));
        const size_t open = line.find('"'), close = line.rfind('"');
        if (screen && line.rfind("promptctrl", 0) == 0 && open != std::string::npos && close > open)
            Add(screen, line.substr(open + 1, close - open - 1).c_str());
    }
    ASSERT_NE(screen, nullptr);
    client->next = screen;
    // An address with no file after the host starts no download, as an earlier test shows, so the
    // only progress is the event made by hand below.
    screen->Start(client, "p.bin", "http://127.0.0.1", recorder.get(), kSaved, kDeclined);
    // Count first, then total: 1750000 of 3500000 puts the bar at exactly half.
    uint32_t half[2] = {1750000, 3500000};
    // Sends the event through an inbox, so the screen takes it as a lobby message and the bar is
    // not set directly.
    LobbyInbox inbox(*screen);
    inbox.Add(std::make_unique<LobbyEvent>(kLobbyPatchProgress, half, static_cast<uint32_t>(sizeof half)));
    inbox.Dispatch();
    ASSERT_EQ(screen->ProgressBar()->value, 1750000);
    // Lays a flat colour under the prompts, so the picture does not depend on what the sprite held
    // before.
    game->FillSprite(game->screenSprite, 0x181008, nullptr, 1.0f);
    fake->stack.Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "download_half_way.png");
    // The screen goes before the client it listens to, as it does in the program.
    while (fake->stack.Count() > 0)
        fake->stack.Pop(false);
    // The popped screen must not stay the client's target when TearDown releases the client.
    client->next = nullptr;
}

// The whole way from the login: a service whose valid versions leave this one out offers the
// patch, yes downloads it, the signature holds, the application is told the file's name, and
// nothing was started or opened.
class PatchEndToEnd : public session_test::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        services.app = recorder.get();
        SetSessionServices(&services);
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        // The web server first: the directory names its port.
        testservice::InstanceConfig web;
        web.name = "web";
        web.role = testservice::Role::Http;
        web.httpRoot = root.path();
        web.patchKey = DataFile(testservice::kPatchKeyFile);
        ASSERT_GE(service.AddInstance(web), 0);
        // The service gets a copy of its data, because directory.txt is changed below and the
        // original must stay as it is for other tests.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_TESTSERVICE_DATA))
            if (entry.is_regular_file())
                data.Write(entry.path().filename().string(), DataFile(entry.path().filename().string()));
        std::string directory = DataFile("directory.txt");
        const std::string accepted = "VESK3-1-ValidVersions 2.1;";
        // The exact text has to be there: replace would throw if find came back with npos.
        ASSERT_NE(directory.find(accepted), std::string::npos);
        // The accepted versions become 2.0 and 2.2, which leaves out 2.1, and two more settings
        // name the patch's address and file. Port(0) is the web server because it was added first,
        // and its port is asked for before the service starts.
        directory.replace(
            directory.find(accepted), accepted.size(),
            "VESK3-1-ValidVersions 2.0;2.2;\nobject /Vesk3/Vesk3/Settings VESK3-1-PatchUrl http://127.0.0.1:" +
                std::to_string(service.Port(0)) +
                "/vesk-2.2.bin\nobject /Vesk3/Vesk3/Settings VESK3-1-PatchFilename vesk-2.2.bin");
        data.Write("directory.txt", directory);
        testservice::StandardOptions options;
        options.dataDir = data.path();
        std::string error;
        // Adds the standard servers to the same service, after the web server, so that one keeps
        // index 0 and the directory server is looked up by name.
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        root.Write("vesk-2.2.bin", Pattern(45000, 9));
        previousFolder_ = plat::GetCurrentDirectory();
        folder.Write("data/kver.pub", DataFile("kver.pub"));
        folder.Write("data/patchkey.pub", DataFile("patchkey.pub"));
        // Points the client at the test's own directory server, and is in place before the client
        // is created.
        folder.Write("vesk.ini", "[DirectoryServers]\nServer1=127.0.0.1:" +
                                     std::to_string(service.Port(service.FindInstance("dir"))) + "\n");
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
        // Makes the program's real prompts here, with their owners, so that a key pressed in the
        // test sends its code the way it would in play.
        SetMessagePromptMakers(
            [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t code,
               const char* font) -> PromptBase* { return new OkayPrompt(owner, text, pausing, code, font); },
            [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t yes,
               uint32_t no) -> PromptBase* { return new YesNoPrompt(owner, text, pausing, yes, no); });
        LobbyClient::CreateInstance();
        client = LobbyClient::Instance();
        ASSERT_NE(client, nullptr);
    }
    // The prompts and screens go first, then the client, then the core, and the service they
    // talked to stops last.
    void TearDown() override {
        services.pushed.clear();
        screens.clear();
        LobbyClient::ReleaseInstance();
        core.Stop();
        service.Stop();
        SetMessagePromptMakers(nullptr, nullptr);
        plat::SetCurrentDirectory(previousFolder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }
    // The screen gets just the one control given and stays in screens until TearDown, so the login
    // screen is still alive after the download screen has replaced it on top.
    template <class T> T* Screen(const char* control) {
        auto* screen = new T(nullptr, GameSize{64, 64}, 0);
        screens.emplace_back(screen);
        Add(screen, control);
        return screen;
    }
    // Frames until the recorder has heard the code; false after ten seconds.
    bool FramesUntil(uint32_t code) {
        // Looks for one code among all that were heard, because others, such as the 7 of a closing
        // screen, come before it.
        for (int i = 0; i < 5000; ++i) {
            if (services.top) services.top->Update();
            client->Pump();
            Deliver();
            for (uint32_t c : recorder->codes)
                if (c == code) return true;
            Advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    QenAPI::QenAPICore core{true, true, false};
    PatchServices services;
    std::unique_ptr<GameTables> tables;
    plat::test::TempDir folder, root, data;
    testservice::TestService service;
    LobbyClient* client = nullptr;
    std::vector<std::unique_ptr<PromptBase>> screens;

private:
    std::string previousFolder_;
};

TEST_F(PatchEndToEnd, ARejectedVersionOffersThePatchAndYesKeepsTheVerifiedFileWithoutStartingIt) {
    // This screen has the bar but no text control, so the download has to manage without one.
    services.makeScreen = [this]() -> PromptBase* {
        return Screen<QenDownloadStatusPrompt>("progress 6 0 0 ((prgProgress 0 0 100 10 255 0 255 0 1 1 0 1)"
                                               "255 255 255 0 160 0 32 32 32)");
    };
    auto* login = Screen<lobby::QenLoginStatus>(
        "container 6 0 0 ((ctrStatus 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 255 255))");
    // The login screen starts as the top prompt; the script's screen takes its place later.
    services.top = login;
    client->StartLogin("tester", "test", recorder.get(), 14001, 14002, 14003);
    // The message of the day comes first; reading it lets the version check go on.
    for (int i = 0; i < 5000 && services.pushed.empty(); ++i) {
        login->Update();
        client->Pump();
        Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exactly one prompt so far, the message of the day; the offer must not come until it has been
    // read.
    ASSERT_EQ(services.pushed.size(), 1u);
    login->HandleMessage(lobby::kMotdRead, 0, 0);
    Deliver();
    // The application is told 7 and then 25. No application runs here to act on them, so the test
    // shows the offer itself.
    EXPECT_EQ(services.events, (std::vector<uint32_t>{7, 25}));
    ASSERT_TRUE(client->VersionRejected());
    ASSERT_TRUE(client->HasPatchUrl());

    // Event 25, then yes: the application's event 26 closes the prompts and runs the script.
    client->ShowPatchPrompt();
    ASSERT_EQ(services.pushed.size(), 2u);
    auto* offer = dynamic_cast<YesNoPrompt*>(services.pushed.back().get());
    ASSERT_NE(offer, nullptr);
    EXPECT_STREQ(offer->Question(), LookupString("PatchAvailable"));
    // Emptied so that the last code checked below can come only from the answer to the offer.
    recorder->codes.clear();
    offer->OnKeyDown('Y', 0);
    Deliver();
    ASSERT_FALSE(recorder->codes.empty());
    EXPECT_EQ(recorder->codes.back(), 26u);
    // The recorder only notes 26, so the test takes the application's next step and runs the
    // script itself.
    client->RunQenDownloadScript();
    // Shows that the script's screen became the top prompt; FramesUntil updates whatever is on
    // top.
    ASSERT_NE(services.top, login);
    ASSERT_TRUE(FramesUntil(kSaved));
    EXPECT_EQ(recorder->texts.back(), "downloads/vesk-2.2.bin");
    // Compared byte for byte with the file the server handed out.
    EXPECT_EQ(folder.Read("downloads/vesk-2.2.bin"), root.Read("vesk-2.2.bin"));
    EXPECT_FALSE(plat::FileExists(folder / "downloads/vesk-2.2.bin.part"));
    // The headless platform keeps lists of programs started and targets opened; both must be
    // empty, since a verified patch is only saved and reported.
    EXPECT_TRUE(plat::headless::StartedPrograms().empty());
    EXPECT_TRUE(plat::headless::OpenedTargets().empty());
}

} // namespace
