#pragma once
// A copy of the demo building for the end-to-end runs: its source edited block by
// block, compiled and lit beside the build's textures, and put in a game folder as
// a mod that replaces the demo scene.
#include <filesystem>
#include <functional>
#include <string>

namespace democopy {

// The whole file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// A new game folder under the system's temporary folder, its name the prefix and a random number, whose
// "vesk.ini" finds the build's content.
std::filesystem::path NewGameFolder(const std::string& prefix);

// folder/Scenarios/raid.scn: a co-op scenario of the demo map that starts the team in the
// lobby and puts one suspect, "boss", in the office.
void WriteRaidScenario(const std::filesystem::path& folder);

// How often `what` occurs in `text`, overlaps included.
size_t Count(const std::string& text, const std::string& what);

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

} // namespace democopy
