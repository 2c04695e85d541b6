#include "game/entity/ReceiveLink.h"

#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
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

int RunClientEntityCommand(GameEntity& entity, const char* text, int32_t clientId) {
    if (!MayRunClientEntityCommand(clientId)) return 0;
    return entity.RunCommandText(text, nullptr);
}
