/*
 * Builds the folders, scenes and command lines that the end-to-end tests run the game with, and
 * reads back what it wrote. A test usually passes a predicate and an edit to EditedDemo, hands the
 * resulting source to MakeDemoMod, then calls RunDemo with the same folder and mod name and
 * searches the returned log. The folder is the only state shared between these steps, so the mod
 * must be installed before the run. The caller owns the folder and removes it.
 */
#include "DemoCopy.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace democopy {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode and raw buffer iterators keep each byte, whitespace included, so images can be
    // compared exactly.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path NewGameFolder(const std::string& prefix) {
    const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    return folder;
}

void WriteRaidScenario(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "Scenarios");
    std::ofstream(folder / "Scenarios" / "raid.scn")
        << "Mission_Info\n{\nMapName\tdemo\nShortName\tRaid\n}\n"
           "Objectives\n{\nsuspect Neutralize 1 OrdertoChaos\n}\n"
           "VESK_Start\n{\nfront\tlobby\n}\nTerr_Start\n{\nback\tstoreroom\n}\n"
           "Characters\n{\nbg1_body\tboss\t\"The Boss\"\tNONE\tp9\t50\tNONE\t0\t90"
           "\t1\t1\t1\t1\t1\t1\t1\t1\t1\toffice\n}\n";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Stepping by one rather than by the length of the match finds overlaps: "aa" in "aaa" counts
    // 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string ObjectivesMetAtOnce() {
    std::string objectives = ReadAll(fs::path(VESK_DATA_DIR) / "objectives.dat");
    for (const std::string line : {"    suspect         Arrest          1   obj_arrest_suspects\n",
                                   "    hostage         Rescue          1   obj_rescue_worker\n"}) {
        const size_t at = objectives.find(line);
        // The match is exact, column spacing included; the empty result tells the caller that the
        // objectives were not removed.
        if (at == std::string::npos) return "";
        objectives.erase(at, line.size());
    }
    return objectives;
}

uint32_t Big32(const std::string& bytes, size_t at) {
    if (bytes.size() < at + 4) return 0;
    uint32_t v = 0;
    // Without the cast, a byte of 0x80 or more could be sign-extended where char is signed and
    // overwrite the higher bytes. Bytes 00 00 03 20 give 800.
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

std::string EditedDemo(const std::function<bool(const std::string&)>& keep,
                       const std::function<void(std::string&)>& edit) {
    std::istringstream in(ReadAll(VESK_DEMO_SOURCE));
    std::string out, block, line;
    // The predicate sees the block before it is edited, with its closing blank line. An empty
    // `edit` is the default, hence the test before the call.
    const auto flush = [&] {
        if (keep(block)) {
            if (edit) edit(block);
            out += block;
        }
        block.clear();
    };
    while (std::getline(in, line)) {
        block += line + "\n";
        if (line.empty()) flush();
    }
    // Files the last block when no blank line follows it. Otherwise the block is empty here, so
    // both callbacks must cope with an empty string.
    flush();
    return out;
}

bool MakeDemoMod(const fs::path& folder, const std::string& mod, const std::string& source, std::string& error) {
    const fs::path work = folder / "scene";
    fs::create_directories(work);
    // Links already present are skipped, since creating one twice would throw when a folder is
    // used for a second build.
    for (const auto& entry : fs::directory_iterator(VESK_DATA_DIR))
        if (entry.path().extension() == ".bmp" && !fs::exists(work / entry.path().filename()))
            fs::create_symlink(entry.path(), work / entry.path().filename());
    std::ofstream(work / "demo.bld") << source;
    const fs::path scene = work / "demo.scn", log = work / "tools.txt";
    // The second tool runs only if the first succeeds, and appends to its log, so `error` holds
    // the output of both.
    const std::string command = "'" VESK_SCENEC "' '" + (work / "demo.bld").string() + "' '" + scene.string() +
                                "' > '" + log.string() + "' 2>&1 && '" VESK_LMBUILD "' '" + scene.string() +
                                "' >> '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        error = ReadAll(log);
        return false;
    }
    const fs::path target = folder / "Mods" / mod;
    fs::create_directories(target);
    fs::copy_file(scene, target / "demo.scn", fs::copy_options::overwrite_existing);
    return true;
}

std::string RunDemo(const fs::path& folder, const std::string& mods, int frames, const std::string& keys,
                    const std::string& orders, const std::string& options) {
    // Replaces any earlier settings file, so each run has just the mods passed to it.
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=" << mods << "\n";
    const fs::path log = folder / "debug.txt";
    // `keys` is joined straight onto the built-in Enter presses, so it must be empty or start with
    // a comma, as in ",500:f5".
    const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                " VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter" + keys + "' VESK_HEADLESS_ORDERS='" +
                                orders + "' timeout 500 '" VESK_BINARY "' -screensize 640 480 -nointro " + options +
                                " -map demo > '" + (folder / "out.txt").string() + "' 2>&1";
    // A non-zero exit, a timeout included, returns this text in place of the log, so a test's
    // failure message shows the program's output.
    if (std::system(command.c_str()) != 0) return "the program failed:\n" + ReadAll(folder / "out.txt");
    return ReadAll(log);
}

// The timer's target list both fires the blast and disables the timer, which makes it go off once.
// Each entity ends with a blank line, the block separator EditedDemo splits on.
std::string BlastAt(const std::string& origin, int radius) {
    return "entity\n    key classname timer\n    key TargetName blast_timer\n    key Frequency \"3\"\n"
           "    key Target \"blast,blast_timer=Disable\"\nend\n\n"
           "entity\n    key classname info_explosion\n    key TargetName blast\n    key Origin \"" +
           origin + "\"\n    key radius \"" + std::to_string(radius) +
           "\"\n    key damage \"500\"\n    key spawnflags \"1\"\nend\n\n";
}

} // namespace democopy
