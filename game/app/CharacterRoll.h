#pragma once
// What the score table and the match-end test read of the client game's
// characters. The application installs its own over the client game; without
// one there are no characters and the game screen is not shown.
#include <cstdint>

inline constexpr int32_t kSuspectCharType = 3;

struct ScoreCharacter {
    int32_t score = 0;
    int32_t timesDied = 0;
    int32_t goodKills = 0;
    int32_t badKills = 0;
    int32_t evacuations = 0;
    float health = 100.0f;
    float deadTime = 0.0f; // game seconds; 0 while it has not died
    int32_t charType = 0;
    int32_t charId = 10;     // a player's roster slot 0-9, 10 or more for the others
    int32_t playerSlot = -1; // the roster slot of the player it belongs to
    bool clientControlled = false;
    bool firstSide = false;
    bool active = true;
    float respawnWait = 0.0f; // seconds
};

class CharacterRoll {
public:
    virtual ~CharacterRoll() = default;
    virtual bool IsGameScreenShown() const { return false; }
    virtual int32_t CharacterCount() const { return 0; }
    virtual ScoreCharacter CharacterAt(int32_t /*index*/) const { return {}; }
    // The game time in seconds.
    virtual float GameTime() const { return 0.0f; }
};

// Null: the default answers above.
void SetCharacterRoll(const CharacterRoll* roll);
const CharacterRoll& TheCharacterRoll();
