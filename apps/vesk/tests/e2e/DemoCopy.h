#pragma once
// A copy of the demo building for the end-to-end runs: its source edited block by
// block, compiled and lit beside the build's textures, and put in a game folder as
// a mod that replaces the demo scene.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace democopy {

// The whole file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// A new game folder under the system's temporary folder, its name the prefix and a random number, whose
// "vesk.ini" finds the build's content.
std::filesystem::path NewGameFolder(const std::string& prefix);

// The keys (menus at 1920 x 1080, the program at 800 x 600) that make a new career from the main
// menu: Career, the standard career, the personal file's names (Anna Kowal, "Ace"), sergeant 2,
// the confirmation, and the board saved as "Test1"; 300 frames are enough.
inline constexpr const char* kNewCareerTest1 =
    "10:move 960 522,12:click 960 522,40:move 1115 663,42:click 1115 663,"
    "80:move 900 300,82:click 900 300,90:type Anna,100:move 900 380,102:click 900 380,"
    "110:type Kowal,120:move 900 460,122:click 900 460,126:type Ace,"
    "140:move 1680 988,142:click 1680 988,170:move 508 423,172:click 508 423,"
    "200:move 1680 988,202:click 1680 988,230:click 1680 988,"
    "260:move 1408 986,262:click 1408 986,270:type Test1,280:move 1076 785,282:click 1076 785";

// folder/Scenarios/raid.scn: a co-op scenario of the demo map that starts the team in the
// lobby and puts one suspect, "boss", in the office.
void WriteRaidScenario(const std::filesystem::path& folder);

// The game's objectives.dat without the demo's arrest and rescue, so that the demo's mission is met from
// its start (no civilian is hurt); empty when the file lacks those lines.
std::string ObjectivesMetAtOnce();

// How often `what` occurs in `text`, overlaps included.
size_t Count(const std::string& text, const std::string& what);

// The big-endian 32-bit word at `at` (a PNG header's width at 16, height at 20); 0 past the end.
uint32_t Big32(const std::string& bytes, size_t at);

// The demo's building source, block by block (blocks end at a blank line): a block
// for which `keep` says no is left out; `edit` may change the others.
std::string EditedDemo(const std::function<bool(const std::string& block)>& keep,
                       const std::function<void(std::string& block)>& edit = {});

// Compiles and lights `source` in folder/scene and installs the scene as
// folder/Mods/<mod>/demo.scn. False, with the tools' output in `error`, on failure.
bool MakeDemoMod(const std::filesystem::path& folder, const std::string& mod, const std::string& source,
                 std::string& error);

// The demo started headless in `folder` (its vesk.ini names the build's content and the mods)
// for `frames` frames with the keys (Enter skips the opening text) and headless orders given;
// its debug notes.
std::string RunDemo(const std::filesystem::path& folder, const std::string& mods, int frames, const std::string& keys,
                    const std::string& orders, const std::string& options = "");

// Scene source for a one-shot timer that, 3 s into the mission, sets off a blast of 500 at the point
// ("x y z") reaching the radius.
std::string BlastAt(const std::string& origin, int radius);

} // namespace democopy
