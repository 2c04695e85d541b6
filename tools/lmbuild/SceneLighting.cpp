/*
 * Lights one scene file: starts a temporary engine on the scene's folder, loads the scene, builds
 * its lightmaps, then loads the scene again to confirm that the file carries them. One scoped
 * object owns the engine state, so each early return after its creation also tears it down. The
 * result code tells a scene that was lit before from a failure, and the message is filled in on
 * every way out.
 */
#include "tools/lmbuild/SceneLighting.h"

#include <filesystem>
#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/NullGame.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/scene/GLightmapBuilder.h"
#include "engine/scene/GScene.h"
#include "engine/world/GWSolid.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/window.h"

namespace lmbuild {
namespace {

// Textures and lightmap pages are display surfaces, so the tool's engine has a
// small 3-D window of its own on the headless backend.
class ToolGame : public NullGame {
public:
    int OnInit() override {
        SelectRenderer(0);
        return SetWindowSize(640, 480, 1, 0);
    }
};

// The engine's state the tool sets up, taken down again on every way out.
struct ToolEngine {
    // The current directory is saved before anything changes it. The file manager is in place
    // before Init runs, and the switch to the scene's folder comes last.
    explicit ToolEngine(const std::string& folder) : previousFolder(plat::GetCurrentDirectory()) {
        InstallRasterizerHooks();
        CreateEngineServices();
        auto* disk = new GFileSystem;
        disk->IndexDirectory(folder.c_str(), 0, nullptr, 0);
        files = new FileManagerList;
        files->Add(disk);
        gEngineGlobals->fileManager = files;
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "LightmapToolWindow";
        plat::RegisterClass(wc);
        window = plat::CreateWindowEx(0, wc.className, "lmbuild", plat::WS_OVERLAPPEDWINDOW, 0, 0, 648, 507, 0);
        game = new ToolGame;
        gEngineGlobals->game = game;
        game->Init(window, 0);
        plat::SetCurrentDirectory(folder);
    }
    // The globals are cleared along with the objects they point to. The game goes first, while the
    // file list and the window it was given still exist.
    ~ToolEngine() {
        // The game object's tables unload the scene first, which deletes its scratch copy.
        if (gEngineGlobals->game == game) {
            delete game;
            gEngineGlobals->game = nullptr;
        }
        if (gEngineGlobals->fileManager == files) gEngineGlobals->fileManager = nullptr;
        delete files;
        if (window) plat::DestroyWindow(window);
        delete gEngineGlobals->dispatcher;
        gEngineGlobals->dispatcher = nullptr;
        delete gEngineGlobals->machineInfo;
        gEngineGlobals->machineInfo = nullptr;
        plat::SetCurrentDirectory(previousFolder);
    }
    // The destructor deletes through raw pointers, so a copy would free them twice.
    ToolEngine(const ToolEngine&) = delete;
    ToolEngine& operator=(const ToolEngine&) = delete;

    std::string previousFolder;
    FileManagerList* files = nullptr;
    plat::HWND window = nullptr;
    NullGame* game = nullptr;
};

bool LoadedLit(GEngine& engine, ResourceHandle h) {
    GWSolid* world = engine.GetSceneWorld(h);
    return world && world->lightmapsLoaded;
}

} // namespace

LightResult LightSceneFile(const std::string& path, int quality, std::string& message) {
    const std::filesystem::path file(path);
    // With an error code passed, a filesystem failure counts as no file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        message = "cannot read " + path;
        return LightResult::Failed;
    }
    if (file.extension() != ".scn") {
        message = path + " is not a scene file (.scn)";
        return LightResult::Failed;
    }
    // Made absolute before the engine changes the current directory. Started in /work, maps/a.scn
    // gives the folder /work/maps and the name a; a bare a.scn would otherwise have an empty
    // parent.
    const std::string folder = std::filesystem::absolute(file, ec).parent_path().string();
    const std::string name = file.stem().string();
    ToolEngine tool(folder);
    GEngine& engine = *tool.game;

    ResourceHandle h = engine.FindOrCreateScene(name.c_str(), 1, 0);
    GScene* scene = engine.GetScene(h);
    if (!scene || !scene->World()) {
        message = path + " has no world solid";
        return LightResult::Failed;
    }
    // Tested before the light count, so a lit scene without lights still counts as lit already.
    if (LoadedLit(engine, h)) {
        message = path + " is lit already";
        return LightResult::AlreadyLit;
    }
    if (scene->LightCount() == 0) {
        message = name + " does not contain any lights";
        return LightResult::Failed;
    }
    const auto builder = std::make_unique<GLightmapBuilder>();
    // This function writes no file itself; it relies on Build to store the result, which the
    // reload below checks.
    if (!builder->Build(scene, scene->Lights(), quality)) {
        message = "the lightmaps of " + path + " were not built";
        return LightResult::Failed;
    }
    // Read back as the game will: the file on disk must now carry the lightmaps.
    engine.UnloadScene(h);
    h = engine.FindOrCreateScene(name.c_str(), 1, 0);
    if (!LoadedLit(engine, h)) {
        message = "the lit scene could not be written to " + path;
        return LightResult::Failed;
    }
    message = path + ": " + std::to_string(scene->LightCount()) + " lights, " +
              std::to_string(builder->PoolUsed() - 1) + " bytes of lightmaps";
    return LightResult::Lit;
}

} // namespace lmbuild
