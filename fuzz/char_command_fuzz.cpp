// A character's command text: each line of the input is run as a command
// of a character spawned from a fixed data file. Nothing may crash, hang,
// overrun or end the game over a name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCharacter.h"
#include "platform/platform.h"

namespace {

// State rows give a state, an event, an action and, where it changes, the next state: comply leads
// from standing to complying, and secure from there to secured. The names inside Play(...) are
// rows of the Animation section, so change the two together.
const char kData[] = "StateTable\n{\n"
                     " standing stand Play(stand)\n standing move Play(walk)\n standing itemtrans ItemTrans\n"
                     " standing itemuse ItemUse\n standing genericuse GenericUse\n standing itemreload ItemReload\n"
                     " standing comply Play(stand) complying\n complying secure Play(stand) secured\n"
                     " standing hide PlayHide hiding\n hiding unhide PlayUnhide\n hiding killed PlayHideDie dead\n"
                     " crouching stand CrouchToStand standing\n downed move DoNothing\n}\n"
                     "InventoryItems\n{\n None 0 0 0 0 use 0 0 0 0 0 0 0\n}\n"
                     "Animation\n{\n"
                     " stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " walk walk lower walk 20 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " use 0 upper 0 50 (0,0,0,0,0,0,0,0,1) 0 0 ItemDone ItemCanceled (0.3=ItemTrigger)\n"
                     " VSK_hide_closet 0 full abs 90 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " VSK_unhide_closet 0 full abs 90 (0,0,0,0,0,0,0,0,1) 0 0 UnhideDone 0 0\n"
                     "}\nTransition\n{\n default default 0.2\n}\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EntityRecord* record = nullptr;
    // Each input gets a new character, so no state carries over from the commands of the last one.
    Char* c = MakeFuzzCharacter(kData, "fuzzed", record);
    if (!c) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // The text is a temporary that ends with this statement. A zero byte inside a line cuts
        // the command short there.
        c->RunCommandText(text.substr(start, end - start).c_str(), nullptr);
        // Without a final newline, end is the text's size and this steps past it, ending the loop.
        // An empty line still runs as an empty command.
        start = end + 1;
    }
    // One frame after the last command, while the record still holds the character, lets whatever
    // the commands left pending run.
    c->Update(0.04f);
    record->Release();
    return 0;
}
