#pragma once
// The client game's game-button states as the prompts read them: a prompt
// that opens lets go of every held button, so none stays down behind it.
// The client game installs it while it exists.
#include <cstdint>

class ClientButtons {
public:
    virtual ~ClientButtons() = default;
    // 1 while the button is held.
    virtual int32_t GetButtonState(int32_t button) const = 0;
    virtual void SetButtonState(int32_t button, int32_t state) = 0;
};

ClientButtons* TheClientButtons();
void SetClientButtons(ClientButtons* buttons);
