// The game event sender's command text on the server: each line of the input
// is run as a command ("event <name> [<dest> [<src>]]" and the entity's
// base commands). Nothing may crash, overrun or end the game.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/level/EventSenders.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, "GameEventSender", 0)) {
            record->Release();
            return 0;
        }
    }
    GameEntity* sender = record->entity;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        sender->RunCommandText(text.substr(start, end - start).c_str(), nullptr);
        start = end + 1;
    }
    record->Release();
    return 0;
}
