// The sound operations of GEngine: the sound and sound data tables, and the
// operations the game drives sounds with by handle.
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/sound/GSound.h"
#include "engine/sound/GSoundManager.h"
#include "engine/sound/GSoundRes.h"

// Each operation looks up a handle through GetResource in one of two tables and forwards to the
// sound, its data or the sound manager. When nothing is found the call does nothing, or answers 0
// or done, so callers need no check of their own. A sound is built on a data record, so the data
// handle is obtained first, then the sound. Operations on all sounds at once go to soundManager
// and do nothing without it.
ResourceHandle GEngine::FindOrCreateSoundRes(const char* name, bool load) {
    return FindOrCreateResource(soundData, name, load, [](const char* n) { return new GSoundRes(n); });
}

GSoundRes* GEngine::GetSoundRes(ResourceHandle h) {
    return static_cast<GSoundRes*>(GetResource(soundData, h));
}

ResourceHandle GEngine::FindOrCreateSound(ResourceHandle soundRes, const char* name) {
    GSoundRes* data = GetSoundRes(soundRes);
    const ResourceHandle h =
        FindOrCreateResource(sounds, name, false, [data](const char* n) { return new GSound(n, data); });
    // A name already in the table gives back the existing sound, whose data may differ, so it is
    // pointed at the requested data here. For a sound just built on that data, SetSoundRes sees
    // the same pointer and returns.
    if (GSound* sound = GetSound(h)) sound->SetSoundRes(data);
    return h;
}

GSound* GEngine::GetSound(ResourceHandle h) {
    return static_cast<GSound*>(GetResource(sounds, h));
}

float GEngine::GetSoundResLength(ResourceHandle h) {
    GSoundRes* data = GetSoundRes(h);
    return data ? data->GetLength() : 0.0f;
}

void GEngine::CacheSoundRes(ResourceHandle h) {
    if (GSoundRes* data = GetSoundRes(h)) data->MakeResident();
}

void GEngine::PreloadSoundRes(ResourceHandle h) {
    GSoundRes* data = GetSoundRes(h);
    if (data && !data->IsLoaded()) data->Load();
}

// The end message belongs to this call: Play takes it over, and with no sound it is deleted here,
// so the caller must not use it afterwards.
void GEngine::PlaySound(ResourceHandle h, int loop, GameMessage* endMessage) {
    if (GSound* sound = GetSound(h))
        sound->Play(loop != 0, endMessage);
    else
        delete endMessage;
}

void GEngine::SetSoundPosition(ResourceHandle h, const GVector& point) {
    if (GSound* sound = GetSound(h)) sound->SetPosition(point);
}

void GEngine::SetSoundRange(ResourceHandle h, float inner, float outer) {
    if (GSound* sound = GetSound(h)) sound->SetRange(inner, outer);
}

void GEngine::SetSoundVolume(ResourceHandle h, int percent) {
    if (GSound* sound = GetSound(h)) sound->SetVolume(percent);
}

int GEngine::GetSoundVolume(ResourceHandle h) {
    GSound* sound = GetSound(h);
    return sound ? sound->GetVolume() : 0;
}

void GEngine::SetSoundCategoryVolume(int category, int percent) {
    // A negative category becomes a huge unsigned number, which the manager's bounds check
    // ignores.
    if (soundManager) soundManager->SetCategoryVolume(static_cast<uint32_t>(category), percent);
}

void GEngine::StopSound(ResourceHandle h, int notify) {
    if (GSound* sound = GetSound(h)) sound->Stop(notify != 0);
}

void GEngine::StopAllSounds() {
    if (soundManager) soundManager->StopAll();
}

void GEngine::PauseAllSounds() {
    if (soundManager) soundManager->PauseAll();
}

void GEngine::ResumeAllSounds() {
    if (soundManager) soundManager->ResumeAll();
}

void GEngine::SetListener(const GVector& position, const GVector& orientation, uint32_t word) {
    if (soundManager) soundManager->SetListener(position, orientation, word);
}

void GEngine::SetSoundPositional(ResourceHandle h, int positional) {
    if (GSound* sound = GetSound(h)) sound->SetPositional(positional != 0);
}

bool GEngine::IsSoundDone(ResourceHandle h) {
    GSound* sound = GetSound(h);
    // A handle without a sound counts as done, so a caller waiting for the end is not left
    // waiting.
    return !sound || sound->IsDone();
}

void GEngine::SetSoundEnvironment(ResourceHandle h, const SoundEnvironment& environment) {
    if (GSound* sound = GetSound(h)) sound->SetEnvironment(environment);
}

void GEngine::SetSoundCategory(ResourceHandle h, int category) {
    if (GSound* sound = GetSound(h)) sound->SetCategory(static_cast<uint32_t>(category));
}
