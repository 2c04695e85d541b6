#pragma once
// The menu layer made while no menus are installed (the application's own
// tests): it checks the menu data file opens, draws the product title, keeps
// the menu commands sent to it, and answers two keys: Enter starts the demo
// map (application event 4), Escape asks to quit (event 19).
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/MenuLayer.h"

class StandInMenuDialog : public MenuLayer {
public:
    static constexpr const char* kDemoMap = "demo";

    // The file must open (a fatal error otherwise). owner gets the events.
    StandInMenuDialog(const char* fileName, const RegisteredObject* owner);
    ~StandInMenuDialog() override = default;

    // Code 0 with a MenuCommand and size 4 names the screen to open.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    const std::vector<std::string>& Commands() const { return commands_; }

private:
    const RegisteredObject* owner_;
    std::vector<std::string> commands_;
};
