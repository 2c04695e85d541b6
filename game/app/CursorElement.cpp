/*
 * Forwards each call to the application's status label, and does nothing while either is missing.
 */
#include "game/app/CursorElement.h"

#include "game/app/GameApp.h"
#include "game/data/TextLabel.h"

void HideCursorElement() {
    if (GameApp* app = TheGameApp(); app && app->statusLabel) app->statusLabel->Hide();
}

void ShowCursorElement() {
    if (GameApp* app = TheGameApp(); app && app->statusLabel) app->statusLabel->Show();
}
