#pragma once
// Every spoken line by noun, verb and case ("noun.verb.case"): the variants
// that can play, each with its sound and subtitle. "Dialog.dat" is the
// printed report of the message editing tool, read by its page layout.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

// Speaker codes from here on are radio or narrator voices, never scaled by distance.
inline constexpr int32_t kFirstNarratorSpeaker = 10;
inline constexpr size_t kDialogSubtitleMax = 299;

struct DialogLine {
    Str caseWord; // ending in "!": always at full volume
    Str soundName;
    ResourceHandle sound = 0; // sound resource
    Str subtitle;
    uint32_t delivery = 0; // 1 "[A]", 2 "[S]", 0 "[N]" or none

    float GetDuration() const;
    bool UsesDistanceVolume(int32_t speaker) const;
};

struct DialogEntry : TrackedObject {
    ~DialogEntry();
    // Gives back the lines' sound resources when they are held.
    void ReleaseSounds();

    uint32_t soundsLoaded = 0;
    Str key;
    std::vector<std::unique_ptr<DialogLine>> lines;
};

IndexKey DialogEntryKey(const DialogEntry& entry);

class DialogDataTable : public KeyedDataTable<DialogEntry, &DialogEntryKey> {
public:
    static constexpr const char* kClassName = "DialogDataTable";
    static constexpr uint32_t kClassId = 1300;

    // Entry 0, "default.default.default", plays the sound "default".
    DialogDataTable();

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // Entry 0 (and index 0) when the key is absent.
    DialogEntry* Find(const char* noun, const char* verb, const char* caseWord, int32_t* outIndex = nullptr) const;
};

// The running game's "Dialog.dat"; null without game tables.
DialogDataTable* GetDialogTable();
