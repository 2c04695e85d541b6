#pragma once
// The score table's and the match-end test's view of the running client
// game's characters. Without it installed the roll is empty, and a deathmatch
// ends the moment it starts, for want of contenders.

// Installs the roll over the client game (once per process).
void InstallClientCharacterRoll();
