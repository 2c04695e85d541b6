/*
 * Prepares a world for item tests: it swaps the effects view for a recorder, adds rows to shipped
 * tables in memory and spawns the people and throwables that a test steps through frames. SetUp
 * keeps the former view and TearDown puts it back before the world goes, since the recorder dies
 * with the fixture. LoadRooms loads the scene itself and then pairs each room with its handle for
 * lookups by point.
 */
#include "ItemWorldSupport.h"

#include <fstream>
#include <iterator>

#include "engine/FileManager.h"
#include "game/characters/Char.h"
#include "game/data/GunDataTable.h"
#include "game/entity/EntityRecord.h"
#include "game/level/Cell.h"

namespace testworld {

void ItemWorld::SetUp() {
    TestWorld::SetUp();
    memory = dynamic_cast<MemoryFiles*>(files->At(0));
    ASSERT_NE(memory, nullptr) << "the test building's own files come first";
    previousEffects = &TheEffectsView();
    SetEffectsView(&effects);
}

void ItemWorld::TearDown() {
    SetEffectsView(previousEffects);
    TestWorld::TearDown();
}

bool ItemWorld::LoadRooms() {
    if (!LoadScene()) return false;
    // What the level itself started as it loaded (its rain) is not the test's.
    effects.serverEffects.clear();
    // Slots can be empty, so a missing record is skipped like an entity that is no cell.
    for (int32_t slot = 0; slot < server.main.Count(); ++slot) {
        EntityRecord* record = server.main.At(slot);
        if (auto* room = record ? dynamic_cast<cell*>(record->entity) : nullptr)
            server.cells.emplace_back(room->mHandle.value, room);
    }
    return !server.cells.empty();
}

void ItemWorld::AddLines(const char* file, const char* section, const std::string& lines) {
    std::string& text = memory->files[file];
    // The shipped file is read only while the copy in memory is empty, so later calls add to
    // earlier lines.
    if (text.empty()) {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + file);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << file << " " << section;
    const size_t end = text.find("\n}", at);
    ASSERT_NE(end, std::string::npos) << file << " " << section;
    // The lines go after the line break and before the closing brace. They must end in a line
    // break themselves, or a later call will not find the brace at the start of a line.
    text.insert(end + 1, lines);
}

Char* ItemWorld::Person(const char* body, const char* position, const char* origin) {
    return AsChar(SpawnServer(body, {{"TargetName", std::string(body) + position},
                                     {"Position", position},
                                     {"Skin", "figure"},
                                     {"Origin", origin}}));
}

throwable* ItemWorld::Thrown(Keys keys) {
    return dynamic_cast<throwable*>(SpawnServer("throwable", std::move(keys)));
}

bool ItemWorld::StepUntilRest(throwable& t, int frames) {
    for (int i = 0; i < frames && t.mFalling.value; ++i)
        Step();
    return t.mFalling.value == 0;
}

int32_t ItemWorld::GunIndex(const char* name) const {
    int32_t index = -1;
    GetGunData(name, &index);
    return index;
}

} // namespace testworld
