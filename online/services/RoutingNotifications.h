/*
 * Declares one op class for each kind of unasked message, all built on a template that fixes the
 * message number, the type number and the reply handling. A class adds only its fields and a
 * ReadBody that fills them, in wire order rather than by any stored description of the format.
 * MakeRoutingNotificationOp creates the op for a message type, and HandleReply then fills it from
 * that one message. RoutingDerivedServerOp stands outside the template, since it takes any type
 * and keeps the raw body.
 */
#pragma once
// What the routing server tells a client unasked: clients and groups coming,
// changing and going, chat and data from other clients, data-object changes
// and server alerts. The connection makes one op per incoming message of its
// type; the op reads the body into its fields and finishes with 0, or with
// 100099 when the message is cut short, so subscribers check the status.
#include <cstdint>
#include <string>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/services/RoutingOp.h"

namespace QenAPI {

// Takes only messages of its own type.
template <uint8_t Message, uint32_t Type> class RoutingNotificationOp : public RoutingOp {
public:
    // The number on the wire, by which MakeRoutingNotificationOp finds the class.
    static constexpr uint8_t kMessage = Message;
    // The number GetType reports. It is separate from kMessage: data-object creation arrives as
    // message 14 but has type 13, so neither may be used in place of the other.
    static constexpr uint32_t kType = Type;
    using RoutingOp::RoutingOp;

    // Final, so no class can skip the type check. A message of another type is turned down before
    // the reader is touched. When ReadBody throws on a short message the success line is not
    // reached, and the fields read so far keep their values.
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) final {
        if (messageType != Message) return WS_RoutingOp_DontWantReply;
        ReadBody(reader);
        return WS_Success;
    }
    uint32_t GetType() const final { return Type; }

protected:
    // Has no result to return: a body that ends too early shows itself by the exception the reader
    // throws. Bytes left over after the last field are not looked at.
    virtual void ReadBody(ReadBuffer& reader) = 0;
};

class RoutingClientFlagsChangedOp : public RoutingNotificationOp<6, 6> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t ClientId = 0;
    uint32_t ClientFlags = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingClientJoinedGroupOp : public RoutingNotificationOp<7, 7> {
public:
    // Bits of ContentFlags. They have the same meaning as bits 0x1 and 0x2 in the content flags of
    // ReadMemberList.
    static constexpr uint8_t kHasName = 0x1, kHasFlags = 0x2;
    using RoutingNotificationOp::RoutingNotificationOp;
    uint8_t ContentFlags = 0;
    uint16_t GroupId = 0;
    uint16_t ClientId = 0;
    uint8_t MemberFlags = 0;
    // Empty when kHasName is clear, but also when the server sent an empty name; ContentFlags
    // tells which.
    std::u16string ClientName;
    uint32_t ClientFlags = 0;
    // Check this before using ClientFlags, whose 0 may just mean that nothing was sent.
    bool HasClientFlags = false;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingClientJoinedServerOp : public RoutingNotificationOp<8, 8> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t ClientId = 0;
    std::u16string ClientName;
    uint32_t ClientFlags = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingClientLeftGroupOp : public RoutingNotificationOp<9, 9> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t ClientId = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingClientLeftServerOp : public RoutingNotificationOp<10, 10> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t ClientId = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// From this class on the message and type numbers differ; in the five classes above they are
// equal.
class RoutingDataObjectCreatedOp : public RoutingNotificationOp<14, 13> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;
    SmartPtr<ByteBuffer> Data;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingDataObjectDeletedOp : public RoutingNotificationOp<15, 14> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingDataObjectModifiedOp : public RoutingNotificationOp<16, 15> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;
    // Two bytes on the wire, so it cannot exceed 65535.
    uint16_t Offset = 0;
    bool ModifyFlag = false;
    SmartPtr<ByteBuffer> Data;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupCaptainChangedOp : public RoutingNotificationOp<31, 23> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t CaptainId = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Carries no captain, member count or member list. The fields it has match those of
// RoutingCreateGroupOp, without the password and JoinAfterCreate.
class RoutingGroupCreatedOp : public RoutingNotificationOp<32, 24> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    std::u16string Name;
    uint16_t MaxPlayers = 0;
    uint32_t GroupFlags = 0;
    uint32_t GroupFlags2 = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupDeletedOp : public RoutingNotificationOp<33, 25> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Both words come in every message, so a change to one of them also brings the current value of
// the other.
class RoutingGroupFlagsChangedOp : public RoutingNotificationOp<34, 26> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint32_t GroupFlags = 0;
    uint32_t GroupFlags2 = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupInvitationOp : public RoutingNotificationOp<35, 27> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t InviterId = 0;
    bool Invited = false;
    std::u16string Text;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupJoinAttemptOp : public RoutingNotificationOp<36, 28> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t ClientId = 0;
    std::u16string Text;
    uint8_t JoinFlags = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupMaxPlayersChangedOp : public RoutingNotificationOp<37, 29> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t MaxPlayers = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Type 31, although the class before it has 29: type 30 belongs to RoutingGroupMemberCountOp at
// the end of the notifications.
class RoutingGroupNameChangedOp : public RoutingNotificationOp<38, 31> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    std::u16string Name;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingGroupObserverCountOp : public RoutingNotificationOp<39, 32> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t ObserverCount = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingMemberFlagsChangedOp : public RoutingNotificationOp<44, 36> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t ClientId = 0;
    // One byte that goes with the client's place in this group, unlike the four-byte ClientFlags,
    // which RoutingClientFlagsChangedOp reports without a group.
    uint8_t MemberFlags = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// The receiving side of RoutingSendChatOp: the same flags, text and recipients, with the sender's
// id put in front.
class RoutingPeerChatOp : public RoutingNotificationOp<47, 39> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t SenderId = 0;
    uint16_t ChatFlags = 0;
    std::u16string Text;
    std::vector<uint16_t> Recipients;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Unlike RoutingSendDataOp, the message has neither flags nor recipients; a receiver learns only
// who sent the data.
class RoutingPeerDataOp : public RoutingNotificationOp<48, 40> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t SenderId = 0;
    SmartPtr<ByteBuffer> Data;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingServerAlertOp : public RoutingNotificationOp<57, 48> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    std::u16string Text;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingServerShutdownAbortedOp : public RoutingNotificationOp<58, 49> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;

protected:
    // The message is its own news: there is nothing to read, so it cannot fail as cut short, and
    // any bytes after the header are ignored.
    void ReadBody(ReadBuffer&) override {}
};

class RoutingServerShutdownStartedOp : public RoutingNotificationOp<59, 50> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    std::u16string Text;
    // Kept as the server sent it; no unit or meaning is applied here.
    uint32_t ShutdownValue = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

class RoutingYouWereBannedOp : public RoutingNotificationOp<69, 58> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    bool NoticeFlag = false;
    std::u16string Text;
    uint32_t NoticeValue = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Kept apart from RoutingYouWereBannedOp, despite equal fields, so that GetType tells the two
// notices apart.
class RoutingYouWereMutedOp : public RoutingNotificationOp<70, 59> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    bool NoticeFlag = false;
    std::u16string Text;
    uint32_t NoticeValue = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Message 71 is the highest number here, yet its type 30 falls among the group notifications.
class RoutingGroupMemberCountOp : public RoutingNotificationOp<71, 30> {
public:
    using RoutingNotificationOp::RoutingNotificationOp;
    uint16_t GroupId = 0;
    uint16_t MemberCount = 0;

protected:
    void ReadBody(ReadBuffer& reader) override;
};

// Any message of a server derived from the routing server (service byte
// other than 7), as it came.
class RoutingDerivedServerOp : public RoutingOp {
public:
    // Shared by all messages of derived servers, so GetType cannot tell them apart; look at
    // MessageType for that.
    static constexpr uint32_t kType = 60;
    // Written out instead of inherited, because the constructor also has to mark the op as
    // belonging to a derived server.
    explicit RoutingDerivedServerOp(SmartPtr<RoutingConnection> connection);

    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    // The number from the header. Derived servers may number their messages differently, so don't
    // compare it with the kMessage values above.
    uint8_t MessageType = 0;
    // Everything after the header.
    SmartPtr<ByteBuffer> Body;
};

// The notification op for a message type of the routing server itself, or
// none when the type has no notification class.
SmartPtr<RoutingOp> MakeRoutingNotificationOp(uint8_t messageType, SmartPtr<RoutingConnection> connection);

} // namespace QenAPI
