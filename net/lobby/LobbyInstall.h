#pragma once
// Puts the pre-game session behind the application: event 21's record, the
// set-up screen, the "LANJoinStatus", "OpsPrompt" and "LANLobby" prompt
// classes, the game browsers, and the command line's -host and -join.
#include <cstdint>
#include <string>

void InstallLobby();

// "ADDR:PORT": a dotted IPv4 address (network order out) and a port of 1..65532.
bool ParsePeer(const std::string& text, uint32_t& address, uint16_t& port);
