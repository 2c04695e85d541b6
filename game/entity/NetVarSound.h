#pragma once
// A sound emitter. The server sets a small command (a sound index and what to
// do with it) that replicates to every client; each client plays, restarts,
// queues or stops its own engine sound instance at the entity's position.
// Local playback without replication serves speech and dialog lines.
#include <cstdint>
#include <deque>

#include "engine/GResource.h"
#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"

enum SoundCommand : uint8_t {
    kSoundNone = 0,
    kSoundStop = 1,
    kSoundRestart = 2, // play now, clearing the queue
    kSoundPlay = 3,    // play unless one is playing
    kSoundQueue = 4,   // play now or after the one playing
};

class NetVarSound : public NetVar {
public:
    // The server's Update has nothing to do while the queue is empty.
    explicit NetVarSound(uint8_t mode = kModeServerToClient, uint8_t flag = 0) : NetVar(mode, flag) {
        SetFrameIdle(kIdleOnServer);
    }
    ~NetVarSound() override;

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarSound; }
    void Update(float elapsed, bool serverSide) override;
    // A sound name: StopAndPlay with its index.
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    bool NeedsUpdate() const override { return true; }
    void Commit() override;
    bool TestAndCommit() override;

    // Replicated commands.
    void Stop();
    void StopAndPlay(uint16_t index);
    void Play(uint16_t index);
    void Queue(uint16_t index);

    // Local operations.
    static uint16_t LookupIndex(const char* name);
    static const char* SoundName(uint16_t index);
    void SetPosition(const GVector& position);
    void StopPlaying();
    bool IsPlaying() const;
    // Releases the current instance and makes a new one for the resource.
    void CreateInstance(ResourceHandle soundResource);
    void PlayLocal(uint16_t index);
    void PlayResource(ResourceHandle soundResource, const GVector* position, float inner, float outer, int loop,
                      float volume, int notify, uint32_t category);

    uint16_t index = 0;
    uint8_t command = kSoundNone;
    uint8_t reserved = 0;
    uint16_t lastIndex = 0;
    uint8_t lastCommand = kSoundNone;
    // Changed only by the operations here, which keep the server's frame-idle mark.
    std::deque<uint16_t> queue;
    ResourceHandle instance = 0;
    GVector position{0, 0, 0};
    uint32_t category = 0;

private:
    void ReleaseInstance();
    // Creates and plays the row's sound at the position; nothing for a row the table lacks.
    void StartRow(uint16_t row);
    void ClientUpdate();
    void NoteQueue() { SetFrameIdle(queue.empty() ? kIdleOnServer : 0); }
};
