/*
 * Drives the real command interpreter without a window or a running game and records what it did.
 * ExecuteCommand dispatches to the handlers in kTestCommands, which append to TestConsole::calls,
 * while printed text lands in RecordingOutput::lines. ConsoleFixture joins these parts and, from
 * SetUp to TearDown, replaces two process-wide settings: the current directory and the engine's
 * file manager. gEngineGlobals must therefore exist before such a test starts.
 */
#pragma once
// A console with recording output, a settable game and a few test commands
// beside the interpreter's own; a scratch game folder; a resource file source.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/data/ConsoleGame.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"
#include "game/data/KeyNames.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

namespace console_test {

// Copies every line into a string, so the records outlive the caller's buffer. Ends of command
// lines are counted apart and do not show up as empty lines.
class RecordingOutput : public ConsoleOutput {
public:
    void PrintLine(const char* line) override { lines.emplace_back(line); }
    void EndCommandLine() override { ++endedLines; }

    std::vector<std::string> lines;
    int endedLines = 0;
};

// The overrides read and write plain public fields, so a test can preset a state before a command
// and inspect it afterwards. The time divisor has no getter and is read from its field.
class FakeGame : public ConsoleGame {
public:
    bool IsMultiplayer() const override { return multiplayer; }
    uint32_t GetCheatFlags() const override { return cheatFlags; }
    void SetCheatFlags(uint32_t flags) override { cheatFlags = flags; }
    bool IsSoftwareRenderer() const override { return software; }
    int32_t GetLightingMode() const override { return lightingMode; }
    void SetLightingMode(int32_t mode) override { lightingMode = mode; }
    void SetTimeDivisor(float divisor) override { timeDivisor = divisor; }

    bool multiplayer = false;
    uint32_t cheatFlags = 0;
    bool software = false;
    int32_t lightingMode = 3;
    float timeDivisor = 4.0f;
};

// Handlers note what reached them here.
class TestConsole : public ConsoleInterpreter {
public:
    TestConsole(ConsoleOutput& output, ConsoleGame& game);
    std::vector<std::string> calls;
};

// The cast is unchecked. Handlers that use it may be registered just with a TestConsole; with
// another interpreter type the access to calls would be undefined behavior.
inline TestConsole& Recorder(ConsoleInterpreter& console) {
    return static_cast<TestConsole&>(console);
}

inline int32_t CmdEcho(ConsoleInterpreter& console, const char* arguments) {
    Recorder(console).calls.push_back(std::string("echo:") + arguments);
    return 1;
}
// Records first and then returns 0, so a test can tell a refused call from one that did not
// arrive.
inline int32_t CmdFail(ConsoleInterpreter& console, const char* arguments) {
    Recorder(console).calls.push_back(std::string("fail:") + arguments);
    return 0;
}
// Runs its arguments as a nested command line.
inline int32_t CmdExec(ConsoleInterpreter& console, const char* arguments) {
    // Enters the interpreter again while the outer command is still being executed.
    console.ExecuteCommand(arguments);
    return 1;
}
// The typed state is asked for inside the handler, while the command in question is running.
inline int32_t CmdTyped(ConsoleInterpreter& console, const char*) {
    Recorder(console).calls.push_back(console.IsTypedCommand() ? "typed" : "program");
    return 1;
}

// Removes the macro named by its arguments.
inline int32_t CmdUnset(ConsoleInterpreter& console, const char* arguments) {
    console.SetMacro(arguments, "");
    return 1;
}

// The row of null pointers ends the table, as the array is handed over without a length. New
// commands go above it.
inline const ConsoleCommand kTestCommands[] = {
    {"echo", CmdEcho, "records its arguments"},   {"fail", CmdFail, "records its arguments and refuses them"},
    {"exec", CmdExec, "runs its arguments"},      {"typed", CmdTyped, "records whether it came from a typed line"},
    {"unset", CmdUnset, "removes a macro"},       {"mapkey", ConsoleCmdMapKey, ""},
    {"defmacro", ConsoleCmdDefMacro, ""},         {"run", ConsoleCmdRun, ""},
    {"genconscript", ConsoleCmdGenConScript, ""}, {nullptr, nullptr, nullptr},
};

// Defined down here because it needs kTestCommands, whose handlers in turn need the class.
inline TestConsole::TestConsole(ConsoleOutput& output, ConsoleGame& game)
    : ConsoleInterpreter(output, game, GetStandardKeyNames(), kTestCommands) {}

// Supplies texts by exact name, as a resource folder or archive would.
class MemoryFiles : public FileManager {
public:
    explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    GMemStream* Open(const char* name) override {
        auto it = files_.find(name);
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        // The stream is opened with room for exactly the text, filled by Write and then rewound.
        // Without Seek(0) a reader would start behind the last byte.
        stream->OpenOnBuffer(nullptr, static_cast<uint32_t>(it->second.size()), true, GStream::kReadWrite);
        stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        // Reports presence alone and leaves the buffer as an empty string. With size 0 there is no
        // room even for the terminator, so nothing is written.
        if (size) buffer[0] = '\0';
        return files_.count(name) > 0;
    }

private:
    std::map<std::string, std::string> files_;
};

// A console whose game folder is a fresh scratch folder and whose engine file
// manager supplies the given resource texts.
class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = plat::GetCurrentDirectory();
        // Scripts are looked up relative to the current directory, which is how the scratch folder
        // becomes the game folder.
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
        savedFiles_ = gEngineGlobals->fileManager;
        // The list starts empty, so no resource is found until AddResources is called.
        gEngineGlobals->fileManager = &files_;
    }
    void TearDown() override {
        gEngineGlobals->fileManager = savedFiles_;
        // Members are destroyed after TearDown, so the process has left the scratch folder by the
        // time its TempDir goes away.
        plat::SetCurrentDirectory(savedFolder_);
    }

    void AddResources(std::map<std::string, std::string> texts) { files_.Add(new MemoryFiles(std::move(texts))); }
    void Run(const char* line) { console.ExecuteCommand(line); }
    // The printed lines since the last call.
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        lines.swap(output.lines);
        return lines;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        calls.swap(console.calls);
        return calls;
    }

    plat::test::TempDir folder;
    RecordingOutput output;
    FakeGame game;
    // Must stay below output and game: the constructor takes references to both, and members are
    // built in the order of declaration.
    TestConsole console{output, game};

private:
    FileManagerList files_;
    FileManagerList* savedFiles_ = nullptr;
    std::string savedFolder_;
};

using Lines = std::vector<std::string>;

} // namespace console_test
