#pragma once
// A debugging entity that tests replication both ways: the server writes a
// counter into variables of every common kind, the client checks them, echoes
// the counter and writes the same pattern back, and the server checks those.
// A mismatch ends the game for the side that checked (its link is dropped and
// the text goes to the console); it never ends the process.
#include <cstdint>
#include <memory>

#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

inline constexpr int32_t kTestNetArraySize = 10;
inline constexpr int32_t kTestNetPatternLength = 99;

// An integer, a float and a vector, written as k, k and (k, k, k).
struct TestNetRecord {
    NetVarInt number;
    NetVarFloat real;
    NetVarVector point;

    void Register(uint8_t mode, uint8_t flag);
};

// Ten elements made and registered at once; the owner commits them together.
template <class T> class TestNetArray {
public:
    TestNetArray(uint8_t mode, uint8_t flag) : elements_(new T[kTestNetArraySize]) {
        for (int32_t i = 0; i < kTestNetArraySize; ++i)
            elements_[i].Register(mode, flag);
    }
    virtual ~TestNetArray() = default;
    virtual void Commit();

    T& operator[](int32_t i) { return elements_[i]; }
    const T& operator[](int32_t i) const { return elements_[i]; }

private:
    std::unique_ptr<T[]> elements_;
};

// The 99-letter text of a number: "a" plus k mod 26, repeated.
void TestNetPattern(int32_t k, char (&out)[kTestNetPatternLength + 1]);

class TestNet : public GameEntity {
public:
    static constexpr float kTimeoutSeconds = 30.0f;

    TestNet();
    ENTITY_CLASS_OPERATIONS(sClass)

    void Init(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    void Update(float elapsed) override;
    void ClientStart() override;
    void UpdateRenderObject(float elapsed) override;
    // The client whose written fields the server takes: the lowest client id joined at the start.
    int32_t GetControllingID() const override { return controllingId_; }

    void SetServerValues();
    // True when the client's values agree with its counter; a mismatch ends the game.
    bool CheckClientValues();
    void SetClientValues();
    bool CheckServerValues();

    bool HasFailed() const { return failed_; }

    // The field table, in its order.
    NetVarInt mUpdate;
    NetVarVector mTestPoint3;
    NetVarInt mTestInt;
    NetVarU16 mTestShort;
    NetVarU8 mTestByte;
    NetVarString mTestString;
    NetVarInt mClientUpdate;
    NetVarVector mClientTestPoint3;
    NetVarInt mClientTestInt;
    NetVarU16 mClientTestShort;
    NetVarU8 mClientTestByte;
    NetVarString mClientTestString;
    NetVarFloat mLastUpdateTime;

    static inline EntityClass<13> sClass{"TestNet", 3105, "GameEntity"};

private:
    // Registered before the fields, in this order.
    std::unique_ptr<TestNetArray<NetVarInt>> serverInts_;
    std::unique_ptr<TestNetArray<TestNetRecord>> serverRecords_;
    std::unique_ptr<TestNetArray<NetVarInt>> clientInts_;
    std::unique_ptr<TestNetArray<TestNetRecord>> clientRecords_;

    void Fail(const char* text);
    void NoteTimeout();

    int32_t controllingId_ = 10;
    // This machine's client writes the client fields (it is the controller).
    bool writesClientFields_ = false;
    // A map copy starts before the server's first state has arrived.
    bool awaitingFirstState_ = false;
    bool failed_ = false;
    bool timeoutNoted_ = false;
};
