#pragma once
// Controls report what the user did by posting a copy of the message they were given.
class GameMessage;

// Posts a copy (with its own copy of the data) through the engine's dispatcher; null posts nothing.
void PostControlMessage(const GameMessage* message);
