/*
 * Builds and tears down the engine's sound objects and fills the hook tables through which the
 * engine reaches them. StartSound creates a disabled manager and the level table, then brings up
 * DirectSound, and enables the manager only once the primary buffer exists. The objects hang on
 * raw pointers in GEngine that are nulled when released, so starting again or releasing twice
 * works.
 */
#include "engine/sound/SoundStartup.h"

#include "engine/GEngine.h"
#include "engine/SoundHooks.h"
#include "engine/display/DisplayHooks.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundManager.h"
#include "platform/sound.h"

namespace {

// The hooks can run before StartSound or after ReleaseSound, when there is no manager and they do
// nothing.
void UpdateSound(GEngine& engine) {
    if (engine.soundManager) engine.soundManager->Update();
}

void PauseSound(GEngine& engine) {
    if (engine.soundManager) engine.soundManager->PauseAll();
}

void ResumeSound(GEngine& engine) {
    if (engine.soundManager) engine.soundManager->ResumeAll();
}

// Also cleans up a half-finished start, where either pointer may still be null. The buffer goes
// before the device that created it.
void ReleaseDirectSound(GEngine& engine) {
    if (engine.primarySoundBuffer) engine.primarySoundBuffer->Release();
    engine.primarySoundBuffer = nullptr;
    if (engine.directSound) engine.directSound->Release();
    engine.directSound = nullptr;
}

} // namespace

void StartSound(GEngine& engine) {
    delete engine.soundManager;
    delete engine.soundTable;
    engine.soundManager = new GSoundManager();
    engine.soundTable = new DeltaLevelTable(DeltaLevelTable::kEngineLimit, DeltaLevelTable::kEngineStepCount);
    // Silent until DirectSound runs.
    engine.soundManager->SetEnabled(false);
    ReleaseDirectSound(engine);

    // Each step runs only if the one before returned DS_OK, so rc keeps the first failure for the
    // message.
    plat::DSResult rc = plat::DirectSoundCreate(nullptr, &engine.directSound);
    if (rc == plat::DS_OK) rc = engine.directSound->SetCooperativeLevel(engine.window, plat::DSSCL_PRIORITY);
    if (rc == plat::DS_OK) {
        plat::SoundBufferDesc desc;
        desc.flags = plat::DSBCAPS_PRIMARYBUFFER;
        rc = engine.directSound->CreateSoundBuffer(desc, &engine.primarySoundBuffer);
    }
    if (rc != plat::DS_OK) {
        engine.Print("DirectSound initialized failed.  rc = %X", rc);
        ReleaseDirectSound(engine);
        return;
    }
    plat::WaveFormat format;
    format.formatTag = plat::WAVE_FORMAT_PCM;
    format.channels = 2;
    format.samplesPerSec = 22050;
    // 22050 samples a second times 4 bytes, 2 channels of 2 bytes each, gives 88200.
    format.avgBytesPerSec = 88200;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    engine.primarySoundBuffer->SetFormat(format);
    engine.soundManager->SetEnabled(true);
    // A looping primary buffer keeps the mixer running even while no sound plays.
    engine.primarySoundBuffer->Play(0, 0, plat::DSBPLAY_LOOPING);
}

void ReleaseSound(GEngine& engine) {
    delete engine.soundManager;
    engine.soundManager = nullptr;
    delete engine.soundTable;
    engine.soundTable = nullptr;
    ReleaseDirectSound(engine);
}

void InstallSoundHooks() {
    GetDisplayHooks().initSound = StartSound;
    SoundHooks& hooks = GetSoundHooks();
    hooks.update = UpdateSound;
    hooks.pauseAll = PauseSound;
    hooks.resumeAll = ResumeSound;
    hooks.release = ReleaseSound;
}
