#pragma once
// The process-wide values the command line sets before and while the
// application starts. WinMain sets the window size before the application
// object exists, so these live outside it.
#include <cstdint>

struct AppSize {
    int32_t width;
    int32_t height;
};

// Kept when -screensize gives at least 320 by 240.
extern AppSize windowSize;
// The front end's 2-D video mode; never changed.
extern const AppSize menuModeSize;
// 0 automatic, 1 secondary 3-D adapter, 2 primary, 3 software.
extern int32_t rendererChoice;
extern int32_t playIntro;
// The server game builds the lightmaps a while after its start and clears this.
extern int32_t buildLightmapsPending;
extern int32_t udpReliable;
extern int32_t noPeerToPeer;
extern int32_t qenUnreliable;
extern uint8_t editPrompts;
// The chat line's system messages (-nosysmsg) are the chat's own flag, ChatSystemMessagesOn.
// The start-up progress dialog while it is open, else 0.
extern int32_t progressDialog;

// Every value back to its default (tests, and a second application in one process).
void ResetAppSwitches();
