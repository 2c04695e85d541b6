/*
 * Says queued dialog lines one after another on a single sound channel. Enqueue only stores a
 * line; Update, called each frame, drops the finished one and has Say start the next, at a volume
 * and place that depend on where the owner and the local player stand. An item's end time carries
 * its state: 0 until it is said, then the game time at which it makes way. PlayNext shares the
 * channel without using the queue, so lines wait while its sound plays.
 */
#include "game/characters/SpeechQueue.h"

#include <cmath>
#include <cstdlib>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/data/DialogDataTable.h"
#include "game/data/TableAssets.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/VarServices.h"

namespace {

constexpr uint32_t kSpeechCategory = 2;
constexpr uint32_t kQuietSpeechCategory = 3;

float Now() {
    return TheEntityApp().GameTime();
}

// The roles whose voices follow the second dialog volume category.
bool UsesQuietCategory(int32_t role) {
    return role == 2 || role == 4 || role == 7 || role == 9;
}

// Replaces the channel's sound by the resource and plays it.
void PlayOn(NetVarSound& channel, ResourceHandle sound, const GVector* at, float inner, float outer, float volume,
            uint32_t category, bool noEnvironment) {
    // The category is set before the instance is made from the channel. The place is copied into
    // the channel because the player gets a pointer to it, and the callers' own vectors are gone
    // once they return.
    channel.StopPlaying();
    channel.category = category;
    channel.CreateInstance(sound);
    if (!channel.instance) return;
    if (at) channel.position = *at;
    TheVarServices().PlaySoundInstance(channel.instance, at ? &channel.position : nullptr, inner, outer, 0, volume,
                                       noEnvironment ? 1 : 0);
}

} // namespace

DialogTuning& TheDialogTuning() {
    static DialogTuning tuning;
    return tuning;
}

SpeechQueue::SpeechQueue(Char* owner) : owner_(owner) {
    items_.reserve(20);
    channel_.category = kSpeechCategory;
}

SpeechQueue::~SpeechQueue() {
    if (channel_.IsPlaying()) channel_.StopPlaying();
}

float SpeechQueue::Enqueue(const DialogLine* line, uint8_t interrupt) {
    if (!line) return 0.0f;
    if (!interrupt) {
        items_.push_back(std::make_unique<Item>(Item{line, 0, 0.0f}));
    } else {
        // One interrupting line at a time: it goes to the front, and a later one is dropped while
        // it is still queued. The sound already playing is not cut off, as Update waits for the
        // channel to fall silent.
        bool interrupted = false;
        for (const auto& item : items_)
            interrupted = interrupted || item->interrupt != 0;
        if (!interrupted) {
            // The lines it displaces are said again from their start afterwards.
            for (auto& item : items_)
                item->end = 0.0f;
            items_.insert(items_.begin(), std::make_unique<Item>(Item{line, interrupt, 0.0f}));
        }
    }
    // Waiting time is not counted: at 50 a line of 3 seconds gives 53, even behind other lines or
    // when it was dropped.
    return Now() + line->GetDuration();
}

void SpeechQueue::Update() {
    if (channel_.IsPlaying() || items_.empty()) return;
    const float now = Now();
    const bool deathmatch = TheMissionQueries().IsDeathmatchGame();
    const int32_t state = owner_ ? owner_->mState.value : 0;
    // A voice that may not speak loses one line a frame and says none.
    const bool silenced = (owner_ && state == 4) || (deathmatch && (!owner_ || (state != 0 && state != 1)));
    if (silenced) {
        items_.erase(items_.begin());
        return;
    }
    const Item& first = *items_.front();
    // A line said at 10 and lasting 4 seconds holds its place until 14, even if its sound stops at
    // 13. The front is read again below because the erase frees the item that first refers to.
    if (first.end != 0.0f && first.end <= now) {
        items_.erase(items_.begin());
        if (items_.empty()) return;
    }
    Item& next = *items_.front();
    if (next.end == 0.0f) Say(next);
}

void SpeechQueue::Say(Item& item) {
    const DialogLine& line = *item.line;
    const uint32_t category =
        owner_ && UsesQuietCategory(owner_->mCharRole.value) ? kQuietSpeechCategory : kSpeechCategory;
    // The local player's own lines, those without an owner and those without a listener play flat
    // at full volume, with no position.
    const Char* listener = AsChar(GetLocalPlayerChar());
    if (owner_ && listener && owner_->mCharID.value != listener->mCharID.value) {
        if (line.UsesDistanceVolume(owner_->mCharID.value))
            PlayDirectional(line, category, *listener);
        else
            PlayPositional(line, category, *listener);
    } else {
        PlayOn(channel_, line.sound, nullptr, 0.0f, 0.0f, 100.0f, category, true);
    }
    // Set even when no sound could be made, so such a line still takes its time and shows its
    // subtitle instead of being tried again every frame.
    item.end = Now() + line.GetDuration();
    if (TheMissionQueries().GetDisplayDialogSetting())
        ShowHudMessage(line.subtitle.Text(), owner_ ? owner_->mCharID.value : -1);
}

void SpeechQueue::PlayDirectional(const DialogLine& line, uint32_t category, const Char& listener) {
    const DialogTuning& tuning = TheDialogTuning();
    const GVector at = owner_->mPos.value;
    const GVector& to = listener.mPos.value;
    const float dx = at.x - to.x, dy = at.y - to.y, dz = at.z - to.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    int32_t volume = 100;
    // With the default tuning 392 units gives 100 - 152 * 100 / 760 = 80, while 620 gives 50,
    // which is raised to the floor of 70. The division is reached only between the two distances,
    // so its divisor is above 0.
    if (d >= tuning.maxDist2DDir)
        volume = tuning.minVol2DDir;
    else if (d > tuning.minDist2DDir)
        volume = 100 - static_cast<int32_t>((d - tuning.minDist2DDir) * 100.0f /
                                            (tuning.maxDist2DDir - tuning.minDist2DDir));
    if (volume < tuning.minVol2DDir) volume = tuning.minVol2DDir;
    if (volume > 100) volume = 100;
    // Distance is already in the volume: the range keeps it from falling further.
    PlayOn(channel_, line.sound, &at, 10000.0f, 10000.0f, static_cast<float>(volume), category, true);
}

void SpeechQueue::PlayPositional(const DialogLine& line, uint32_t category, const Char& listener) {
    const DialogTuning& tuning = TheDialogTuning();
    GVector at = owner_->mPos.value;
    const uint32_t slot = listener.mCharID.value;
    // Bit n of mPlayersVisible belongs to the player with mCharID n: player 3 tests bit 3. IDs
    // from 16 up count as unseen and never reach the shift.
    const bool seen = slot < 16 && (owner_->mPlayersVisible.value >> slot & 1u) != 0;
    if (seen) {
        PlayOn(channel_, line.sound, &at, tuning.nearMinDist3D, tuning.nearMaxDist3D, 100.0f, category, true);
        return;
    }
    // An unseen speaker on another level sounds further off: a height difference of 20 lifts the
    // source by 100, upwards even when the speaker is below.
    at.y += 5.0f * std::fabs(owner_->mPos.value.y - listener.mPos.value.y);
    PlayOn(channel_, line.sound, &at, tuning.farMinDist3D, tuning.farMaxDist3D, 70.0f, category, true);
}

void SpeechQueue::Clear(bool stop) {
    // Without stop the current sound plays to its end, though its item is gone, and lines queued
    // meanwhile wait for it.
    if (stop && channel_.IsPlaying()) channel_.StopPlaying();
    items_.clear();
}

void SpeechQueue::PlayNext(const char* soundName) {
    if (channel_.IsPlaying() || !soundName || !*soundName) return;
    const ResourceHandle sound = TheTableAssets().FindSoundRes(soundName);
    if (!sound) return;
    GVector at{0, 0, 0};
    if (owner_) at = owner_->mPos.value;
    PlayOn(channel_, sound, owner_ ? &at : nullptr, 10.0f, 1000.0f, 100.0f, 0, false);
}
