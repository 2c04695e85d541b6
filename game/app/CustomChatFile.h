#pragma once
// The reader and writer of "CustomChat.dat", over a table of kCustomChatLines lines.
#include <cstdio>

#include "game/app/CustomChatLine.h"

// Fills slots 1 to 9 of each page from the open file; null, or the text of
// the last bad line's error.
const char* ReadCustomChat(CustomChatLine* table, FILE* file);
void WriteCustomChat(const CustomChatLine* table, FILE* file);
