#pragma once
// The server start's placement step: the placement the game's type and
// scenario choice select, on the navigation database.
class GameServer;

// Makes and loads the navigation database when it is missing, deletes the
// map's starts the placement replaces and runs it. A map whose navigation
// data cannot be loaded keeps its own starts: nothing could be placed.
void RunStartPlacement(GameServer& server);
