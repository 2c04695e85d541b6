#pragma once
// What the command interpreter asks of the running game: the cheat word and
// the two settings that some cheats switch. The game application implements it.
#include <cstdint>

class ConsoleGame {
public:
    virtual ~ConsoleGame() = default;

    // A LAN or online game: cheat words are refused.
    virtual bool IsMultiplayer() const = 0;
    virtual uint32_t GetCheatFlags() const = 0;
    virtual void SetCheatFlags(uint32_t flags) = 0;

    // The display device is the software renderer.
    virtual bool IsSoftwareRenderer() const = 0;
    // 2 plain, 3 flat, 4 lightmapped.
    virtual int32_t GetLightingMode() const = 0;
    virtual void SetLightingMode(int32_t mode) = 0;
    // The game time advances by each frame step divided by this.
    virtual void SetTimeDivisor(float divisor) = 0;
};
