#pragma once
// Team orders given by script in a headless run, as the player would give them
// from the command menu: each one, at its frame, goes into the local player's
// order fields the way the order queue writes them. The script is the
// platform's run control (VESK_HEADLESS_ORDERS); without it, and under the SDL
// backend, nothing is installed.
//
// Form: orders separated by commas, each FRAME:COMMAND:RED:BLUE:TARGET:DOOR
// with an optional seventh field POINT. COMMAND is a command number (0-255, so
// that a forged number can be tried) or a command name; RED and BLUE are the
// menu's flags 0-15; TARGET and DOOR are entity names resolved on the client,
// either may be empty; a name no client copy carries (a character's) is looked
// up among the host's own entities when this program hosts the game. The point is the door's origin, else the target's, else
// the player's; POINT "nan" replaces it by a point that is not a number, and
// "X Y Z" by that point.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/GVector.h"
#include "game/data/UIElement.h"

struct HeadlessOrder {
    int32_t frame = 0;
    int32_t command = 0;
    int32_t red = 0;
    int32_t blue = 0;
    std::string target;
    std::string door;
    // 0 the resolved point, 1 not a number, 2 the given point.
    int32_t pointKind = 0;
    GVector point{0, 0, 0};
};

// False with the reason for the first order that does not read; the list then holds the orders before it.
bool ParseHeadlessOrders(const std::string& text, std::vector<HeadlessOrder>& out, std::string& error);

class HeadlessOrderDriver : public UIElement {
public:
    explicit HeadlessOrderDriver(std::vector<HeadlessOrder> orders);

    // Gives the orders that are due by the frame number; an order waits while
    // there is no local player.
    void Update() override;
    void GiveDue(int32_t frame);
    size_t Pending() const { return orders_.size() - next_; }

private:
    void Give(const HeadlessOrder& order);

    std::vector<HeadlessOrder> orders_;
    size_t next_ = 0;
};

// Reads the run control; a script that does not read gives one line on stderr and no driver.
void InstallHeadlessOrderDriver();
// Puts the installed driver into the game's layer list once (the HUD calls it when it builds a root).
void AttachHeadlessOrderDriver();
