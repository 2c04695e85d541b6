#include "game/level/DialogPlayer.h"

#include "game/data/PluginRegistry.h"

namespace {

PluginRegistration<GameEntity, DialogPlayer> gDialogPlayerPlugin(kPluginEntity, "DialogPlayer", 2000);

} // namespace

DialogPlayer::DialogPlayer() : mCreated(kModeServerToClient, 1) {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&DialogPlayer::mCreated>(*this, "mCreated", kModeServerToClient, 1);
    });
    mCreated.value = 1;
}

DialogPlayer::~DialogPlayer() = default;

float DialogPlayer::QueueLine(const char*, const char*, const char*, uint32_t, GameEntity*, uint8_t, uint8_t, uint8_t) {
    return 0.0f;
}

float DialogPlayer::PlayCharacterLine(GameEntity&, const char*, const char*, GameEntity*, uint8_t, uint8_t, uint8_t) {
    return 0.0f;
}

float DialogPlayer::QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                                    GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag,
                                    int32_t) {
    return QueueLine(noun, verb, dialogCase, speakerCode, about, interrupt, audienceCode, audienceFlag);
}

float DialogPlayer::PlayCharacterDialog(GameEntity& character, const char* verb, const char* dialogCase,
                                        GameEntity* about, uint8_t interrupt, uint8_t audienceCode,
                                        uint8_t audienceFlag) {
    return PlayCharacterLine(character, verb, dialogCase, about, interrupt, audienceCode, audienceFlag);
}

float DialogPlayer::Enqueue(uint32_t, uint8_t, uint32_t) {
    return 0.0f;
}

void DialogPlayer::CancelDialogFor(uint32_t) {}

int DialogPlayer::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    return GameEntity::HandleCommand(words, count, reply);
}

void DialogPlayer::UpdateRenderObject(float) {}

SpeechQueue* DialogPlayer::FindQueue(uint32_t) {
    return nullptr;
}

const DialogLine* DialogPlayer::LineOf(const DialogEntry&) {
    return nullptr;
}
