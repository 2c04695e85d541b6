#pragma once
// One officer of the player's making for multiplayer games, as "mpofc.dat"
// keeps it: names, years, race, two guns with their ammunition split, grenade
// and charge counts, skin and camouflage.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/data/Str.h"

class OfficerProfile {
public:
    // Fills the profile from the lines of one record of "mpofc.dat"
    // (OfficerProfileFile.h); numbers a line lacks take the defaults of the
    // reader (years 20, race 0, counts 10).
    void Parse(std::string_view record);
    // The record in the version 2 form; an empty gun, skin or camouflage name is written "0".
    std::string Format() const;

    Str firstName;
    Str lastName;
    Str nickName;
    int32_t years = 20;
    int32_t race = 0;
    Str gun1;
    int32_t ammo11 = 10, ammo12 = 10;
    Str gun2;
    int32_t ammo21 = 10, ammo22 = 10;
    int32_t flashbangs = 10;
    int32_t csGas = 10;
    int32_t c2 = 10;
    Str skin;
    Str camo;
};
