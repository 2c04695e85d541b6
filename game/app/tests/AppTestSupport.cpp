/*
 * Puts a small set of game tables into files held in memory and surrounds each test with its own
 * game state and setup links. The base fixture is set up first, then the tables are written and
 * the two globals are pointed at the fixture's members. Teardown undoes this in reverse order.
 */
#include "AppTestSupport.h"

namespace apptest {

namespace {

// A "Guns" line: name, kind and the two ammunition slots; the other words are those of any plain gun.
std::string GunLine(const char* name, int kind, const char* first, const char* second) {
    return std::string(name) + " 1.5 0 0.25 90 shot shot2 flash flash2 " + first + " " + second + " dry 15 " +
           std::to_string(kind) + " 2.5 (1,2,3) 30 0 0.5 1.25 2 1.5 0 1 1 " + name + "\n";
}

} // namespace

void PutStandardTables(tabletest::MemoryFiles& files) {
    files.Put("ammodefs.dat", "AmmoDefs\n{\nnato 1 1 0 0 0 1 1 Nato\nbean 1 1 1 0 0 1 1 Bean bag\n}\n"
                              "AmmoVsBody\n{\n}\nAmmoVsMaterials\n{\n}\n");
    files.Put("sprites.dat", "Sprites\n{\nnone x 0 facing 0 0 1 1 1 255 normal\n}\n");
    // A slot gives the ammunition and two counts. The shotgun, kind 2, has its counts in the last
    // place, so its slots give 5 and 3.
    files.Put("guns.dat", "Guns\n{\n" + GunLine("pistol", 0, "(nato,3,0)", "()") +
                              GunLine("rifle", 1, "(nato,4,0)", "(bean,2,0)") +
                              GunLine("shotgun", 2, "(nato,0,5)", "(bean,0,3)") + "}\n");
    files.Put("mpmodels.dat", "MPModels\n{\nred 0 Red\nblue 1 Blue\nnavyman 1 Navy man\n}\nMPModelArmor\n{\n}\n");
    files.Put("camo.dat", "Camos\n{\ntrack 0 tr Track\nnavy 1 nv Navy\nurban 1 ur Urban\n}\nCamoTexOverrides\n{\n}\n");
    files.Put("Maps.dat", "Maps\n{\nlobby 1 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 "
                          "lobby_desc lobby\n}\n");
}

void AppTest::SetUp() {
    MissionTableTest::SetUp();
    PutStandardTables(*files);
    SetGameStateSource(&state);
    SetSetupLinks(&links);
}

void AppTest::TearDown() {
    // The setup is reset while its links and state source are still installed.
    state.setup.Reset();
    SetSetupLinks(nullptr);
    SetGameStateSource(nullptr);
    MissionTableTest::TearDown();
}

PlayerInfo* AppTest::AddPlayer(const char* name, int32_t clientId, int32_t slot, bool local) {
    auto* player = new PlayerInfo();
    player->setup = &state.setup;
    // The fifth value follows the slot, so slot 2 gets 102.
    player->Set(name, clientId, slot, 0, 100 + slot, 0, 0, 0, local ? 1 : 0);
    state.setup.AddPlayer(player);
    return player;
}

} // namespace apptest
