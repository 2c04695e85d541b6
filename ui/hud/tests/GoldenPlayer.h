#pragma once
// An officer of the red pair (role 1), for tests that may not include the entity headers.
class GameEntity;

GameEntity* NewRedOfficer();
void DeletePlayer(GameEntity* player);
