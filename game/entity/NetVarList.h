#pragma once
// An ordered list of an entity's variables (they are members of the entity,
// so the list never deletes them), with the packing and unpacking passes.
#include <cstdint>

#include "engine/PtrArray.h"
#include "game/entity/NetVar.h"

class EntityRecord;
class ReceiveLink;

// One packed variable of a run: its index and the length of its bytes.
struct PackedVarSpan {
    uint16_t index;
    uint16_t length;
};

// The pending updates of one destination; the update-stream layer implements it.
class VariableUpdateSink {
public:
    virtual ~VariableUpdateSink() = default;
    // A packed variable of the record for the stream of that sequence; null data
    // and length 0 announce the record's deletion.
    virtual void AddVariableUpdate(uint32_t sequence, EntityRecord& record, uint16_t index, const uint8_t* data,
                                   uint32_t length) = 0;
    // Several packed variables of the record, their bytes one after another
    // (length in all), each span non-empty: the same as handing each over in
    // turn, which the default does. A sink overrides it to pay its per-record
    // work once.
    virtual void AddVariableUpdates(uint32_t sequence, EntityRecord& record, const uint8_t* bytes, uint32_t length,
                                    const PackedVarSpan* vars, uint32_t count) {
        (void)length;
        for (uint32_t i = 0; i < count; ++i) {
            AddVariableUpdate(sequence, record, vars[i].index, bytes, vars[i].length);
            bytes += vars[i].length;
        }
    }
    // Only a sink that takes runs is handed them; the others get each variable
    // alone, without the cost of gathering a run.
    bool TakesRuns() const { return takesRuns_; }

protected:
    // Set by a sink that overrides AddVariableUpdates.
    bool takesRuns_ = false;
};

struct UnpackResult {
    uint32_t bytesRead = 0;
    // An index outside the list: the two sides built different lists.
    bool outOfSync = false;
};

inline constexpr uint16_t kBlockEnd = 65535;
inline constexpr const char* kOutOfSyncText = "Client/server variable types out of sync.";

class NetVarList : public PtrArray {
public:
    NetVarList() : PtrArray(20) {}
    void DeleteElement(void*) override {}

    NetVar* At(int32_t i) const { return static_cast<NetVar*>(PtrArray::At(i)); }

    void CheckAllChanged();
    // Packs every variable of the mode that is dirty for the destination, hands
    // it to the sink and clears that one dirty bit.
    void PackDirty(uint32_t sequence, int destination, VariableUpdateSink& sink, uint8_t mode);
    // Applies one entity's block up to its end marker or the end of the data. An
    // index outside the list is reported through ReportReceiveFault and ends the block.
    UnpackResult Unpack(const uint8_t* data, uint32_t length, ReceiveLink* from = nullptr);
    // In line: the end of every tick runs it over each changed record.
    void ClearQueued() {
        NetVar* const* at = reinterpret_cast<NetVar* const*>(Data());
        for (NetVar* const* end = at + Count(); at != end; ++at)
            (*at)->ClearQueued();
    }

private:
    // The same for a sink that takes each variable alone.
    void PackDirtyEach(uint32_t sequence, int destination, VariableUpdateSink& sink, uint8_t mode);
};
