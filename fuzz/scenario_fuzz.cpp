// A scenario file from outside through the reader, then every answer the
// list gives about what it kept.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/GMemStream.h"
#include "game/app/ScenarioList.h"

// Loads the input as one scenario file, then selects the first scenario's map and the first
// scenario, and asks for its characters' weapons and start texts, the entry point names and the
// officers' rooms. An input that fails to load ends there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    GMemStream stream;
    if (!stream.OpenOnBuffer(text.data(), static_cast<uint32_t>(text.size()), false, GStream::kRead)) return 0;
    ScenarioList list;
    if (!list.LoadScenarioFile(stream, "fuzzed.scn")) return 0;
    // at() throws if a successful load left no group or no scenario, which ends the run.
    const Scenario& scenario = *list.Groups().at(0)->scenarios.at(0);
    list.SelectMap(scenario.mapName.Text());
    list.SelectScenarioByIndex(0);
    for (const ScenarioCharacter& character : scenario.characters) {
        int32_t w, a, w2, a2;
        list.GetCharacterWeapons(character.name.Text(), w, a, w2, a2);
        CharacterStartTexts(character);
    }
    for (int32_t side = 0; side < 2; ++side)
        list.EntryPointName(side, 0);
    for (const ScenarioStartEntry& entry : scenario.officerStarts)
        PickRoom(entry);
    return 0;
}
