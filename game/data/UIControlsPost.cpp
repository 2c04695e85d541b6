/*
 * Rebuilds a control's message on the heap and hands it to the dispatcher's queue; without a
 * message or a dispatcher, nothing is allocated.
 */
#include "game/data/UIControlsPost.h"

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"

void PostControlMessage(const GameMessage* message) {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!message || !dispatcher) return;
    // No pointer to the new message is kept here.
    dispatcher->PostObjectMessage(new GameMessage(message->targetIndex, message->targetSerial, message->code,
                                                  message->argument1, message->argument2, message->copy));
}
