/*
 * Supplies a working menu layer: CreateMenuLayer asks the installed factory first and otherwise
 * makes a StandInMenuDialog. The dialog starts no game itself; a key press becomes a GameMessage
 * addressed by the owner's registry index and serial, and posted through the dispatcher. Drawing
 * and key handling read the engine globals afresh at each call and do nothing while the object
 * they need is null.
 */
#include "game/app/StandInMenu.h"

#include "game/app/MenuCommand.h"

#include <cstring>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "platform/constants.h"

namespace {
constexpr uint32_t kStartSingleEvent = 4;
constexpr uint32_t kQuitPromptEvent = 19;
constexpr uint32_t kBackground = 0x00201008;
constexpr uint32_t kTitleColour = 0x0040C0FF;
constexpr uint32_t kLineColour = 0x00C0C0C0;
} // namespace

StandInMenuDialog::StandInMenuDialog(const char* fileName, const RegisteredObject* owner) : owner_(owner) {
    FileManagerList* files = gEngineGlobals->fileManager;
    if (!files || !files->Find(fileName, nullptr, 0)) GEngine::ErrorOpening(nullptr, fileName);
}

// argument1 is a pointer carried as an integer, so the code, the size and null are checked before
// the cast. Names are kept in order of arrival, repeats included.
void StandInMenuDialog::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != 0 || argument2 != 4 || !argument1) return;
    const auto* command = reinterpret_cast<const MenuCommand*>(argument1);
    commands_.emplace_back(command->Command.Text());
}

int32_t StandInMenuDialog::OnKeyDown(uint32_t key, uint32_t) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    if (!owner_ || !dispatcher) return 0;
    if (key == plat::VK_RETURN) {
        // The size counts the closing zero, so "demo" gives 5. kDemoMap is static, so the pointer
        // stays good while the message waits.
        const size_t size = std::strlen(kDemoMap) + 1;
        dispatcher->PostObjectMessage(new GameMessage(owner_->RegistryIndex(), owner_->Serial(), kStartSingleEvent,
                                                      reinterpret_cast<uintptr_t>(kDemoMap), size, 1));
        return 1;
    }
    if (key == plat::VK_ESCAPE) {
        dispatcher->PostObjectMessage(
            new GameMessage(owner_->RegistryIndex(), owner_->Serial(), kQuitPromptEvent, 0, 0, 0));
        return 1;
    }
    return 0;
}

void StandInMenuDialog::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!engine || !IsVisible()) return;
    engine->FillScreenRects(kBackground, nullptr, 0);
    const int32_t width = gEngineGlobals->gameWidth, height = gEngineGlobals->gameHeight;
    // The offsets are fixed pixels: at 640 by 480 the title goes to 304, 160 and the help line to
    // 180, 200.
    plat::Point at{width / 2 - 16, height / 3};
    engine->DrawSpriteText(engine->screenSprite, "VESK", &at, kTitleColour, kTransparentTextBackground);
    at = {width / 2 - 140, height / 3 + 40};
    engine->DrawSpriteText(engine->screenSprite, "Enter: play the demo map   Esc: quit", &at, kLineColour,
                           kTransparentTextBackground);
}

namespace {
MenuLayerFactory gMenuLayerFactory = nullptr;
}

void InstallMenuLayerFactory(MenuLayerFactory factory) {
    gMenuLayerFactory = factory;
}

MenuLayer* CreateMenuLayer(const char* fileName, const RegisteredObject* owner) {
    if (gMenuLayerFactory) return gMenuLayerFactory(fileName, owner);
    return new StandInMenuDialog(fileName, owner);
}
