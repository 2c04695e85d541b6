#pragma once
// The state every prompt control shares, one for the whole process: which
// control has the keyboard focus, which holds the mouse between a press and
// its release, which one the editor's property prompt works on, the editor's
// switches and the one hot button.
#include <cstdint>

class SpriteControl;
class ButtonControl;

struct PromptState {
    SpriteControl* focus = nullptr;
    SpriteControl* capture = nullptr;
    SpriteControl* propertyTarget = nullptr;
    int32_t editMode = 0;
    uint8_t editingAllowed = 0;
    ButtonControl* hotButton = nullptr;
    // The number in the next rich-text sprite's name.
    int32_t textSpriteCounter = 0;
    // The pull-down menus' quick scrolling.
    uint32_t lastScrollTime = 0;
    int32_t quickScrolls = 0;
    bool promptMade = false;
};

PromptState& ThePromptState();
// Every field back to its start, with the prompt sounds, music and backdrop
// names; for tests.
void ResetPromptState();

inline SpriteControl* FocusControl() {
    return ThePromptState().focus;
}
inline SpriteControl* CaptureControl() {
    return ThePromptState().capture;
}
inline bool PromptEditMode() {
    return ThePromptState().editMode != 0;
}
// Set by "-editprompts" (or by a test); without it edit mode never starts.
bool PromptEditingAllowed();
