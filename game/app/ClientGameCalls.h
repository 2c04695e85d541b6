#pragma once
// The client game as the application starts, feeds and stops it, held by the
// application as a layer.
#include <cstdint>

class EntityParams;
class NetInbox;
class PlayerInfo;
class UIElement;

UIElement* CreateClientGame();
void DeleteClientGame(UIElement* client);
// Null for a layer that is no client game.
NetInbox* ClientGameInbox(UIElement* client);
void ConnectClientGame(UIElement* client, PlayerInfo& player);
void StartClientMission(UIElement* client);
void StopClientReceiving(UIElement* client);
void SpawnClientEntity(UIElement* client, int32_t sceneEntity, int32_t lightIndex, const EntityParams& params);
// The client's links, then its own queue, into the inbox.
void PollClientGame(UIElement* client, NetInbox& inbox);
// To the server (10), on the stream.
void SendToServerGame(UIElement* client, uint32_t type, const void* data, uint32_t size);

// What the client game's mission start asks of the application, while a game
// runs; null functions uninstall the link.
using ClientMissionLoad = void (*)(bool loadTables, bool clientSide, bool aiProgress);
using ClientsReadyQuery = bool (*)();
void SetClientMissionHooks(ClientMissionLoad load, ClientsReadyQuery allClientsReady);
