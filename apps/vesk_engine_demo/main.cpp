// The engine's demo driver: the demo building and the figure, without the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DriverGame.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/sound/SoundStartup.h"
#include "engine/world/WorldRender.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keyscript.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

constexpr int kTitleStringId = 1000;
constexpr int kIconId = 223;
constexpr int kMinWidth = 320, kMinHeight = 240;
// Sizes past this are taken for mistakes, like sizes below the minimum.
constexpr int kMaxSide = 16384;

int sFrameLimit = 0;
bool sSoftware = false;
const char* sShotPath = nullptr; // headless: the last presented frame is written there
std::FILE* sLog = nullptr;       // -log: what the driver loaded, the keys it got, the engine's messages

// A whole decimal number, or -1.
long ParseCount(const char* text) {
    if (!text || !*text) return -1;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value >= 0 && value <= 0x7FFFFFFF) ? value : -1;
}

void WriteLogLine(const char* line) {
    if (!sLog) return;
    std::fprintf(sLog, "%s\n", line);
    // Flushed line by line: a fatal error ends the process without closing the file.
    std::fflush(sLog);
}

GEngine* CreateDriverGame(char**, int) {
    auto* game = new DriverGame(sFrameLimit, sSoftware);
    game->SetLog(WriteLogLine);
    return game;
}

// Headless runs are the same every time: the clock moves by one frame's time before each frame,
// and the script's keys are pressed before the frames they name.
void DriveHeadless(plat::KeyScript& script) {
    plat::headless::FreezeClock(0);
    plat::headless::SetIdleSource([&script, lastFrame = 0]() mutable {
        auto* game = dynamic_cast<DriverGame*>(gEngineGlobals->game);
        if (!game) return;
        // Asked whenever the queue runs dry: once per frame is what counts.
        const int frame = game->FramesDrawn() + 1;
        if (frame == lastFrame) return;
        lastFrame = frame;
        plat::headless::AdvanceTime(DriverGame::kHeadlessFrameMs);
        for (uint32_t key : script.TakeDue(frame)) {
            plat::headless::KeyDown(key);
            plat::headless::KeyUp(key);
        }
    });
}

// The content folder, walked with its subfolders.
FileManagerList* MakeFiles(const std::string& folder) {
    auto* disk = new GFileSystem;
    disk->IndexDirectory(folder.c_str(), 1, nullptr, 0);
    auto* files = new FileManagerList;
    files->Add(disk);
    return files;
}

} // namespace

int main(int argc, char** argv) {
    plat::Initialise();
    EngineGlobals& g = *gEngineGlobals;
    // A person gets a window by default; -fullscreen asks for the whole screen.
    g.fullScreen = 0;
    // The build's content folder unless -data names another.
    std::string dataFolder = VESK_DATA_DIR;
    const char* logPath = nullptr;
    plat::KeyScript script;
    bool scripted = false;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argv[i];
    }
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-window") == 0) {
            g.fullScreen = 0;
        } else if (std::strcmp(word, "-fullscreen") == 0) {
            g.fullScreen = 1;
        } else if (std::strcmp(word, "-screensize") == 0 && i + 2 < argc) {
            long width = ParseCount(argv[i + 1]);
            long height = ParseCount(argv[i + 2]);
            if (width >= kMinWidth && height >= kMinHeight && width <= kMaxSide && height <= kMaxSide) {
                g.gameWidth = static_cast<int32_t>(width);
                g.gameHeight = static_cast<int32_t>(height);
            }
            i += 2;
        } else if (std::strcmp(word, "-shot") == 0 && i + 1 < argc) {
            sShotPath = argv[++i];
        } else if (std::strcmp(word, "-software") == 0) {
            sSoftware = true;
        } else if (std::strcmp(word, "-data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (std::strcmp(word, "-frames") == 0 && i + 1 < argc) {
            long frames = ParseCount(argv[++i]);
            if (frames > 0) sFrameLimit = static_cast<int>(frames);
        } else if (std::strcmp(word, "-log") == 0 && i + 1 < argc) {
            logPath = argv[++i];
        } else if (std::strcmp(word, "-keys") == 0 && i + 1 < argc) {
            std::string error;
            if (!script.Parse(argv[++i], error)) {
                std::fprintf(stderr, "vesk_engine_demo: %s\n", error.c_str());
                plat::Shutdown();
                return 2;
            }
            scripted = true;
        }
    }
    if (logPath) {
        sLog = std::fopen(logPath, "w");
        if (!sLog) {
            std::fprintf(stderr, "vesk_engine_demo: cannot write the log %s\n", logPath);
            plat::Shutdown();
            return 2;
        }
    }
    if (plat::CurrentBackend() == plat::Backend::Headless)
        DriveHeadless(script);
    else if (scripted)
        std::fprintf(stderr, "vesk_engine_demo: -keys is for headless runs; ignored\n");

    plat::RegisterResourceString(kTitleStringId, "VESK");
    plat::RegisterIcon(kIconId);
    if (!plat::DirectoryExists(dataFolder)) {
        std::fprintf(stderr, "vesk_engine_demo: no content folder %s; the demo building is not shown\n", dataFolder.c_str());
        const std::string line = "error: no content folder " + dataFolder;
        WriteLogLine(line.c_str());
    }
    FileManagerList* files = MakeFiles(dataFolder);
    SetFileManager(files);
    InstallSoundHooks();
    InstallRasterizerHooks();
    InstallWorldRenderHooks();
    RunApplication(1, 0, commandLine.c_str(), 1, CreateDriverGame, 0, 0, kTitleStringId, kIconId, "Vesk3Window");
    ShutdownApplication();
    SetFileManager(nullptr);
    delete files;
    // No frame to write means nothing was presented: that is a failure.
    bool shotFailed =
        sShotPath && plat::CurrentBackend() == plat::Backend::Headless && !plat::headless::SaveLastFramePng(sShotPath);
    if (shotFailed) WriteLogLine("error: no frame to write");
    plat::headless::SetIdleSource(nullptr);
    plat::Shutdown();
    if (sLog) std::fclose(sLog);
    sLog = nullptr;
    return shotFailed ? 1 : 0;
}
