/*
 * Holds the start-up switches with their defaults and restores them on request.
 */
#include "game/app/AppSwitches.h"

#include "game/data/ChatOwner.h"

AppSize windowSize{640, 480};
const AppSize menuModeSize{1920, 1080};
int32_t rendererChoice = 0;
int32_t playIntro = 1;
int32_t buildLightmapsPending = 0;
int32_t udpReliable = 0;
int32_t noPeerToPeer = 0;
int32_t qenUnreliable = 0;
uint8_t editPrompts = 0;
int32_t progressDialog = 0;

// Repeats the initial values above by hand, so a changed default has to be changed in both places.
void ResetAppSwitches() {
    windowSize = {640, 480};
    rendererChoice = 0;
    playIntro = 1;
    buildLightmapsPending = 0;
    udpReliable = 0;
    noPeerToPeer = 0;
    qenUnreliable = 0;
    editPrompts = 0;
    // This flag is kept by the chat, not here.
    SetChatSystemMessages(true);
    progressDialog = 0;
}
