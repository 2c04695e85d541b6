#pragma once
// The runtime record of an entity class: its name, id, base and the named
// fields (replicated variables) it declares. Records are made by the first
// instance of a class and live until the process ends.
#include <cstddef>
#include <cstdint>
#include <type_traits>

class GameEntity;
class NetVar;

// Finds a field's variable inside an entity of the declaring class (or one derived from it).
using FieldAccessor = NetVar* (*)(GameEntity& entity);

struct FieldDescriptor {
    uint32_t typeCode = 0;
    FieldAccessor access = nullptr;
    uint8_t mode = 0;
    uint8_t flag = 0; // reliable
    // The member's name without its leading m.
    const char* name = nullptr;

    NetVar* VariableOf(GameEntity& entity) const { return access(entity); }
    void ToText(GameEntity& entity, char* buffer, size_t size) const;
};

class EntityClassInfo {
public:
    // Registers this class's own variables of the entity, in descriptor order.
    void RegisterFields(GameEntity& entity) const;
    // Own descriptors first, then the bases'; names without regard to case.
    const FieldDescriptor* FindField(const char* fieldName) const;

    const char* name = nullptr;
    int32_t classId = 0;
    EntityClassInfo* base = nullptr;
    const FieldDescriptor* fields = nullptr;
    int32_t fieldCount = 0;
};

inline constexpr int32_t kMaxEntityClasses = 1024;

// Appends a record; the base is the first record of that name, or null. A full
// table is a fatal error (nothing is written past it) and answers null.
EntityClassInfo* RegisterEntityClass(const char* name, int32_t classId, const char* baseName,
                                     const FieldDescriptor* fields, int32_t fieldCount);
int32_t EntityClassCount();
// Null outside 0..count-1.
const EntityClassInfo* EntityClassAt(int32_t i);

// The stored name skips the member name's first character.
void RegisterField(FieldDescriptor& descriptor, uint32_t typeCode, FieldAccessor access, const char* memberName,
                   uint8_t mode, uint8_t flag);

// 1 found, 0 not; the buffer is emptied first.
int GetFieldText(const EntityClassInfo* info, GameEntity& entity, const char* fieldName, char* buffer, size_t size);
// 1 found, 0 not; accepted is 0 unless the variable took the text.
int SetFieldText(const EntityClassInfo* info, GameEntity& entity, const char* fieldName, const char* text,
                 int& accepted);

// The accessor of a member variable given as a member pointer, e.g. AccessField<&Door::mLocked>.
template <class> struct MemberPointerTraits;
template <class V, class K> struct MemberPointerTraits<V K::*> {
    using Class = K;
    using Value = V;
};
template <auto Member> NetVar* AccessField(GameEntity& entity) {
    using Traits = MemberPointerTraits<decltype(Member)>;
    static_assert(std::is_base_of_v<GameEntity, typename Traits::Class>);
    return &(static_cast<typename Traits::Class&>(entity).*Member);
}
