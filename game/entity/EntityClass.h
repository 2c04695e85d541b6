#pragma once
// The static values every entity class keeps (its record, its descriptors and
// whether they are filled) and the steps its constructor runs with them:
//
//   class Door : public Actor {
//   public:
//       Door() {
//           sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&Door::mLocked>(*this, "mLocked", 2, 0); });
//       }
//       ENTITY_CLASS_OPERATIONS(sClass)
//       NetVarU8 mLocked;
//       static inline EntityClass<1> sClass{"door", 1001, "actor"};
//   };
//
// The base's constructor has registered the base's variables by then, so the
// indices follow the chain from the most basic class down.
#include <cstdint>

#include "game/entity/EntityClassInfo.h"
#include "game/entity/GameError.h"

class FieldFiller {
public:
    FieldFiller(FieldDescriptor* fields, int32_t capacity, const char* className)
        : fields_(fields), capacity_(capacity), className_(className) {}

    // The type code comes from the member of the instance under construction.
    template <auto Member, class K> void Add(K& self, const char* memberName, uint8_t mode, uint8_t flag) {
        if (count_ >= capacity_) {
            GameError("Entity class %s declares more than %d fields", className_, static_cast<int>(capacity_));
            return;
        }
        RegisterField(fields_[count_++], (self.*Member).GetTypeCode(), &AccessField<Member>, memberName, mode, flag);
    }
    int32_t Count() const { return count_; }

private:
    FieldDescriptor* fields_;
    int32_t capacity_;
    int32_t count_ = 0;
    const char* className_;
};

template <int32_t N> class EntityClass {
public:
    constexpr EntityClass(const char* name, int32_t classId, const char* baseName)
        : name_(name), classId_(classId), baseName_(baseName) {}
    EntityClass(const EntityClass&) = delete;
    EntityClass& operator=(const EntityClass&) = delete;

    // Fills the descriptors once, makes the record once, then registers the
    // instance's own variables after those of its bases.
    template <class Fill> void SetUp(GameEntity& self, Fill fill) {
        if (!filled_) {
            FieldFiller filler(fields_, N, name_);
            fill(filler);
            count_ = filler.Count();
            filled_ = true;
        }
        if (!info_) info_ = RegisterEntityClass(name_, classId_, baseName_, fields_, count_);
        if (info_) info_->RegisterFields(self);
    }
    void SetUp(GameEntity& self) {
        SetUp(self, [](FieldFiller&) {});
    }

    EntityClassInfo* Info() const { return info_; }
    const char* Name() const { return name_; }
    int32_t Id() const { return classId_; }

private:
    const char* name_;
    int32_t classId_;
    const char* baseName_;
    FieldDescriptor fields_[N > 0 ? N : 1] = {};
    int32_t count_ = 0;
    bool filled_ = false;
    EntityClassInfo* info_ = nullptr;
};

#define ENTITY_CLASS_OPERATIONS(statics)                                                                               \
    EntityClassInfo* GetClassInfo() const override {                                                                   \
        return statics.Info();                                                                                         \
    }                                                                                                                  \
    const char* GetClassName() const override {                                                                        \
        return statics.Name();                                                                                         \
    }                                                                                                                  \
    int32_t GetClassId() const override {                                                                              \
        return statics.Id();                                                                                           \
    }
