#pragma once
// What UI elements ask of the application that holds them: the screen sprite,
// the font cache, the mouse capture and closing the console. The game
// application implements it and installs itself at start-up.
#include "engine/GResource.h"

class Font;
class UIElement;

class UIElementHost {
public:
    virtual ~UIElementHost() = default;

    virtual ResourceHandle GetScreenSprite() = 0;
    // The cached font of that name; made at the first request.
    virtual Font* GetFont(const char* name) = 0;
    // The first capture also captures the window's mouse.
    virtual void SetMouseCapture(UIElement* element) = 0;
    virtual void ReleaseMouseCapture() = 0;
    virtual UIElement* GetMouseCapture() = 0;
    // Hides the console and gives the 3-D view its height back.
    virtual void HideConsole() = 0;
    // Plays the named interface sound ("click").
    virtual void PlayUISound(const char* name) = 0;
};

// Null until the application installs itself; elements then do without.
UIElementHost* GetUIElementHost();
void SetUIElementHost(UIElementHost* host);
