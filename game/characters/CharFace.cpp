#include "game/characters/CharFace.h"

#include "game/characters/Char.h"
#include "game/characters/CharBody.h"

CharFace::CharFace(CharBody& body) : CharComponent(body), speech_(&Owner()) {}

CharFace::~CharFace() = default;

void CharFace::ClientInit() {}

void CharFace::ClientUpdate(float) {}

void CharFace::SetEyes(int32_t) {}

void CharFace::SetMouth(int32_t) {}

void CharFace::MouthStep(float) {}

void CharFace::BlinkStep(float) {}

void Char::PlaySpeechLine(const char* soundName) {
    if (SpeechQueue* queue = Body().GetSpeechQueue()) queue->PlayNext(soundName);
}
