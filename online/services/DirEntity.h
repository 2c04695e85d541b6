#pragma once
// Directory entities as a query returns them, one query and its results, and
// the reply parser. A directory holds sub-directories and services (servers
// with a network address); both may carry small data objects.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {

constexpr WSStatus WS_DirServ_DirNotFound = -1200;
constexpr WSStatus WS_DirServ_MultiGetPartialFailure = -1223;
constexpr WSStatus WS_DirServ_MultiGetFailedAllRequests = -1224;

struct DirDataObject {
    std::string DataType;
    SmartPtr<ByteBuffer> Data;
};

struct DirAclEntry {
    uint8_t GroupType = 0;
    uint32_t Value1 = 0;
    uint32_t Value2 = 0;
    uint16_t Value3 = 0;
};

class DirEntity : public RefCount {
public:
    static constexpr uint8_t kService = 'S';
    static constexpr uint8_t kDirectory = 'D';

    // The 6-byte net address (port, then IPv4, network order); empty when shorter.
    IPAddr GetNetAddress() const;

    uint8_t Type = 0;
    std::u16string Label;
    std::u16string Name;
    std::u16string DisplayName;
    uint32_t Values[4] = {};
    bool DirFlag = false;
    SmartPtr<ByteBuffer> NetAddress;
    std::vector<DirDataObject> DataObjects;
    std::vector<DirAclEntry> AclEntries;
};

using DirEntityList = std::vector<SmartPtr<DirEntity>>;

// Appends the entities of one reply. 100061 for a header other than 5, 2, 3;
// a negative status as it stands; else 100057 when more replies follow and 0
// after the last. A reply cut short throws ReadBufferException, as does a
// list that would grow past kMaxEntities.
WSStatus ParseDirEntityReply(const uint8_t* bytes, uint32_t length, DirEntityList& entities);

class GetEntityRequest : public RefCount {
public:
    static constexpr uint32_t kDefaultGetFlags = 0x6020837;
    // One query gathers at most this many entities and reply bytes.
    static constexpr size_t kMaxEntities = 10000;
    static constexpr uint32_t kMaxReplyBytes = 16u << 20;
    enum Form { Single, Multi };

    void Pack(WriteBuffer& writer, Form form) const;
    WSStatus ParseReply(const uint8_t* bytes, uint32_t length);
    void ClearResults();

    uint32_t GetFlags = kDefaultGetFlags;
    std::u16string Path;
    std::set<std::string> DataTypes;
    DirEntityList Entities;
    WSStatus Status = WS_None;

private:
    uint32_t replyBytes_ = 0;
};

} // namespace QenAPI
