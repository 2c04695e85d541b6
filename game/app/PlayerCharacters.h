#pragma once
// The characters of the running game as the quit prompt and the take-over
// read them. The games install it while a game runs; without it no player
// is down and nobody can be taken over.
#include <cstdint>

class PlayerCharacters {
public:
    virtual ~PlayerCharacters() = default;
    // The local player's character is down (state 3 or 4).
    virtual bool IsLocalPlayerDown() const = 0;
    // The HUD's take-over order row: 0, 1 or 2.
    virtual int32_t OrderRow() const = 0;
    // The characters, in the order the game lists them.
    virtual int32_t Count() const = 0;
    // Below 10 for a character of the roster.
    virtual int32_t RosterSlot(int32_t index) const = 0;
    // The roster slot the character stands for.
    virtual int32_t StandsForSlot(int32_t index) const = 0;
    virtual bool IsPlayerControlled(int32_t index) const = 0;
    virtual int32_t Health(int32_t index) const = 0;
    // The new controller: the local client's id, or 10 for computer control.
    virtual void SetController(int32_t index, int32_t clientId) = 0;
    // The character the local player controls now; -1 for none.
    virtual int32_t LocalCharacter() const = 0;
};

PlayerCharacters* ThePlayerCharacters();
void SetPlayerCharacters(PlayerCharacters* characters);
