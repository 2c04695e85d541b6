#include "game/entity/ReceiveLink.h"

#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"

void ReportReceiveFault(ReceiveLink* from, const char* text) {
    if (from && from->IsRemote()) {
        TheEntityApp().ConsoleText(text);
        from->Drop(text);
        return;
    }
    GameError("%s", text);
}

bool MayRunClientEntityCommand(int32_t clientId) {
    EntityApp& app = TheEntityApp();
    return app.AreCheatsOn() && app.IsHostOwnClient(clientId);
}
