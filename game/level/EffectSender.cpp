/*
 * Carries one-shot effects from the server to the clients through a ring of 64 slots. PostEffect
 * looks the name up, fills the slot at mCurPos with its placement and parameter text, stamps a
 * fresh sequence byte and moves on, wrapping to slot 0. On a client, UpdateRenderObject compares
 * each slot's byte with the one kept in mSeen and starts the effects that are new.
 */
#include "game/characters/EffectsView.h"
#include "game/data/EffectDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/level/EventSenders.h"

namespace {

PluginRegistration<GameEntity, EffectSender> gEffectSenderPlugin(kPluginEntity, "EffectSender", 1050);

} // namespace

EffectSender::EffectSender() {
    mEvents.Register(kModeServerToClient, 0);
    mParameters.Register(kModeServerToClient, 0);
    // The seen bytes are local, so each client keeps its own account of what it has handled.
    mSeen.Register(kModeLocal, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&EffectSender::mCurPos>(*this, "mCurPos", kModeLocal, 0); });
}

void EffectSender::PostEffect(const char* effectName, const GVector& position, const GVector& direction,
                              const char* parameters) {
    int32_t index = 0;
    GetEffectData(effectName ? effectName : "", &index);
    // Table index 0 is refused along with unknown names. An accepted index 7 travels as 8, and the
    // client takes the 1 off again.
    if (index < 1) return;
    if (mCurPos.value < 0 || mCurPos.value >= kSlots) mCurPos.value = 0;
    EffectEventVar& slot = mEvents[mCurPos.value];
    slot.SetEffectPlusOne(static_cast<uint16_t>(index + 1));
    slot.SetPosition(position);
    slot.SetDirection(direction);
    NetVarString& text = mParameters[mCurPos.value];
    text.value.Assign(parameters ? parameters : "");
    text.NoticeChange();
    // A new byte makes the record differ even when the same effect is posted again with the same
    // values.
    slot.SetSequence(sSequence.Take());
    if (++mCurPos.value >= kSlots) mCurPos.value = 0;
}

void EffectSender::UpdateRenderObject(float) {
    for (int32_t i = 0; i < kSlots; ++i) {
        const EffectEventVar& slot = mEvents[i];
        if (slot.Sequence() == mSeen[i].value) continue;
        // Kept before the checks below, so a slot that fails them is passed over once and not
        // examined again until its byte changes.
        mSeen[i].value = slot.Sequence();
        // Index 0 (none) or one past the table is nothing a server posts.
        EffectDataTable* table = GetEffectTable();
        const int32_t index = slot.EffectPlusOne() - 1;
        if (index < 0 || !table || index >= table->Count()) continue;
        const char* text = mParameters[i].value.Text();
        StartEffectOnClient(index, slot.Position(), slot.Direction(), text && text[0] ? text : nullptr);
    }
}
