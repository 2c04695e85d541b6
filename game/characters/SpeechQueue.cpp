#include "game/characters/SpeechQueue.h"

DialogTuning& TheDialogTuning() {
    static DialogTuning tuning;
    return tuning;
}

SpeechQueue::SpeechQueue(Char* owner) : owner_(owner) {}

SpeechQueue::~SpeechQueue() = default;

float SpeechQueue::Enqueue(const DialogLine*, uint8_t) {
    return 0.0f;
}

void SpeechQueue::Update() {}

void SpeechQueue::Clear(bool) {
    items_.clear();
}

void SpeechQueue::PlayNext(const char*) {}

void SpeechQueue::Say(Item&) {}

void SpeechQueue::PlayDirectional(const DialogLine&, uint32_t, const Char&) {}

void SpeechQueue::PlayPositional(const DialogLine&, uint32_t, const Char&) {}
