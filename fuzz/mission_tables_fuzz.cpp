// The mission data tables from outside: the input is every table's file at
// once (ammunition, guns, armour, items, animations, transitions, characters,
// camouflage, skins, sounds, effects, sprites, maps, dialog, objectives,
// officers, scripts, valor and exclusion rules), parsed as a base file and
// again as an override, and then looked up by every key it defined. Without a
// game object the fatal reports return, so each parse runs to its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/AnimDataTable.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/CamoDataTable.h"
#include "game/data/CharDataTable.h"
#include "game/data/DialogDataTable.h"
#include "game/data/EffectDataTable.h"
#include "game/data/ExcMissionDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/GunDataTable.h"
#include "game/data/ItemDataTable.h"
#include "game/data/MODataTable.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/OfficerDataTable.h"
#include "game/data/ScriptDataTable.h"
#include "game/data/SkinDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/data/TransDataTable.h"
#include "game/data/ValorDataTable.h"

namespace {

// Every name opens the same input.
class InputFiles : public FileManager {
public:
    // Each call makes a new stream over its own copy of the text, so reading one file does not
    // move the position in another. The copy includes the terminating NUL, which the stream's
    // length leaves out.
    GMemStream* Open(const char*) override {
        auto* stream = new GMemStream;
        void* block = TrackedNew(text.size() + 1);
        std::memcpy(block, text.data(), text.size() + 1);
        stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
        return stream;
    }
    // Only whole files are offered here; a request for a region gets null.
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char*, char* buffer, uint32_t size) override {
        if (buffer && size) buffer[0] = '\0';
        return true;
    }
    std::string text;
};

// Whatever the input claims about the mission's characters.
class InputMission : public ObjectiveContext {
public:
    // One byte supplies every answer, and the answers share bits. For 0x2B: the machine is host,
    // the scenario is not random, evidence is 2, bomb triggers are 3, a character is found and
    // present with kind 3, and 1 is counted present.
    explicit InputMission(uint8_t bits) : bits_(bits) {}
    bool IsHost() const override { return bits_ & 2; }
    bool IsRandomScenario() const override { return bits_ & 4; }
    int32_t EvidenceCount() const override { return bits_ >> 4; }
    int32_t BombTriggerCount() const override { return bits_ & 3; }
    // Both outputs are set even when the result is false, and the kind ranges over 0 to 3.
    bool FindCharacter(const char*, bool& present, MissionCharKind& kind) const override {
        present = bits_ & 8;
        kind = static_cast<MissionCharKind>(bits_ & 3);
        return bits_ & 1;
    }
    int32_t CountPresent(MissionCharKind) const override { return bits_ >> 5; }

private:
    uint8_t bits_;
};

// Gives the same answers for every mission: a record exists, each stat is 0 and each event count
// is 1. The exclusion and award results therefore vary only with the rules read from the input.
class NoCareer : public CareerRecords {
public:
    bool HasMissionRecord(const char*) const override { return true; }
    int32_t GetMissionStat(const char*, int32_t) const override { return 0; }
    int32_t CountMissionEvents(const char*, int32_t, const char*) const override { return 1; }
};

std::unique_ptr<GMemStream> StreamOver(const std::string& text) {
    auto stream = std::make_unique<GMemStream>();
    void* block = TrackedNew(text.size() + 1);
    std::memcpy(block, text.data(), text.size() + 1);
    stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
    return stream;
}

// Base file, then the same text as an override; every entry found again by its index.
template <class Table> void ParseTwice(Table& table, const std::string& text, int required) {
    // Only the base pass uses the caller's required flag; the override pass is always optional.
    // Each stream is a temporary destroyed at the end of its statement, so the table must not hold
    // on to it after Parse returns.
    table.Parse(*StreamOver(text), required);
    table.Parse(*StreamOver(text), 0);
    // Every index below Count must yield an entry, whatever the text held; a null one stops the
    // run.
    for (int32_t i = 0; i < table.Count(); ++i)
        if (!table.GetEntry(i)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The lowest bit of the first byte decides whether the base files count as required. The byte
    // also stays in the text, so it is parsed as well.
    const int required = size > 0 && (data[0] & 1);

    // Starts from clean globals and installs the file manager before any table is made, because
    // the later tables read by file name rather than from a stream given to them.
    ResetEngineGlobals();
    auto* list = new FileManagerList;
    auto* files = new InputFiles;
    files->text = text;
    list->Add(files);
    gEngineGlobals->fileManager = list;
    GameTables tables;
    SetGameTables(&tables);

    {
        AmmoDataTable ammo;
        ParseTwice(ammo, text, required);
        GunDataTable guns;
        ParseTwice(guns, text, required);
        // The flashlight text is parsed apart from the table itself, so it is run for each gun
        // that was read.
        for (int32_t i = 0; i < guns.Count(); ++i)
            guns.GetEntry(i)->ParseFlashlight();
        guns.PickRandomPrimary(false);
        guns.PickRandomSidearm(true);
        ItemDataTable items;
        ParseTwice(items, text, required);
        AnimDataTable anims;
        ParseTwice(anims, text, required);
        TransDataTable trans;
        ParseTwice(trans, text, required);
        trans.GetTime("walk", "run", 1.0f);
        CharDataTable characters;
        ParseTwice(characters, text, required);
        // Two indices to leave out of the pick; they are passed even if the table has fewer than
        // two characters.
        const int32_t excluded[] = {0, 1};
        characters.PickRandom(true, true, excluded, 2);
        CamoDataTable camo;
        ParseTwice(camo, text, required);
        // The last input byte drives the pick, giving 0 to 255, or 0 for an empty input.
        camo.PickRandom(size ? data[size - 1] : 0);
        SkinDataTable skins;
        ParseTwice(skins, text, required);
        SoundDataTable sounds;
        ParseTwice(sounds, text, required);
        // Looks up each name with a star and its index appended, so entry 3 named "step" is sought
        // as "step*3".
        for (int32_t i = 0; i < sounds.Count(); ++i)
            sounds.FindIndex((std::string(sounds.GetEntry(i)->name.Text()) + "*" + std::to_string(i)).c_str());
        SoundEnvDataTable envs;
        ParseTwice(envs, text, required);
        EffectDataTable effects;
        ParseTwice(effects, text, required);
        // Variants are indices into this same table, so after both passes each must lie from 0 to
        // Count - 1. Anything else stops the run.
        for (int32_t i = 0; i < effects.Count(); ++i) {
            const EffectData* entry = effects.GetEntry(i);
            for (int32_t variant : entry->variants)
                if (variant < 0 || variant >= effects.Count()) __builtin_trap();
            effects.GetEffectData(entry->name.Text());
        }
        SpriteDataTable sprites;
        ParseTwice(sprites, text, required);
        sprites.LockAllTextures();
        MapDataTable maps;
        ParseTwice(maps, text, required);
        MapLoadDataTable mapLoads;
        ParseTwice(mapLoads, text, required);
        for (int32_t i = 0; i < mapLoads.Count(); ++i)
            mapLoads.CountEntries(mapLoads.GetEntry(i)->mapName.Text());
        MPModelDataTable models;
        ParseTwice(models, text, required);
        DialogDataTable dialog;
        ParseTwice(dialog, text, required);
        ScriptDataTable script;
        // The script is parsed once, without an override pass. The line then asked for has the
        // line count as its index, which tests the edge of the range.
        script.Parse(*StreamOver(text), required);
        script.GetLine(script.LineCount());
        ArmorDataTable armor;
        armor.LoadFile("fuzz", required);
        armor.Get("other");
        OfficerDataTable officers;
        officers.LoadFile("Officers.dat", required);

        // This is the same byte that gave the required flag, so whenever the files are required,
        // FindCharacter also reports a character as found.
        const InputMission mission(size ? data[0] : 0);
        MODataTable objectives;
        objectives.ReadObjectives("objectives.dat", "Mission", &mission);
        GMemStream packed;
        // The raw input is now read as packed objectives, into the table that ReadObjectives has
        // just filled from text. The extra byte keeps the allocation above zero for an empty input
        // and lies outside the stream's length.
        void* block = TrackedNew(size + 1);
        std::memcpy(block, data, size);
        packed.OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
        objectives.Deserialize(packed);
        ExcMissionDataTable exclusions;
        exclusions.ReadSection("objectives.dat", "ExcludeMission");
        exclusions.IsExcluded("demo", NoCareer());
        ValorDataTable valor;
        valor.ReadSection("objectives.dat", "ValorEvents");
        valor.IsAwardEarned("demo", NoCareer());
    }

    // The tables in the block above are already destroyed, so nothing still needs the file
    // manager. The pointer to the local GameTables is cleared first, then the list is deleted
    // while the globals still point to it, and only then are the globals reset.
    SetGameTables(nullptr);
    delete gEngineGlobals->fileManager;
    ResetEngineGlobals();
    return 0;
}
