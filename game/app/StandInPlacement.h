#pragma once
// The server start's scenario placement step, before the placement pass.
class GameServer;

// The placement the setup selects, deleting the map's starts first as it
// says. Without a navigation database nothing can be placed, so the map's
// own starts are kept.
void RunStartPlacement(GameServer& server);
