#pragma once
// What routing replies and notifications carry: clients, group members,
// groups and data objects, and the readers of the lists that hold them. The
// library keeps no picture of the lobby: each operation holds the records
// its messages filled, and they are not changed once it has finished.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/ReadBuffer.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class RoutingConnection;

class RoutingClientInfo : public RefCount {
public:
    std::u16string ClientName;
    uint16_t ClientId = 0;
    uint32_t ClientFlags = 0;
};

class RoutingMemberInfo : public RefCount {
public:
    uint16_t ClientId = 0;
    uint8_t MemberFlags = 0;
    SmartPtr<RoutingClientInfo> Client;
};

using RoutingClientMap = std::map<uint16_t, SmartPtr<RoutingClientInfo>>;
using RoutingMemberMap = std::map<uint16_t, SmartPtr<RoutingMemberInfo>>;

class RoutingGroupInfo : public RefCount {
public:
    std::u16string Name;
    uint16_t GroupId = 0;
    uint16_t CaptainId = 0;
    uint16_t MaxPlayers = 0;
    uint32_t GroupFlags = 0;
    uint32_t GroupFlags2 = 0;
    uint16_t ObserverCount = 0;
    uint16_t MemberCount = 0;
    RoutingMemberMap Members;
};

using RoutingGroupMap = std::map<uint16_t, SmartPtr<RoutingGroupInfo>>;

class RoutingDataObject : public RefCount {
public:
    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;
    SmartPtr<ByteBuffer> Data;
};

using RoutingObjectList = std::vector<SmartPtr<RoutingDataObject>>;

// Bits of a group list's content flags: which fields each group record holds.
enum RoutingGroupContent : uint16_t {
    GroupContentName = 0x01,
    GroupContentCaptain = 0x02,
    GroupContentMaxPlayers = 0x04,
    GroupContentFlags = 0x08,
    GroupContentFlags2 = 0x10,
    GroupContentMemberCount = 0x20,
    GroupContentObserverCount = 0x40,
    GroupContentMembers = 0x80,
};

// The list readers. Each reads from the reader's position, makes its records
// through the connection's factories (directly when it is null), stores them
// as it goes and throws ReadBufferException when the bytes end first; every
// count is checked against the bytes left before any record is made.
namespace routing {

// u16 content flags, u16 count, then the group records.
void ReadGroupList(ReadBuffer& reader, RoutingConnection* connection, uint16_t& contentFlags, RoutingGroupMap& groups);
// u8 content flags, u16 value, u16 count, then the member records.
void ReadMemberList(ReadBuffer& reader, RoutingConnection* connection, uint8_t& contentFlags, uint16_t& value,
                    RoutingMemberMap& members);
// u16 count, then per client u16 id, wide name, u32 flags.
void ReadClientList(ReadBuffer& reader, RoutingConnection* connection, RoutingClientMap& clients);
// u16 count, then per object u16 link id, narrow type, wide name (1-byte
// count), byte block; appended in order.
void ReadObjectList(ReadBuffer& reader, RoutingObjectList& objects);
// u16 count, then the u16 client ids.
void ReadRecipients(ReadBuffer& reader, std::vector<uint16_t>& recipients);

SmartPtr<RoutingClientInfo> MakeClientInfo(RoutingConnection* connection);
SmartPtr<RoutingMemberInfo> MakeMemberInfo(RoutingConnection* connection);
SmartPtr<RoutingGroupInfo> MakeGroupInfo(RoutingConnection* connection);

} // namespace routing
} // namespace QenAPI
