#include "game/entity/NetVarList.h"

#include "game/entity/PlainVars.h"
#include "game/entity/ReceiveLink.h"
#include "game/entity/WireBytes.h"

void NetVarList::CheckAllChanged() {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        NetVar* var = At(i);
        if (TestAndCommitVar(*var)) var->MakeDirty();
    }
}

namespace {

// A type without a wire form packs nothing; an empty update would read as a deletion.
void HandOver(uint32_t sequence, NetVar& var, VariableUpdateSink& sink, const uint8_t* data, uint32_t length) {
    if (EntityRecord* owner = var.Owner(); owner && length > 0)
        sink.AddVariableUpdate(sequence, *owner, var.Index(), data, length);
}

// Apart, so that only the types that may need it pay for the room of the largest form.
[[gnu::noinline]] void PackLarge(uint32_t sequence, NetVar& var, VariableUpdateSink& sink) {
    uint8_t scratch[kMaxPackedVar];
    HandOver(sequence, var, sink, scratch, var.Pack(scratch, sizeof scratch));
}

} // namespace

void NetVarList::PackDirty(uint32_t sequence, int destination, VariableUpdateSink& sink, uint8_t mode) {
    // Past the client slots a "destination" bit would be a mode or flag bit: the plain test.
    if (!sink.TakesRuns() || destination >= kDestinationCount) {
        PackDirtyEach(sequence, destination, sink, mode);
        return;
    }
    // The plain variables of one owner are packed one after another and handed
    // over as a run, so the sink finds the record's entry once, not per variable.
    constexpr uint32_t kRunVars = 32;
    uint8_t bytes[kRunVars * kMaxPlainPacked];
    PackedVarSpan spans[kRunVars];
    uint32_t count = 0, size = 0;
    EntityRecord* runOwner = nullptr;
    const auto flush = [&] {
        if (count > 0) sink.AddVariableUpdates(sequence, *runOwner, bytes, size, spans, count);
        count = size = 0;
    };
    const auto bit = static_cast<uint16_t>(1u << destination);
    NetVar* const* at = reinterpret_cast<NetVar* const*>(Data());
    NetVar* const* const end = at + Count();
    for (; at != end; ++at) {
        NetVar* var = *at;
        if (!var->IsPendingFor(bit, mode)) continue;
        EntityRecord* owner = var->Owner();
        if (var->Kind() == kVarOther) [[unlikely]] {
            // Handed over in its place, after the run before it.
            flush();
            PackLarge(sequence, *var, sink);
        } else if (owner) [[likely]] {
            if (owner != runOwner || count == kRunVars) [[unlikely]] {
                flush();
                runOwner = owner;
            }
            const uint32_t length = PackVar(*var, bytes + size, kMaxPlainPacked);
            spans[count++] = {var->Index(), static_cast<uint16_t>(length)};
            size += length;
        }
        var->ClearDirtyBits(bit);
    }
    flush();
}

void NetVarList::PackDirtyEach(uint32_t sequence, int destination, VariableUpdateSink& sink, uint8_t mode) {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        NetVar* var = At(i);
        if (!var->IsDirtyFor(destination) || var->Mode() != mode) continue;
        if (var->Kind() == kVarOther) {
            PackLarge(sequence, *var, sink);
        } else {
            uint8_t scratch[kMaxPlainPacked];
            HandOver(sequence, *var, sink, scratch, PackVar(*var, scratch, sizeof scratch));
        }
        var->ClearDirty(destination);
    }
}

UnpackResult NetVarList::Unpack(const uint8_t* data, uint32_t length, ReceiveLink* from) {
    UnpackResult result;
    uint32_t position = 0;
    const uint32_t count = static_cast<uint32_t>(Count());
    while (position < length) {
        if (length - position < 2) {
            // A lone byte cannot hold an index: the block ends there.
            position = length;
            break;
        }
        const uint16_t index = GetU16(data + position);
        position += 2;
        if (index == kBlockEnd) break;
        // Widened as signed, so 32768 and above never pass.
        if (static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index))) >= count) {
            result.outOfSync = true;
            result.bytesRead = position;
            ReportReceiveFault(from, kOutOfSyncText);
            return result;
        }
        NetVar* var = At(index);
        const uint32_t used = var->Unpack(data + position, length - position);
        if (used == 0 && var->HasWireValue()) {
            // The value does not fit in the rest of the block: not applied, the block ends.
            position = length;
            break;
        }
        position += used;
    }
    result.bytesRead = position;
    return result;
}
