#pragma once
// What the client game reads of the setup record's players, kept apart from
// the message code: the pre-game protocol and the game link share a few names.
#include <cstdint>

class NetTransport;

// The name of the player with that client id; null when there is none.
const char* ClientPlayerName(int32_t clientId);
// Marks the player with that client id as gone; false when there is none.
bool MarkClientPlayerGone(int32_t clientId);
// The host's address as the setup record knows it (network order); 0 when unknown.
uint32_t SetupHostAddress();
// The local player's record takes the direct link (send) and the fourth (receive) transport.
void SetLocalPlayerDirectTransport(NetTransport* transport);
void SetLocalPlayerFourthTransport(NetTransport* transport);
// The lowest client id among the human players of the game who have not left, another machine's before
// the host's own (client 0); -1 for none.
int32_t LowestJoinedClientId();
