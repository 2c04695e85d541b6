/*
 * Sorts requests and faults that arrive over a link by how far their source is trusted to act, and
 * reaches the console through TheEntityApp.
 */
#include "game/entity/ReceiveLink.h"

#include <cstdio>

#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"

// A null link counts as local, so it ends in GameError. The console text goes out before Drop,
// which expects the reason to be there already.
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

void RefuseClientRequest(int32_t clientId, int32_t entityIndex, const char* entityName, uint32_t code,
                         const char* why) {
    // snprintf cuts a longer line to 199 characters and a terminator.
    char line[200];
    std::snprintf(line, sizeof line, "Server: refused code %u of client %d for entity %d '%s': %s", code, clientId,
                  entityIndex, entityName ? entityName : "", why ? why : "");
    // The console's lines reach the debug log too: one line each.
    TheEntityApp().ConsoleText(line);
}
