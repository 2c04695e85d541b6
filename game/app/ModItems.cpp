/*
 * Hands out an "Items" block row by row, seeking the section on the first call and staying
 * finished afterwards.
 */
#include "game/app/ModItems.h"

const char* ModItemLines::Next() {
    if (done_) return nullptr;
    if (!inBlock_) {
        inBlock_ = true;
        done_ = !reader_.SeekSection("Items");
    }
    while (!done_ && reader_.NextLine()) {
        const char* line = reader_.Line();
        if (line[0] == '}') break;
        if (line[0] != '{') return line;
    }
    done_ = true;
    return nullptr;
}
