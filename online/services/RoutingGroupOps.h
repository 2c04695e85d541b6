#pragma once
// Routing requests about groups: create, join, leave, the group list and a
// group's members.
#include <cstdint>
#include <string>

#include "online/services/RoutingOp.h"
#include "online/services/RoutingRecords.h"

namespace QenAPI {

// Message 13, answered by 12 and, with JoinAfterCreate, also by the join reply 41.
class RoutingCreateGroupOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 12;
    static constexpr uint8_t kRequest = 13, kReply = 12;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    // 0xFFFF asks the server for an id; the reply brings it.
    uint16_t GroupId = 0;
    std::u16string Name;
    std::u16string Password;
    uint16_t MaxPlayers = 0;
    uint32_t GroupFlags = 0;
    uint8_t JoinAfterCreate = 0;
    uint32_t GroupFlags2 = 0;
};

// Message 42, answered by join replies 41 for its group (-2541 waits for a
// later one) and, with JoinFlags bit 0, by the group's member list 29.
class RoutingJoinGroupOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 34;
    static constexpr uint8_t kRequest = 42, kReply = 41;
    static constexpr uint8_t kWantMembers = 0x1;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t GroupId = 0;
    std::u16string Password;
    // The join reply's text replaces it.
    std::u16string Comment;
    uint8_t JoinFlags = 0;
    uint8_t JoinOption = 0;
    RoutingMemberMap Members;
};

// Message 43; a status reply.
class RoutingLeaveGroupOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 35;
    static constexpr uint8_t kRequest = 43;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t GroupId = 0;
};

// Message 26, answered by the group list 25. Also reads a group list kept
// elsewhere (inside a data object) without a connection.
class RoutingGetGroupListOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 21;
    static constexpr uint8_t kRequest = 26, kReply = 25;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    // False when the bytes end before the list does; the groups read until
    // then stay.
    bool ParseGroupList(const uint8_t* bytes, uint32_t length);

    // Which fields the records carry (RoutingGroupContent bits); the list read stores its own.
    uint16_t ContentFlags = 0;
    RoutingGroupMap Groups;
};

// Message 30, answered by the member list 29 of its group.
class RoutingGetMembersOfGroupOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 22;
    static constexpr uint8_t kRequest = 30, kReply = 29;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t GroupId = 0;
    RoutingMemberMap Members;
    // As the list came: bit 0 names, bit 1 client flags; and the server's
    // value before the count, kept as it stands.
    uint8_t ContentFlags = 0;
    uint16_t ListValue = 0;
};

} // namespace QenAPI
