#pragma once
// The prompt screens' sounds and music, one for the whole process. Sounds
// play from a ring of three instances, so the fourth stops the first. The
// music is a stack of wishes, each under a key (a prompt or the application):
// the newest key's track plays looped, and removing it brings back the one
// below from its start. Names are tried as they stand, then with ".wav" and
// ".cmp"; a name with no file plays nothing.
#include <cstdint>

// Starts the sound on the ring's next slot.
void PlayPromptSound(const char* name);
// Clears the ring and its slot (the first generic prompt of a run does).
void ClearPromptSoundRing();

// An existing entry of the key keeps its place; a new one goes on top.
void SetPromptMusic(const char* music, const void* key);
void RemovePromptMusic(const void* key);
// Starts what the top entry asks for; nothing starts while a game runs or
// loads, but the choice is remembered.
void UpdatePromptMusic();
// The music last chosen; "" for none.
const char* CurrentPromptMusic();
// The newest entry's music when the key is that entry's; null otherwise.
const char* HeadPromptMusicOf(const void* key);

// Where the current screen is read from; null reads the application's. For tests.
using PromptScreenSource = int32_t (*)();
void SetPromptScreenSource(PromptScreenSource source);

// Back to the state of a fresh process: no music, no entries, the ring empty,
// the instance counter at 1. For tests.
void ResetPromptAudio();
