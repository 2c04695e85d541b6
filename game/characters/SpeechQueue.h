#pragma once
// The lines one voice is to say, with one local sound channel. Every
// character's face owns one; the dialog player owns two more for the voices
// that belong to no character. Only the first item is ever said; the others
// wait behind it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/GVector.h"
#include "game/entity/NetVarSound.h"

class Char;
struct DialogLine;

// Distances and volume of the dialog lines, read from the configuration by
// the dialog player's construction (the last one wins).
struct DialogTuning {
    float nearMinDist3D = 60.0f;
    float nearMaxDist3D = 600.0f;
    float farMinDist3D = 10.0f;
    float farMaxDist3D = 120.0f;
    float minDist2DDir = 240.0f;
    float maxDist2DDir = 1000.0f;
    int32_t minVol2DDir = 70;
};
DialogTuning& TheDialogTuning();

class SpeechQueue {
public:
    struct Item {
        const DialogLine* line = nullptr; // the table owns it
        uint8_t interrupt = 0;
        float end = 0.0f; // 0: not started
    };

    explicit SpeechQueue(Char* owner);
    ~SpeechQueue();
    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    // The game time plus the line's duration; 0 for no line. A second
    // interrupting line while one is queued is dropped.
    float Enqueue(const DialogLine* line, uint8_t interrupt);
    // Every frame, by the owner of the queue.
    void Update();
    // Stops the sound when asked and it plays, then frees every item.
    void Clear(bool stop);
    // Plays the named sound resource at the owner unless the channel plays;
    // adds no item.
    void PlayNext(const char* soundName);

    bool IsPlaying() const { return channel_.IsPlaying(); }
    bool IsEmpty() const { return items_.empty(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const Item* First() const { return items_.empty() ? nullptr : items_.front().get(); }
    const Item* At(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
    Char* Owner() const { return owner_; }
    NetVarSound& Channel() { return channel_; }
    const NetVarSound& Channel() const { return channel_; }

private:
    void Say(Item& item);
    void PlayDirectional(const DialogLine& line, uint32_t category, const Char& listener);
    void PlayPositional(const DialogLine& line, uint32_t category, const Char& listener);

    std::vector<std::unique_ptr<Item>> items_;
    NetVarSound channel_{kModeLocal, 0};
    Char* owner_ = nullptr;
};
