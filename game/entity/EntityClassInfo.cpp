/*
 * Keeps one table of entity class records and the lookups that work on it. RegisterEntityClass
 * appends a record and links it to its base, and FindField follows those links to reach inherited
 * fields. GetFieldText and SetFieldText build on FindField to read and write an entity's variable
 * as text. A base has to be registered before the classes derived from it, or their chain ends
 * early.
 */
#include "game/entity/EntityClassInfo.h"

#include "engine/EngineUtils.h"
#include "game/entity/GameError.h"
#include "game/entity/NetVar.h"

namespace {

struct EntityClassTable {
    // A fixed array, because derived records and the classes themselves keep pointers to its
    // elements; records must not move.
    EntityClassInfo records[kMaxEntityClasses];
    int32_t count = 0;
};

EntityClassTable gClassTable;

} // namespace

void FieldDescriptor::ToText(GameEntity& entity, char* buffer, size_t size) const {
    VariableOf(entity)->ToText(buffer, size);
}

// Covers this level only. Each class's constructor calls it for its own record, so walking the
// bases here would register their variables twice.
void EntityClassInfo::RegisterFields(GameEntity& entity) const {
    for (int32_t i = 0; i < fieldCount; ++i)
        fields[i].VariableOf(entity)->Register(fields[i].mode, fields[i].flag);
}

// The most derived class is searched first, so a field there hides one of the same name in a base.
const FieldDescriptor* EntityClassInfo::FindField(const char* fieldName) const {
    for (const EntityClassInfo* info = this; info; info = info->base) {
        for (int32_t i = 0; i < info->fieldCount; ++i)
            if (StrEqualNoCase(info->fields[i].name, fieldName)) return &info->fields[i];
    }
    return nullptr;
}

EntityClassInfo* RegisterEntityClass(const char* name, int32_t classId, const char* baseName,
                                     const FieldDescriptor* fields, int32_t fieldCount) {
    EntityClassTable& table = gClassTable;
    if (table.count >= kMaxEntityClasses) {
        GameError("Entity class table is full (%s)", name ? name : "");
        return nullptr;
    }
    EntityClassInfo* base = nullptr;
    if (baseName) {
        for (int32_t i = 0; i < table.count; ++i) {
            if (StrEqualNoCase(table.records[i].name, baseName)) {
                base = &table.records[i];
                break;
            }
        }
    }
    // The name and the descriptors are kept as pointers, so the caller's storage must last as long
    // as the table.
    EntityClassInfo& record = table.records[table.count++];
    record.name = name;
    record.classId = classId;
    record.base = base;
    record.fields = fields;
    record.fieldCount = fieldCount;
    return &record;
}

int32_t EntityClassCount() {
    return gClassTable.count;
}

const EntityClassInfo* EntityClassAt(int32_t i) {
    return i >= 0 && i < gClassTable.count ? &gClassTable.records[i] : nullptr;
}

void RegisterField(FieldDescriptor& descriptor, uint32_t typeCode, FieldAccessor access, const char* memberName,
                   uint8_t mode, uint8_t flag) {
    descriptor.typeCode = typeCode;
    descriptor.access = access;
    descriptor.mode = mode;
    descriptor.flag = flag;
    // "mLocked" is stored as "Locked", which is the name that text commands must use.
    descriptor.name = memberName && memberName[0] ? memberName + 1 : "";
}

int GetFieldText(const EntityClassInfo* info, GameEntity& entity, const char* fieldName, char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    const FieldDescriptor* field = info ? info->FindField(fieldName) : nullptr;
    if (!field) return 0;
    if (buffer && size > 0) field->ToText(entity, buffer, size);
    return 1;
}

// The return value tells whether the field exists, accepted whether its variable took the text; a
// found field can still refuse.
int SetFieldText(const EntityClassInfo* info, GameEntity& entity, const char* fieldName, const char* text,
                 int& accepted) {
    accepted = 0;
    const FieldDescriptor* field = info ? info->FindField(fieldName) : nullptr;
    if (!field) return 0;
    accepted = field->VariableOf(entity)->FromText(text ? text : "");
    return 1;
}
