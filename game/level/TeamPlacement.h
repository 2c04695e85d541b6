#pragma once
// The server start's placement pass: the officers of the roster at their
// officer starts by role and entry port, one character of each group of
// equally named character starts, all made as characters from generated
// key=value texts; then every start and the acting level entity go.
#include <cstdint>

class Career;
class GameEntity;
class char_start;

// Character numbers are one byte and 255 is "none": a start beyond this is left out.
inline constexpr int32_t kLastCharacterNumber = 254;
inline constexpr int32_t kMaxStartsOfOneName = 1000;

// The pass, acting for the level's unnamed worldspawn. A null career answers
// through the mission queries.
void CollectCharacterStarts(GameEntity& worldSpawn, Career* career);
// The officer of roster position 0..9 (officer number 68 + position).
void SpawnTeamAtStarts(Career* career, int32_t officer, int32_t position);
// The character of one start; 1 when it was made, and the number then advanced.
int SpawnCharacterAtStart(char_start& start, int32_t& nextNumber);
void DeleteOfficerStarts();
void DeleteCharacterStarts();
