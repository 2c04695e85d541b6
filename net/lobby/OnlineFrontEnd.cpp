/*
 * Serves the online screens from the game application; without one, requests do nothing and the
 * password is empty.
 */
#include "net/lobby/OnlineFrontEnd.h"

#include "game/app/GameApp.h"

namespace {

OnlineFrontEnd gApplication;
// Never null, so TheOnlineFrontEnd can dereference it unchecked. It does not own its target: an
// installed front end must outlive its use here.
OnlineFrontEnd* gFrontEnd = &gApplication;
void (*gAccountTool)() = nullptr;

} // namespace

std::string OnlineFrontEnd::OnlinePassword() {
    GameApp* app = TheGameApp();
    return app ? app->prefs.inetPassword.Text() : "";
}

void OnlineFrontEnd::PopPromptNow() {
    if (GameApp* app = TheGameApp()) app->PopPrompt();
}

void OnlineFrontEnd::OpenMenuScreen() {
    if (GameApp* app = TheGameApp()) app->OpenMenuScreen();
}

void OnlineFrontEnd::LaunchAccountTool() {
    if (gAccountTool) gAccountTool();
}

OnlineFrontEnd& TheOnlineFrontEnd() {
    return *gFrontEnd;
}

void SetOnlineFrontEnd(OnlineFrontEnd* frontEnd) {
    gFrontEnd = frontEnd ? frontEnd : &gApplication;
}

void SetAccountToolLauncher(void (*launcher)()) {
    gAccountTool = launcher;
}
