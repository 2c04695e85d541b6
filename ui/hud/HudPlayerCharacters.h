#pragma once
// The quit prompt's and the take-over's view of the running game: the client
// game's characters, the HUD root's player and its prompt role as the take-over
// order row. A take-over is asked of the server through each character's
// control request (its own client id to take, 10 to let go); the client game
// follows the player to the character the server gives him.
class PlayerCharacters;

// The characters of the client game as the application reads them (never null).
PlayerCharacters& HudPlayerCharacters();
