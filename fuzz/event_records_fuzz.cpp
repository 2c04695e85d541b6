// The senders' ring records as a client receives them: the first byte picks
// the sender, the rest fills its slots record by record as the update reader
// would unpack them (the effect sender's texts after its records), then the
// client plays what changed. Nothing may crash, overrun or hang.
#include <cstddef>
#include <cstdint>

#include "game/data/AmmoDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/tests/MemoryFiles.h"
#include "game/level/EventSenders.h"
#include "platform/platform.h"

namespace {

// Makes a client-side record and creates the named sender while that record is current, which is
// how the new entity comes to be record->entity. On success the record stays alive and the caller
// ends it through Record()->Release(); if creation fails it is released here and null is returned.
GameEntity* ClientSender(const char* className) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    CurrentRecordScope scope(record);
    if (!CreatePlugin(kPluginEntity, className, 0)) {
        record->Release();
        return nullptr;
    }
    record->entity->ClientStart();
    return record->entity;
}

// Unpacks records one after another into the ring and returns the bytes used, so a caller can
// carry on from there. After the last slot it wraps to slot 0, so long input overwrites earlier
// records. Unpack must not report more than it was given, or size - at would wrap round.
template <class Ring> size_t Fill(Ring& ring, int32_t slots, const uint8_t* data, size_t size) {
    size_t at = 0;
    for (int32_t i = 0; at < size; i = (i + 1) % slots) {
        const uint32_t used = ring[i].Unpack(data + at, static_cast<uint32_t>(size - at));
        // A record that takes no bytes would leave the position unchanged and the loop would never
        // end.
        if (used == 0) break;
        at += used;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InstalledFiles* files = [] {
        auto* f = new InstalledFiles;
        f->files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n shot shot.wav 100 64 1800 0\n}\n";
        f->files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n two MultiEffects (0=default)\n}\n";
        f->files->files["ammodefs.dat"] = "AmmoDefs\n{\n ball 1.5 40 0 0 0 1.0 100 Ball\n}\n";
        return f;
    }();
    (void)files;
    static GameTables* tables = [] {
        auto* t = new GameTables;
        SetGameTables(t);
        return t;
    }();
    (void)tables;
    if (size == 0) return 0;
    // The remainder picks the branch: a first byte of 6 gives 2, the HitSolidSender.
    const uint8_t kind = data[0] % 4;
    ++data;
    --size;
    if (kind == 0) {
        auto* s = static_cast<SoundSender*>(ClientSender("SoundSender"));
        if (!s) return 0;
        Fill(s->mEvents, SoundSender::kSlots, data, size);
        s->UpdateRenderObject(0.04f);
        s->Record()->Release();
    } else if (kind == 1) {
        auto* s = static_cast<EffectSender*>(ClientSender("EffectSender"));
        if (!s) return 0;
        const size_t used = Fill(s->mEvents, EffectSender::kSlots, data, size);
        // The texts start where the records stopped. If the records used up the input, the length
        // here is 0 and no text slot is touched.
        Fill(s->mParameters, EffectSender::kSlots, data + used, size - used);
        s->UpdateRenderObject(0.04f);
        s->Record()->Release();
    } else if (kind == 2) {
        auto* s = static_cast<HitSolidSender*>(ClientSender("HitSolidSender"));
        if (!s) return 0;
        Fill(s->mEvents, HitSolidSender::kSlots, data, size);
        s->UpdateRenderObject(0.04f);
        // Every slot once more against a known ammunition entry, whatever its shooter.
        if (AmmoDataTable* ammo = GetAmmoTable(); ammo && ammo->Count() > 0)
            for (int32_t i = 0; i < HitSolidSender::kSlots; ++i)
                s->PlayImpact(s->mEvents[i], *ammo->GetEntry(0), nullptr);
        s->Record()->Release();
    } else {
        auto* s = static_cast<GameEventSender*>(ClientSender("GameEventSender"));
        if (!s) return 0;
        Fill(s->mEvents, GameEventSender::kSlots, data, size);
        // Polling normally ends at the first 0. The bound allows one poll more than there are
        // slots, so a sender that keeps reporting events cannot hang the run.
        for (int i = 0; i <= GameEventSender::kSlots && s->PollEvent() != 0; ++i) {
        }
        s->Record()->Release();
    }
    return 0;
}
