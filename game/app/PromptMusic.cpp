/*
 * Plays the prompts' sounds and music from one PromptAudio shared by the whole process. Sounds
 * take the ring's slots in turn, while the music follows the front entry of a keyed list.
 * SetPromptMusic and RemovePromptMusic change that list and then call UpdatePromptMusic, which
 * compares the front entry with the current name to decide whether to stop or start a track.
 */
#include "game/app/PromptMusic.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "game/app/GameApp.h"

namespace {

constexpr int32_t kRingSize = 3;
constexpr int kMusicCategory = 1;

struct MusicEntry {
    std::string music;
    // Compared as an address and not dereferenced here, so it serves only as an identity.
    const void* key;
};

struct PromptAudio {
    ResourceHandle ring[kRingSize] = {};
    int32_t slot = 0;
    int32_t counter = 1;
    std::vector<MusicEntry> entries; // front is the head
    ResourceHandle musicInstance = 0;
    // The name as the entry gave it, without an added suffix, so it can be compared with the front
    // entry directly.
    std::string current;
};

PromptAudio& Audio() {
    static PromptAudio audio;
    return audio;
}

PromptScreenSource gScreenSource = nullptr;

int32_t CurrentScreen() {
    if (gScreenSource) return gScreenSource();
    GameApp* app = TheGameApp();
    return app ? app->appScreen : kScreenNone;
}

GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

// The first of the name, ".wav" and ".cmp" that a file exists for; empty when none.
std::string FindSoundFile(const char* name) {
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    if (!name || !*name || !files) return {};
    // For "click" this tries "click", "click.wav" and "click.cmp" in that order, so an exact name
    // wins over an added suffix.
    for (const char* suffix : {"", ".wav", ".cmp"}) {
        std::string candidate = std::string(name) + suffix;
        if (files->Exists(candidate.c_str())) return candidate;
    }
    return {};
}

} // namespace

void PlayPromptSound(const char* name) {
    const std::string file = FindSoundFile(name);
    GEngine* engine = Engine();
    // Leaving before the ring is touched means a name without a file neither stops an older sound
    // nor uses up a slot.
    if (file.empty() || !engine) return;
    PromptAudio& audio = Audio();
    if (audio.ring[audio.slot]) engine->StopSound(audio.ring[audio.slot], 0);
    char instance[32];
    // From a fresh start the fourth sound returns to slot 0, stops EPromptSound1 and plays as
    // EPromptSound4.
    std::snprintf(instance, sizeof instance, "EPromptSound%d", audio.counter++);
    const ResourceHandle data = engine->FindOrCreateSoundRes(file.c_str(), false);
    audio.ring[audio.slot] = engine->FindOrCreateSound(data, instance);
    engine->PlaySound(audio.ring[audio.slot], 0, nullptr);
    audio.slot = (audio.slot + 1) % kRingSize;
}

// Forgets the handles without stopping their sounds. The counter runs on, so later instances do
// not reuse the earlier names.
void ClearPromptSoundRing() {
    PromptAudio& audio = Audio();
    for (ResourceHandle& h : audio.ring)
        h = 0;
    audio.slot = 0;
}

void SetPromptMusic(const char* music, const void* key) {
    PromptAudio& audio = Audio();
    bool found = false;
    for (MusicEntry& entry : audio.entries)
        if (entry.key == key) {
            // A null track is stored as an empty name. At the front it means silence, even when
            // entries below name a track.
            entry.music = music ? music : "";
            found = true;
            break;
        }
    if (!found) audio.entries.insert(audio.entries.begin(), MusicEntry{music ? music : "", key});
    UpdatePromptMusic();
}

void RemovePromptMusic(const void* key) {
    // An unknown key removes nothing, and the update then finds the same front entry as before.
    std::erase_if(Audio().entries, [key](const MusicEntry& e) { return e.key == key; });
    UpdatePromptMusic();
}

void UpdatePromptMusic() {
    PromptAudio& audio = Audio();
    GEngine* engine = Engine();
    if (audio.entries.empty() || audio.entries.front().music.empty()) {
        if (audio.musicInstance && engine) engine->StopSound(audio.musicInstance, 0);
        audio.musicInstance = 0;
        audio.current.clear();
        return;
    }
    const std::string& wanted = audio.entries.front().music;
    // The same track under another key, or in other letter case, plays on without a restart.
    if (StrEqualNoCase(wanted.c_str(), audio.current.c_str())) return;
    const std::string file = FindSoundFile(wanted.c_str());
    if (file.empty()) return;
    if (audio.musicInstance && engine) engine->StopSound(audio.musicInstance, 0);
    audio.musicInstance = 0;
    const int32_t screen = CurrentScreen();
    if (engine && screen != kScreenGame && screen != kScreenLoading) {
        const ResourceHandle data = engine->FindOrCreateSoundRes(file.c_str(), false);
        audio.musicInstance = engine->FindOrCreateSound(data, "EPromptMusic");
        engine->SetSoundCategory(audio.musicInstance, kMusicCategory);
        engine->PlaySound(audio.musicInstance, 1, nullptr);
    }
    audio.current = wanted;
}

void SetPromptScreenSource(PromptScreenSource source) {
    gScreenSource = source;
}

// The pointer leads into the entry's own string, so it must not be kept across a change to the
// entries.
const char* HeadPromptMusicOf(const void* key) {
    const PromptAudio& audio = Audio();
    if (audio.entries.empty() || audio.entries.front().key != key) return nullptr;
    return audio.entries.front().music.c_str();
}

const char* CurrentPromptMusic() {
    return Audio().current.c_str();
}

void ResetPromptAudio() {
    PromptAudio& audio = Audio();
    // The music has to be stopped first, because the assignment below drops its handle. The ring's
    // handles are dropped without a stop, and the screen source stays installed.
    if (GEngine* engine = Engine(); engine && audio.musicInstance) engine->StopSound(audio.musicInstance, 0);
    audio = PromptAudio{};
}
