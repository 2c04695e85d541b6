/*
 * Reads the counted lists in routing messages into maps and vectors of record objects. Each reader
 * takes a u16 count, passes it to CheckCount with the least size of an entry, then builds the
 * entries one by one. Group and member entries carry their own length and are read through a
 * sub-reader, while the others lie back to back. An entry is stored only once it is fully read, so
 * a list that breaks off keeps the complete entries before the break.
 */
#include "online/services/RoutingRecords.h"

#include "online/services/RoutingConnection.h"
#include "online/services/RoutingWire.h"

namespace QenAPI::routing {

namespace {

// The least bytes one entry of each list takes.
constexpr uint32_t kGroupRecordMin = 4;  // length, id
// An exact size, not a minimum: 2 bytes of id and 1 of flags.
constexpr uint32_t kGroupMemberSize = 3; // id, flags
constexpr uint32_t kMemberRecordMin = 5; // length, id, flags
// 2 + 2 + 4 bytes: even an empty name takes its 2-byte length.
constexpr uint32_t kClientMin = 8;       // id, empty name, flags
constexpr uint32_t kObjectMin = 6;       // link id, empty type, empty name, empty block

// The next record of a list whose records say their own length.
ReadBuffer TakeRecord(ReadBuffer& reader) {
    // The length does not count its own two bytes. The outer reader moves past the whole record,
    // so if a record of 12 bytes has only 8 that are understood, the next one is still found.
    const uint16_t length = reader.ReadShort();
    const uint8_t* bytes = reader.ReadBytes(length);
    return ReadBuffer(bytes, length);
}

} // namespace

// The connection may be null, as when a list is parsed without one; plain records are made then.
// Otherwise the connection makes the record.
SmartPtr<RoutingClientInfo> MakeClientInfo(RoutingConnection* connection) {
    return connection ? connection->NewClientInfo() : SmartPtr<RoutingClientInfo>(new RoutingClientInfo);
}

SmartPtr<RoutingMemberInfo> MakeMemberInfo(RoutingConnection* connection) {
    return connection ? connection->NewMemberInfo() : SmartPtr<RoutingMemberInfo>(new RoutingMemberInfo);
}

SmartPtr<RoutingGroupInfo> MakeGroupInfo(RoutingConnection* connection) {
    return connection ? connection->NewGroupInfo() : SmartPtr<RoutingGroupInfo>(new RoutingGroupInfo);
}

void ReadGroupList(ReadBuffer& reader, RoutingConnection* connection, uint16_t& contentFlags, RoutingGroupMap& groups) {
    contentFlags = reader.ReadShort();
    const uint16_t count = reader.ReadShort();
    // At 4 bytes the least, 100 groups need 400 bytes.
    CheckCount(reader, count, kGroupRecordMin);
    for (uint16_t i = 0; i < count; ++i) {
        ReadBuffer record = TakeRecord(reader);
        SmartPtr<RoutingGroupInfo> group = MakeGroupInfo(connection);
        group->GroupId = record.ReadShort();
        // A clear bit means the field takes no bytes, so these tests must stay in wire order. With
        // only the name and captain bits set, a record is id, name, captain id.
        if (contentFlags & GroupContentName) group->Name = ReadWide(record);
        if (contentFlags & GroupContentCaptain) group->CaptainId = record.ReadShort();
        if (contentFlags & GroupContentMaxPlayers) group->MaxPlayers = record.ReadShort();
        if (contentFlags & GroupContentFlags) group->GroupFlags = record.ReadLong();
        if (contentFlags & GroupContentFlags2) group->GroupFlags2 = record.ReadLong();
        if (contentFlags & GroupContentObserverCount) group->ObserverCount = record.ReadShort();
        if (contentFlags & GroupContentMemberCount) group->MemberCount = record.ReadShort();
        // Relies on the count read just above. If the count bit is clear, MemberCount is still
        // what the new record started with.
        if ((contentFlags & GroupContentMembers) && group->MemberCount > 0) {
            CheckCount(record, group->MemberCount, kGroupMemberSize);
            for (uint16_t m = 0; m < group->MemberCount; ++m) {
                SmartPtr<RoutingMemberInfo> member = MakeMemberInfo(connection);
                member->ClientId = record.ReadShort();
                member->MemberFlags = record.ReadByte();
                group->Members[member->ClientId] = member;
            }
        }
        // A repeated id replaces the earlier group; entries already in the map under other ids
        // stay.
        groups[group->GroupId] = group;
    }
}

void ReadMemberList(ReadBuffer& reader, RoutingConnection* connection, uint8_t& contentFlags, uint16_t& value,
                    RoutingMemberMap& members) {
    contentFlags = reader.ReadByte();
    value = reader.ReadShort();
    const uint16_t count = reader.ReadShort();
    CheckCount(reader, count, kMemberRecordMin);
    for (uint16_t i = 0; i < count; ++i) {
        ReadBuffer record = TakeRecord(reader);
        SmartPtr<RoutingMemberInfo> member = MakeMemberInfo(connection);
        member->ClientId = record.ReadShort();
        member->MemberFlags = record.ReadByte();
        // With flags 0x2 the client record is made, its name is left alone and four bytes of flags
        // are read. With 0 no client record is made at all.
        if (contentFlags != 0) {
            // The member's id is the id; the client record's own stays empty.
            member->Client = MakeClientInfo(connection);
            if (contentFlags & 0x1) member->Client->ClientName = ReadWide(record);
            if (contentFlags & 0x2) member->Client->ClientFlags = record.ReadLong();
        }
        members[member->ClientId] = member;
    }
}

void ReadClientList(ReadBuffer& reader, RoutingConnection* connection, RoutingClientMap& clients) {
    const uint16_t count = reader.ReadShort();
    CheckCount(reader, count, kClientMin);
    for (uint16_t i = 0; i < count; ++i) {
        SmartPtr<RoutingClientInfo> client = MakeClientInfo(connection);
        // No length precedes a client, so one field misread shifts all the clients after it.
        client->ClientId = reader.ReadShort();
        client->ClientName = ReadWide(reader);
        client->ClientFlags = reader.ReadLong();
        clients[client->ClientId] = client;
    }
}

void ReadObjectList(ReadBuffer& reader, RoutingObjectList& objects) {
    const uint16_t count = reader.ReadShort();
    CheckCount(reader, count, kObjectMin);
    for (uint16_t i = 0; i < count; ++i) {
        SmartPtr<RoutingDataObject> object(new RoutingDataObject);
        object->LinkId = reader.ReadShort();
        object->DataType = ReadNarrow(reader);
        object->Name = ReadWide(reader, 1);
        object->Data = ReadBlock(reader);
        // Unlike the maps, the list keeps repeated link ids, in the order they came.
        objects.push_back(object);
    }
}

void ReadRecipients(ReadBuffer& reader, std::vector<uint16_t>& recipients) {
    const uint16_t count = reader.ReadShort();
    CheckCount(reader, count, 2);
    // Cleared only after the count has been read, so a message that ends before it leaves the old
    // ids in place.
    recipients.clear();
    recipients.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        recipients.push_back(reader.ReadShort());
}

} // namespace QenAPI::routing
