#pragma once
// What the door and trigger tests share: a probe that keeps the commands the
// target lists send it, a sound sender that keeps what the server plays, and
// doors spawned from a standard set of keys.
#include <cstring>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/data/SoundDataTable.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"

namespace doortest {

// Every command a probe received, as "name:command".
std::vector<std::string>& ProbeLog();

// How many commands the probe of that name received.
int ProbeCount(const char* name);

class SoundRecorder : public GameEntity {
public:
    void PostSound(int32_t soundIndex, const GVector*) override { played.push_back(soundIndex); }
    int Count(const char* name) const {
        int32_t index = 0;
        GetSoundData(name, &index);
        int n = 0;
        for (int32_t p : played)
            n += p == index ? 1 : 0;
        return n;
    }
    std::vector<int32_t> played;
};

class DoorWorld : public testworld::TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // The keys of a shut door spawned at run time (so without a solid, hinged at
    // the origin), 64 wide towards +z, opening 90 degrees at 90 degrees a second;
    // a change with an empty value drops the key.
    static Keys DoorKeys(Keys changes);
    door* SpawnDoor(Keys changes = {});
    GameEntity* SpawnProbe(const char* name);
    // Steps until the server's door has that state; false after three seconds.
    bool StepUntil(const door& d, uint8_t state);
    // The file names of the sounds the client played, in order.
    std::vector<std::string> ClientSoundFiles() const;

    SoundRecorder serverSounds;
};

} // namespace doortest
