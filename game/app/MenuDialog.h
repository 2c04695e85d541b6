#pragma once
// The front-end menu screen, read from the menu data file. Until the menus'
// own screens exist it draws the product title, keeps the menu commands sent
// to it, and answers two keys: Enter starts the demo map (application event
// 4), Escape asks to quit (event 19).
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/Str.h"
#include "game/data/UIElement.h"

// What the application sends with code 0 to open a screen by name.
struct MenuCommand {
    Str sender;
    Str command;
    int32_t first = 1;
    int32_t second = 0;
    int32_t kind = 5;
    uint8_t flag = 0;
    Str extra[3];
};

class MenuDialog : public UIElement {
public:
    static constexpr const char* kDemoMap = "demo";

    // The file must open (a fatal error otherwise). owner gets the events.
    MenuDialog(const char* fileName, const RegisteredObject* owner);
    ~MenuDialog() override = default;

    // Code 0 with a MenuCommand and size 4 names the screen to open.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    const std::vector<std::string>& Commands() const { return commands_; }

private:
    const RegisteredObject* owner_;
    std::vector<std::string> commands_;
};
