#pragma once
// The record every front-end menu message carries: who sent it, the word it
// acts on, the action code and the values that go with some actions. The
// application builds these to open menu screens by name.
#include <cstdint>

#include "game/data/Str.h"

struct MenuCommand {
    MenuCommand() = default;
    // State 5 (leave a button's state alone) and empty texts.
    MenuCommand(const char* sender, const char* command, int32_t action, uintptr_t param = 0, uint8_t deleteAfter = 0)
        : Sender(sender), Command(command), Action(action), Param(param), DeleteAfter(deleteAfter) {}

    Str Sender;
    Str Command;
    int32_t Action = 0;
    // The handle (registry index and serial packed by MenuHandle) of the object a reply goes to.
    uintptr_t Param = 0;
    int32_t State = 5;
    // 1: the record is freed once handled (or dropped undelivered).
    uint8_t DeleteAfter = 0;
    Str Text1, Text2, Text3;
    uint8_t Flag = 0;
    int32_t Number = 0;
};
