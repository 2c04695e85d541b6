#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"

namespace {

struct Delivery {
    uint32_t code;
    uintptr_t argument1;
    uintptr_t argument2;
};

class Receiver : public RegisteredObject {
public:
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        received.push_back({code, a, b});
        if (onMessage) onMessage(code, a, b);
    }
    std::vector<Delivery> received;
    std::function<void(uint32_t, uintptr_t, uintptr_t)> onMessage;
};

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineGlobals();
        gEngineGlobals->dispatcher = new MessageDispatcher();
        bytesBefore = GetAllocatedBytes();
    }
    void TearDown() override {
        delete gEngineGlobals->dispatcher;
        ResetEngineGlobals();
    }
    MessageDispatcher& dispatcher() { return *gEngineGlobals->dispatcher; }
    void Post(const RegisteredObject& to, uint32_t code, uintptr_t a = 0, uintptr_t b = 0, uint32_t copy = 0) {
        dispatcher().PostObjectMessage(new GameMessage(to.RegistryIndex(), to.Serial(), code, a, b, copy));
    }
    std::vector<uint32_t> Codes(const Receiver& r) {
        std::vector<uint32_t> codes;
        for (const Delivery& d : r.received)
            codes.push_back(d.code);
        return codes;
    }
    size_t bytesBefore = 0;
};

} // namespace

TEST_F(Dispatcher, AFreedSlotIsReusedWithANewSerial) {
    Receiver first;
    auto* second = new Receiver;
    Receiver third;
    uint32_t oldIndex = second->RegistryIndex();
    uint32_t oldSerial = second->Serial();
    EXPECT_EQ(oldIndex, 1u);
    delete second;
    Receiver fourth;
    EXPECT_EQ(fourth.RegistryIndex(), 1u);
    EXPECT_GT(fourth.Serial(), third.Serial());
    dispatcher().PostObjectMessage(new GameMessage(oldIndex, oldSerial, 7, 0, 0, 0));
    Post(fourth, 8);
    dispatcher().DispatchObjectMessages();
    EXPECT_EQ(Codes(fourth), (std::vector<uint32_t>{8}));
    EXPECT_EQ(dispatcher().QueuedCount(), 0);
}

TEST_F(Dispatcher, AMessageToAnIndexPastTheRegistryIsDropped) {
    Receiver r;
    size_t before = GetAllocatedBytes();
    dispatcher().PostObjectMessage(new GameMessage(1000, r.Serial(), 1, 0, 0, 0));
    dispatcher().DispatchObjectMessages();
    EXPECT_TRUE(r.received.empty());
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST_F(Dispatcher, The501stMessageIsDroppedAndTheRestArriveInOrder) {
    Receiver r;
    size_t before = GetAllocatedBytes();
    char payload[16] = "dropped copy";
    for (uint32_t i = 0; i < 500; ++i)
        Post(r, i);
    Post(r, 500, reinterpret_cast<uintptr_t>(payload), sizeof payload, 1);
    EXPECT_EQ(dispatcher().QueuedCount(), 500);
    dispatcher().DispatchObjectMessages();
    ASSERT_EQ(r.received.size(), 500u);
    for (uint32_t i = 0; i < 500; ++i)
        ASSERT_EQ(r.received[i].code, i);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST_F(Dispatcher, AMessagePostedDuringDeliveryArrivesInTheSameCall) {
    Receiver r;
    r.onMessage = [&](uint32_t code, uintptr_t, uintptr_t) {
        if (code == 1) Post(r, 2);
    };
    Post(r, 1);
    dispatcher().DispatchObjectMessages();
    EXPECT_EQ(Codes(r), (std::vector<uint32_t>{1, 2}));
}

TEST_F(Dispatcher, AChainOfPostsStopsAfter100PassesAndGoesOnNextFrame) {
    Receiver r;
    r.onMessage = [&](uint32_t code, uintptr_t, uintptr_t) { Post(r, code + 1); };
    Post(r, 0);
    dispatcher().DispatchObjectMessages();
    EXPECT_EQ(r.received.size(), 100u);
    EXPECT_EQ(dispatcher().QueuedCount(), 1);
    r.onMessage = nullptr;
    dispatcher().DispatchObjectMessages();
    ASSERT_EQ(r.received.size(), 101u);
    EXPECT_EQ(r.received.back().code, 100u);
}

TEST_F(Dispatcher, ACopiedPayloadIsTheReceiversOwnAndFreedAfterDelivery) {
    Receiver r;
    size_t before = GetAllocatedBytes();
    char sent[8] = "abcdefg";
    std::vector<char> seen;
    r.onMessage = [&](uint32_t, uintptr_t a, uintptr_t b) {
        const char* data = reinterpret_cast<const char*>(a);
        seen.assign(data, data + b);
    };
    Post(r, 1, reinterpret_cast<uintptr_t>(sent), sizeof sent, 1);
    EXPECT_GT(GetAllocatedBytes(), before);
    std::strcpy(sent, "changed");
    dispatcher().DispatchObjectMessages();
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_NE(r.received[0].argument1, reinterpret_cast<uintptr_t>(sent));
    EXPECT_EQ(std::string(seen.data()), "abcdefg");
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST_F(Dispatcher, TheCopyFlagWithoutDataOrSizeCopiesNothing) {
    char sent[4] = "abc";
    GameMessage zeroSize(0, 1, 1, reinterpret_cast<uintptr_t>(sent), 0, 1);
    EXPECT_EQ(zeroSize.argument1, reinterpret_cast<uintptr_t>(sent));
    EXPECT_EQ(zeroSize.copy, 0u);
    GameMessage noData(0, 1, 1, 0, 4, 1);
    EXPECT_EQ(noData.argument1, 0u);
    EXPECT_EQ(noData.copy, 0u);
    EXPECT_EQ(GetAllocatedBytes(), bytesBefore);
}

TEST_F(Dispatcher, AHandlerThatDeletesALaterTargetDropsItsMessages) {
    Receiver first;
    auto* second = new Receiver;
    first.onMessage = [&](uint32_t, uintptr_t, uintptr_t) {
        delete second;
        second = nullptr;
    };
    Post(first, 1);
    Post(*second, 2);
    dispatcher().DispatchObjectMessages();
    EXPECT_EQ(Codes(first), (std::vector<uint32_t>{1}));
    EXPECT_EQ(second, nullptr);
}

TEST_F(Dispatcher, DestroyingTheDispatcherFreesMessagesStillQueued) {
    auto* own = new MessageDispatcher();
    size_t before = GetAllocatedBytes();
    char payload[32] = {};
    own->PostObjectMessage(new GameMessage(0, 1, 1, reinterpret_cast<uintptr_t>(payload), sizeof payload, 1));
    EXPECT_GT(GetAllocatedBytes(), before);
    delete own;
    EXPECT_EQ(GetAllocatedBytes(), before - sizeof(MessageDispatcher));
}

TEST_F(Dispatcher, AnObjectMadeWithoutADispatcherNeverFreesAnotherSlot) {
    delete gEngineGlobals->dispatcher;
    gEngineGlobals->dispatcher = nullptr;
    auto* unregistered = new Receiver;
    EXPECT_EQ(unregistered->Serial(), 0u);
    gEngineGlobals->dispatcher = new MessageDispatcher();
    Receiver other;
    ASSERT_EQ(other.RegistryIndex(), unregistered->RegistryIndex());
    delete unregistered;
    EXPECT_EQ(dispatcher().FindObject(other.RegistryIndex(), other.Serial()), &other);
}

TEST_F(Dispatcher, AnObjectLeavesTheRegistryWhenDestroyed) {
    auto* r = new Receiver;
    uint32_t index = r->RegistryIndex();
    uint32_t serial = r->Serial();
    EXPECT_EQ(dispatcher().FindObject(index, serial), r);
    delete r;
    EXPECT_EQ(dispatcher().FindObject(index, serial), nullptr);
}
