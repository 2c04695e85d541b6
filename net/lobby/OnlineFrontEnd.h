#pragma once
// What the online front-end screens (login, password change, the hub) ask of
// the application beyond the session services: the remembered online
// password, popping the top prompt at once, the front-end menu screen and the
// account tool. The program's form talks to the game application; tests
// install their own.
#include <string>

class OnlineFrontEnd {
public:
    virtual ~OnlineFrontEnd() = default;
    // The preferences' online password, in clear (it lives only in memory so).
    virtual std::string OnlinePassword();
    // Takes the top prompt off the stack now, not at the next event pass.
    virtual void PopPromptNow();
    // Makes the front-end menu screen when it does not exist.
    virtual void OpenMenuScreen();
    // The New Account button: starts the account tool, through the launcher when one is installed.
    virtual void LaunchAccountTool();
};

OnlineFrontEnd& TheOnlineFrontEnd();
// Null gives the application's back.
void SetOnlineFrontEnd(OnlineFrontEnd* frontEnd);
// The account tool's starter, installed by the code that owns it; without one the button does nothing.
void SetAccountToolLauncher(void (*launcher)());
