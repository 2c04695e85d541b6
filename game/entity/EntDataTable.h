#pragma once
// The entity templates: named lines of "EntTemplates.dat" that give an entity
// class and its spawn keys, for entities that code makes during play.
#include <cstdint>

#include "engine/PtrArray.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct TemplateParameter : TrackedObject {
    Str key;
    Str value;
};

struct EntityTemplate : TrackedObject {
    Str name;
    Str className;
    // In file order; owned.
    ObjectPtrArray<TemplateParameter> parameters{2};

    EntityTemplate() { parameters.SetOwnsElements(true); }
};

IndexKey EntityTemplateKey(const EntityTemplate& entry);

class EntDataTable : public KeyedDataTable<EntityTemplate, &EntityTemplateKey> {
public:
    static constexpr const char* kClassName = "EntDataTable";
    static constexpr uint32_t kClassId = 1100;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The template of that name; a missing one is the fatal "%s: entry %s not
    // found", after which the first entry (null in an empty table) is answered.
    const EntityTemplate* FindTemplate(const char* name) const;

    // Reads one template line; null with the reason on failure.
    static EntityTemplate* ParseTemplateLine(const char* line, const char*& reason);

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The loaded table of that file from the game's tables, loaded on first use
// and then given the mods' "mod"-prefixed override; null without tables.
EntDataTable* GetEntityTemplates(const char* fileName);
