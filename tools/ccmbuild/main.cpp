// ccmbuild DATA_DIR MAP [-check] [-route X,Y,Z X,Y,Z]...: starts MAP the way
// the game does, headless, in a scratch game folder over DATA_DIR, and at the
// first navigation load builds the cell map instead: MAP.ccm beside the scene
// and AIDebug.txt beside it. -check also validates the waypoint nodes and the
// cube paths; every text they print makes the exit code 1. -route asks the
// built map for a path between two world points and prints its waypoints, so
// a level's author sees the way the AI would walk. A fatal map error ends the
// game with its text on standard error and exit code 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "ai/nav/AIPath.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavGameWorld.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "game/app/GameApp.h"
#include "game/entity/GameError.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "ui/menus/MenuDialog.h"

namespace {

namespace fs = std::filesystem;

bool gCheck = false;
struct RouteRequest {
    GVector from, to;
};
std::vector<RouteRequest> gRoutes;
fs::path gDataDir;
fs::path gScratch;
std::vector<std::string> gTexts;

void KeepText(const char* line) {
    gTexts.emplace_back(line ? line : "");
}

void RemoveScratch() {
    if (gScratch.empty()) return;
    std::error_code ignored;
    plat::SetCurrentDirectory(gDataDir.string());
    fs::remove_all(gScratch, ignored);
    gScratch.clear();
}

// "X,Y,Z" in world units.
bool ParsePoint(const std::string& text, GVector& out) {
    char tail = 0;
    return std::sscanf(text.c_str(), "%f,%f,%f%c", &out.x, &out.y, &out.z, &tail) == 3 && std::isfinite(out.x) &&
           std::isfinite(out.y) && std::isfinite(out.z);
}

// One request, searched to its end, and its waypoints: world position, cell
// (65535 outside every cell) and whether it is a waypoint node's point.
// False when no path was found.
bool PrintRoute(const CubeCellMap& map, const RouteRequest& request) {
    GridPoint from, to, none;
    WorldToGrid(request.from, from);
    WorldToGrid(request.to, to);
    PathPointArray noAvoid(20);
    AIPath path;
    bool ok = path.FindPath(from, to, none, none, noAvoid, true);
    // The search's deadline is the frame's; a tool has time, so it resumes until the search ends.
    for (int guard = 0; ok && path.state >= 4 && guard < 100000; ++guard)
        ok = path.Continue();
    ok = ok && path.state >= 1 && path.state <= 3;
    std::printf("route %g,%g,%g to %g,%g,%g: %s\n", request.from.x, request.from.y, request.from.z, request.to.x,
                request.to.y, request.to.z, ok ? "found" : "none");
    if (!ok) return false;
    AIPath walk;
    walk.CopyFrom(path);
    GridPoint g;
    for (int guard = 0; guard < 4096 && walk.GetCurrentWaypoint(g); ++guard) {
        GVector w;
        GridToWorld(g, w);
        bool node = false;
        for (int i = 0; i < map.waypointCount && !node; ++i)
            node = GridPointsMatch(map.waypointNodes[i].point, g);
        std::printf("waypoint %d %d %d cell %u%s\n", int(std::lround(w.x)), int(std::lround(w.y)),
                    int(std::lround(w.z)), unsigned(map.FindCellForPoint(w.x, w.y, w.z)), node ? " node" : "");
        walk.AdvanceWaypoint();
    }
    return true;
}

// The database the game makes at its navigation load: the first load builds
// and checks, then the tool ends, so that nothing of the game runs further.
class BuildingCellMap : public CubeCellMap {
public:
    bool Load(int32_t) override {
        SetEntityDebugSink(&KeepText);
        LoadAITuning();
        const bool loaded = CubeCellMap::Load(true);
        std::error_code ignored;
        // The builder's dump goes to the working directory, the scratch folder; it moves beside the scene whole.
        if (fs::exists("AIDebug.txt", ignored) &&
            fs::copy_file("AIDebug.txt", gDataDir / "AIDebug.txt.tmp", fs::copy_options::overwrite_existing, ignored))
            fs::rename(gDataDir / "AIDebug.txt.tmp", gDataDir / "AIDebug.txt", ignored);
        int code = loaded ? 0 : 1;
        if (!loaded) std::fprintf(stderr, "ccmbuild: the cell map of %s could not be built\n", TheNavWorld().MapName());
        if (loaded && gCheck) {
            // The load's own texts come again from the full checks.
            gTexts.clear();
            ValidateWaypointNodes(true);
            ValidateCubePaths(*this);
            for (const std::string& text : gTexts)
                std::printf("%s\n", text.c_str());
            if (!gTexts.empty()) code = 1;
        } else {
            for (const std::string& text : gTexts)
                std::printf("%s\n", text.c_str());
        }
        if (loaded) {
            for (const RouteRequest& request : gRoutes)
                if (!PrintRoute(*this, request)) code = 1;
        }
        if (loaded) {
            int64_t cubes = 0;
            for (int i = 0; i < cellCount; ++i)
                cubes += cells[i].cubeCount;
            std::printf("%s.ccm: %d AI cells, %lld cubes\n", TheNavWorld().MapName(), int(cellCount),
                        static_cast<long long>(cubes));
        }
        std::fflush(stdout);
        std::fflush(stderr);
        RemoveScratch();
        // The game around this call is left as it stands: the tool's work is done.
        std::_Exit(code);
    }
};

CubeCellMapService* MakeBuildingCellMap() {
    auto* map = new BuildingCellMap;
    gCubeCellMap = map;
    return map;
}

int Usage() {
    std::fprintf(stderr, "usage: ccmbuild DATA_DIR MAP [-check] [-route X,Y,Z X,Y,Z]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-check") {
            gCheck = true;
        } else if (option == "-route" && i + 2 < argc) {
            RouteRequest request;
            if (!ParsePoint(argv[i + 1], request.from) || !ParsePoint(argv[i + 2], request.to)) {
                std::fprintf(stderr, "ccmbuild: -route takes two points X,Y,Z\n");
                return 2;
            }
            gRoutes.push_back(request);
            i += 2;
        } else {
            return Usage();
        }
    }
    const std::string map = argv[2];
    // The map name becomes a console line and a file name: one plain word.
    if (map.empty() || map.find_first_of(" \t\r\n;\"/\\") != std::string::npos) {
        std::fprintf(stderr, "ccmbuild: %s is not a map name\n", map.c_str());
        return 2;
    }
    std::error_code error;
    gDataDir = fs::absolute(argv[1], error);
    if (error || !fs::is_directory(gDataDir, error)) {
        std::fprintf(stderr, "ccmbuild: %s is not a folder\n", argv[1]);
        return 2;
    }
    if (!fs::exists(gDataDir / (map + ".scn"), error)) {
        std::fprintf(stderr, "ccmbuild: %s has no %s.scn\n", argv[1], map.c_str());
        return 1;
    }
    // Always a fresh build: a file the scene's cells still match may hold cubes of older geometry.
    fs::remove(gDataDir / (map + ".ccm"), error);
    // A game folder of its own, whose only content path is the data folder.
    gScratch = fs::temp_directory_path() / ("ccmbuild-" + std::to_string(std::random_device{}()));
    fs::create_directories(gScratch, error);
    if (error) {
        std::fprintf(stderr, "ccmbuild: cannot make %s\n", gScratch.string().c_str());
        return 1;
    }
    std::ofstream(gScratch / "vesk.ini") << "[VESK]\nPaths=" << gDataDir.string() << "\n";
    // The game folder is the platform's own idea of the working directory.
    if (!plat::SetCurrentDirectory(gScratch.string())) {
        std::fprintf(stderr, "ccmbuild: cannot enter %s\n", gScratch.string().c_str());
        RemoveScratch();
        return 1;
    }
    std::atexit(&RemoveScratch);
    ::setenv("VESK_PLATFORM", "headless", 1);
    // Long enough for any load; a game that never reaches its navigation load ends after it.
    ::setenv("VESK_HEADLESS_FRAMES", "3000", 1);
    ::unsetenv("VESK_HEADLESS_KEYS");

    plat::Initialise();
    InstallMenus();
    InstallNavigationServices();
    SetCubeCellMapMaker(&MakeBuildingCellMap);
    const std::string commandLine = "-nointro -map " + map;
    WinMain(1, 0, commandLine.c_str(), 1);
    plat::Shutdown();
    std::fprintf(stderr, "ccmbuild: the game ended before %s reached its navigation load\n", map.c_str());
    RemoveScratch();
    return 1;
}
