// The ".ccm" file: the 72-byte records of every cube of every AI cell and a
// trailer whose place ties the file to the scene's cell geometry.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

// Picks the rooms that get a cell of their own. A null and an empty associated name both mean
// there is none.
bool IsAICellPrimary(NavRoom& room) {
    GVector a = room.BoundBox1();
    const char* associated = room.AssociatedCell();
    return a.x < 1e8f && room.MultiLevels() != 2 && (!associated || !*associated);
}

// Undoes the door states set for a build. Each way out of LoadOrBuildCellMap after that point has
// to call it.
void ReturnDoorsToStart() {
    NavWorld& world = TheNavWorld();
    for (int i = 0, n = world.DoorCount(); i < n; ++i)
        if (NavDoor* door = world.DoorAt(i)) door->ApplyStartState();
}

} // namespace

// Puts the file beside the scene by swapping the last four characters of the path found:
// "maps/a.scn" gives "maps/a.ccm". If the scene isn't found, the bare map name is used.
std::string CubeCellMap::OutputPath(const char* mapName) {
    std::string base = mapName ? mapName : "";
    char found[260] = {};
    FileManagerList* files = gEngineGlobals->fileManager;
    std::string scene = base + ".scn";
    if (files && files->Find(scene.c_str(), found, sizeof found)) {
        size_t n = std::strlen(found);
        // A scene inside an archive has no path of its own: the file goes to the working directory.
        if (n > 4) return std::string(found, n - 4) + ".ccm";
    }
    return base + ".ccm";
}

// Measures all the cells, then either reads their cubes from the file or builds them and writes
// it. A file that is present but out of sync fails the call even when building is allowed; only an
// absent one leads to a build.
bool CubeCellMap::LoadOrBuildCellMap(const char* mapName, bool allowBuild) {
    bool result = false;
    int64_t total = 0;
    cellCount = 0;
    builtThisRun = 0;
    NavWorld& world = TheNavWorld();
    std::vector<NavRoom*> primaries;
    for (int i = 0, n = world.RoomCount(); i < n; ++i)
        if (NavRoom* room = world.RoomAt(i); room && IsAICellPrimary(*room)) primaries.push_back(room);
    // Allocates at least one cell, so the array exists even for a scene without AI rooms.
    cells.reset(new CubeCell[primaries.size() ? primaries.size() : 1]);
    // The count is 16 bits wide. Rooms beyond 32767 get no cell, and the check after the loop then
    // fails the call.
    cellCount = static_cast<int16_t>(primaries.size() > 32767 ? 32767 : primaries.size());
    // Must come before the file is checked, since the total number of cubes tells where the
    // trailer lies.
    for (int i = 0; i < cellCount; ++i) total += cells[i].MeasureCell(primaries[size_t(i)]);

    const std::string name = std::string(mapName ? mapName : "") + ".ccm";
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> stream(files ? files->Open(name.c_str()) : nullptr);
    if (stream) {
        // With 10 cubes the trailer is expected at byte 720. If the scene's geometry now yields
        // another count, the four bytes read there should not match.
        const int64_t offset = int64_t(kCubeRecordSize) * total;
        uint8_t trailer[4] = {};
        // An offset beyond 32 bits is refused before the cast could cut it short.
        bool inSync = offset <= 0xFFFFFFFFll && stream->Seek(static_cast<uint32_t>(offset)) &&
                      stream->Read(trailer, 4) == 4;
        // Put together byte by byte, lowest first, the same order the writer uses, whatever the
        // machine's own byte order.
        uint32_t value = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
                         uint32_t(trailer[3]) << 24;
        if (!inSync || value != kCellMapTrailer) {
            stream.reset();
            GEngine::Warning(nullptr, "Cube Cell Map %s is out of sync with the .scn file.  AI Not Initialized.",
                             mapName ? mapName : "");
            return false;
        }
        result = true;
        // The check left the stream at the end of the trailer, while the cells read their records
        // from the start, one after another.
        stream->Seek(0);
    } else if (!allowBuild) {
        GEngine::Warning(nullptr,
                         "Cube Cell Map %s does not exist or is out of sync with the .scn file.  AI Not Initialized.",
                         mapName ? mapName : "");
        return false;
    } else {
        // Set before any door is touched, so that the failure exits below know they must put the
        // doors back.
        builtThisRun = 1;
        for (int i = 0, n = world.DoorCount(); i < n; ++i)
            if (NavDoor* door = world.DoorAt(i)) door->SetState(2);
    }

    int initialised = 0;
    for (int i = 0; i < cellCount; ++i) {
        // The stream is null during a build. When reading, the cells must go in this same order,
        // as the file has no index.
        if (!cells[i].InitCubes(primaries[size_t(i)], static_cast<uint16_t>(i), stream.get())) {
            if (builtThisRun) ReturnDoorsToStart();
            return false;
        }
        ++initialised;
    }
    if (initialised < int(primaries.size())) {
        if (builtThisRun) ReturnDoorsToStart();
        return false;
    }

    // Nothing is written until every cell has succeeded, so a cancelled or failed build leaves no
    // partial file.
    if (!stream) {
        std::vector<uint8_t> bytes;
        bytes.reserve(size_t(total) * kCubeRecordSize + 4);
        for (int i = 0; i < cellCount; ++i)
            for (int32_t k = 0; k < cells[i].cubeCount; ++k) {
                uint8_t record[kCubeRecordSize];
                cells[i].cubes[k].WriteRecord(record);
                bytes.insert(bytes.end(), record, record + kCubeRecordSize);
            }
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(kCellMapTrailer >> (8 * b)));
        const std::string out = OutputPath(mapName);
        // The map name comes from data: it never names a file outside the game folder.
        bool allowed = out != name || plat::IsContainedPath(out);
        // If the write is refused or fails, the call returns false although the cells in memory
        // are complete.
        result = allowed && plat::WriteFileAtomic(out, bytes.data(), bytes.size());
    }
    if (builtThisRun) ReturnDoorsToStart();
    // The log tells which file the AI runs on.
    if (stream && result) DebugPrint("Cube Cell Map %s read: %d AI cells", name.c_str(), int(cellCount));
    return result;
}

// Ahead of the build's progress text the game may name its screen sprite for full-screen drawing.
ResourceHandle gBuildProgressSprite = 0;

// Shows the progress and also polls for a cancel, so a build can be stopped only as often as this
// is called. Returns false only after the user has confirmed.
bool CubeCellMap::ShowBuildProgress(const NavRoom* room, int cellIndex, const char* activity) {
    char line[300];
    if (room)
        std::snprintf(line, sizeof line, "Cell %s: %d of %d.  Performing %s", room->Name(), cellIndex, cellCount,
                      activity);
    else
        std::snprintf(line, sizeof line, "VESK3");
    GEngine* game = gEngineGlobals->game;
    if (game) {
        // In full screen without a sprite the text goes to the window title instead.
        if (gEngineGlobals->fullScreen && gBuildProgressSprite) {
            plat::Point origin{0, 0};
            game->DrawSpriteText(gBuildProgressSprite, line, &origin, 0xFFFFFF, 0x000000);
        } else if (game->window) {
            plat::SetWindowText(game->window, line);
        }
    }
    plat::Msg msg;
    // 27 is the Escape key.
    if (plat::PeekMessage(&msg, true, plat::WM_KEYDOWN, plat::WM_KEYDOWN) && msg.wParam == 27) {
        int answer = plat::MessageBox(game ? game->window : nullptr, "Cancel .ccm file creation?", "Create .ccm file",
                                      plat::MB_YESNO | plat::MB_ICONQUESTION);
        if (answer == plat::IDYES) return false;
    }
    return true;
}
