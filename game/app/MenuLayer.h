#pragma once
// The front-end menus as the application sees them: one layer that is shown,
// hidden, drawn and fed input like any element, and that opens the screen a
// MenuCommand names when handed HandleMessage (0, record, 4). The menus
// install the factory; until then a stand-in that only records the commands
// is made.
#include "game/data/UIElement.h"

class RegisteredObject;

class MenuLayer : public UIElement {
public:
    ~MenuLayer() override = default;
};

// fileName is the menu data file; owner receives the application events.
using MenuLayerFactory = MenuLayer* (*)(const char* fileName, const RegisteredObject* owner);

// Null puts the stand-in back.
void InstallMenuLayerFactory(MenuLayerFactory factory);
MenuLayer* CreateMenuLayer(const char* fileName, const RegisteredObject* owner);
