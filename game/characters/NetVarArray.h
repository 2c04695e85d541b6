#pragma once
// A fixed array of replicated variables registered together, in element
// order, so that an entity's arrays take consecutive variable indices.
#include <cstdint>

#include "game/entity/NetVar.h"

class NetVarArrayBase {
public:
    virtual ~NetVarArrayBase() = default;
    // Every element's value becomes its last-sent copy.
    virtual void CommitAll() = 0;
};

template <class Var, int32_t N> class NetVarArray : public NetVarArrayBase {
public:
    NetVarArray() = default;
    NetVarArray(const NetVarArray&) = delete;
    NetVarArray& operator=(const NetVarArray&) = delete;

    void CommitAll() override {
        for (Var& v : items_)
            v.Commit();
    }
    // Joins the entity under construction, element 0 first.
    void Register(uint8_t mode, uint8_t flag) {
        for (Var& v : items_)
            v.Register(mode, flag);
    }

    Var& operator[](int32_t i) { return items_[i]; }
    const Var& operator[](int32_t i) const { return items_[i]; }
    static constexpr int32_t Count() { return N; }

private:
    Var items_[N];
};
