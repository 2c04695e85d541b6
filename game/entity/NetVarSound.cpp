/*
 * Carries sound commands from server to clients and plays them on one engine sound instance per
 * emitter. On the server the command methods fill the index and command pair and announce the
 * change, while Update feeds waiting rows into that pair. On a client Unpack fills the pair and
 * ClientUpdate acts on it once, then clears the command. PlayLocal and PlayResource bypass the
 * pair but share the same instance, so they yield to a sound already playing.
 */
#include "game/entity/NetVarSound.h"

#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "engine/sound/GSound.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/VarServices.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

namespace {

// Every emitter gets its own engine instance name.
uint32_t gInstanceCounter = 0;

// Null for an index past the table: a received index the table lacks plays nothing.
const SoundData* Row(uint16_t index) {
    SoundDataTable* table = GetSoundTable();
    return table && index < table->Count() ? table->GetEntry(index) : nullptr;
}

GEngine* Engine() {
    return gEngineGlobals->game;
}

bool WriteValue(GStream& stream, uint16_t index, uint8_t command) {
    uint8_t bytes[4];
    PutU16(bytes, index);
    bytes[2] = command;
    bytes[3] = 0;
    return stream.Write(bytes, 4) == 4;
}

bool ReadValue(GStream& stream, uint16_t& index, uint8_t& command) {
    uint8_t bytes[4];
    // A short read leaves both outputs as they were.
    if (stream.Read(bytes, 4) != 4) return false;
    index = GetU16(bytes);
    command = bytes[2];
    return true;
}

} // namespace

NetVarSound::~NetVarSound() {
    ReleaseInstance();
}

bool NetVarSound::Load(GStream& stream) {
    ReadValue(stream, index, command);
    return ReadValue(stream, lastIndex, lastCommand);
}

bool NetVarSound::Save(GStream& stream) {
    WriteValue(stream, index, command);
    return WriteValue(stream, lastIndex, lastCommand);
}

uint32_t NetVarSound::Pack(uint8_t* buffer, uint32_t capacity) {
    if (capacity < 6) return 0;
    // The variable's index takes the first two bytes, which is why Pack returns 6 while Unpack,
    // whose data starts at the sound index, consumes 4.
    PackIndex(buffer, capacity);
    PutU16(buffer + 2, index);
    buffer[4] = command;
    buffer[5] = 0;
    return 6;
}

uint32_t NetVarSound::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    // The last pair is set along with the current one, so TestAndCommit on the receiver does not
    // report the received command as a change of its own.
    index = lastIndex = GetU16(data);
    command = lastCommand = data[2];
    return 4;
}

int NetVarSound::FromText(const char* text) {
    char name[256] = {};
    // The scan stops at white space, so "door open" looks up "door"; the width of 255 leaves room
    // for the terminator.
    if (!text || std::sscanf(text, "%255s", name) != 1) return 0;
    StopAndPlay(LookupIndex(name));
    return 1;
}

int NetVarSound::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%s(%d)", SoundName(index), static_cast<int>(command));
}

void NetVarSound::Commit() {
    lastIndex = index;
    lastCommand = command;
}

bool NetVarSound::TestAndCommit() {
    if (index == lastIndex && command == lastCommand) return false;
    Commit();
    return true;
}

void NetVarSound::Stop() {
    index = 0;
    command = kSoundStop;
    // Waiting rows must go as well, or the server's next Update would send one and undo the stop.
    queue.clear();
    NoteQueue();
    NoticeChange();
}

void NetVarSound::StopAndPlay(uint16_t row) {
    index = row;
    command = kSoundRestart;
    queue.clear();
    NoteQueue();
    NoticeChange();
}

void NetVarSound::Play(uint16_t row) {
    index = row;
    command = kSoundPlay;
    NoticeChange();
}

void NetVarSound::Queue(uint16_t row) {
    // The pair holds only one command, so later rows wait here. From an empty state, Queue(4)
    // fills the pair, Queue(7) goes into the queue, and the next server Update moves 7 into the
    // pair.
    if (!queue.empty() || command != kSoundNone) {
        queue.push_back(row);
        NoteQueue();
        return;
    }
    index = row;
    command = kSoundQueue;
    NoticeChange();
}

uint16_t NetVarSound::LookupIndex(const char* name) {
    int32_t row = 0;
    // Rows beyond 16 bits are refused because the cast would wrap: 70000 would become 4464. A
    // result of 0 therefore also stands for a name that was not found.
    if (!GetSoundData(name, &row) || row < 0 || row > 0xFFFF) return 0;
    return static_cast<uint16_t>(row);
}

const char* NetVarSound::SoundName(uint16_t row) {
    const SoundData* data = Row(row);
    return data && data->name.Text() ? data->name.Text() : "";
}

void NetVarSound::SetPosition(const GVector& point) {
    // Stored even when silent, since StartRow uses it for the next sound.
    position = point;
    if (IsPlaying()) Engine()->SetSoundPosition(instance, position);
}

void NetVarSound::StopPlaying() {
    if (instance && Engine()) Engine()->StopSound(instance, 0);
}

bool NetVarSound::IsPlaying() const {
    return instance && Engine() && !Engine()->IsSoundDone(instance);
}

void NetVarSound::ReleaseInstance() {
    GEngine* engine = Engine();
    if (!instance || !engine) {
        instance = 0;
        return;
    }
    engine->StopSound(instance, 0);
    // The sound is fetched before the unlock, as it is still needed afterwards for removal by
    // name. The unlock balances the lock in CreateInstance, and a result of 0 triggers the
    // removal.
    GResource* sound = engine->GetSound(instance);
    if (engine->UnlockSound(instance) == 0 && sound) engine->sounds.RemoveByName(sound);
    instance = 0;
}

void NetVarSound::CreateInstance(ResourceHandle soundResource) {
    ReleaseInstance();
    GEngine* engine = Engine();
    if (!engine) return;
    char name[32];
    // The counter makes each name different, starting at "_1_", so emitters playing the same
    // resource do not share a sound.
    std::snprintf(name, sizeof name, "_%u_", ++gInstanceCounter);
    instance = engine->FindOrCreateSound(soundResource, name);
    if (!instance) return;
    engine->LockSound(instance);
    engine->SetSoundCategory(instance, static_cast<int>(category));
}

void NetVarSound::StartRow(uint16_t row) {
    const SoundData* data = Row(row);
    // Returns before CreateInstance, so a row that cannot play leaves the existing instance in
    // place.
    if (!data || !data->handle) return;
    CreateInstance(data->handle);
    TheVarServices().PlaySoundInstance(instance, &position, data->innerRange, data->outerRange, data->loop,
                                       static_cast<float>(data->volume), 0);
}

void NetVarSound::PlayLocal(uint16_t row) {
    if (!IsPlaying()) StartRow(row);
}

void NetVarSound::PlayResource(ResourceHandle soundResource, const GVector* at, float inner, float outer, int loop,
                               float volume, int notify, uint32_t soundCategory) {
    if (IsPlaying()) return;
    // Set before CreateInstance, which applies it to the new sound. It also stays in force for
    // rows started later.
    category = soundCategory;
    CreateInstance(soundResource);
    if (!instance) return;
    if (at && outer > 0.0f) {
        position = *at;
        TheVarServices().PlaySoundInstance(instance, &position, inner, outer, loop, volume, 0);
        return;
    }
    // The end notice has no receiver of its own in this layer; the sound plays unpositioned.
    (void)notify;
    TheVarServices().PlaySoundInstance(instance, nullptr, 0.0f, 0.0f, loop, volume, 1);
}

void NetVarSound::Update(float, bool serverSide) {
    if (serverSide) {
        // One queued sound goes out per frame; the server plays nothing itself.
        if (queue.empty()) return;
        index = queue.front();
        queue.pop_front();
        // Runs after the pop, so sending the last row marks the server side idle again.
        NoteQueue();
        command = kSoundQueue;
        NoticeChange();
        return;
    }
    ClientUpdate();
}

void NetVarSound::ClientUpdate() {
    // The queue advances before the command is handled, so older rows keep their turn. With 7
    // waiting, silence, and a queue command for 9, 7 starts and 9 is appended behind it; if 7
    // cannot start, 9 is tried at once.
    if (!queue.empty() && !IsPlaying()) {
        const uint16_t next = queue.front();
        queue.pop_front();
        StartRow(next);
    }
    switch (command) {
    case kSoundStop:
        StopPlaying();
        queue.clear();
        break;
    case kSoundRestart:
        // Stopping is separate from StartRow because a row that cannot play would otherwise leave
        // the old sound running.
        StopPlaying();
        StartRow(index);
        queue.clear();
        break;
    case kSoundPlay:
        if (!IsPlaying() && queue.empty()) StartRow(index);
        break;
    case kSoundQueue:
        if (IsPlaying() || !queue.empty())
            queue.push_back(index);
        else
            StartRow(index);
        break;
    default:
        break;
    }
    NoteQueue();
    // Clearing the command keeps it from running again next frame, and matching lastCommand keeps
    // the clearing itself from counting as a change.
    command = lastCommand = kSoundNone;
}
