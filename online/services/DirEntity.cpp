/*
 * Packs directory queries and turns their replies into entities. Pack writes the wanted fields as
 * flag bits; a reply carries a flag word of its own, which ParseDirEntityReply hands to ReadEntity
 * to decide which fields to read. A query can take several replies: each ParseReply call appends
 * to the same list and adds to the same byte count, and ClearResults empties both before a fresh
 * run.
 */
#include "online/services/DirEntity.h"

#include "online/core/ReadBuffer.h"
#include "online/services/RequestStatus.h"

namespace QenAPI {

namespace {

constexpr uint32_t kBitDirs1 = 0x1, kBitServices = 0x2, kBitDirs2 = 0x4, kBitKind = 0x10;

std::u16string ReadWide(ReadBuffer& reader) {
    const uint16_t count = reader.ReadShort();
    // Taken before the string is allocated, so a count larger than the reply throws first. The
    // units are little-endian: 41 00 becomes u'A'.
    const uint8_t* p = reader.ReadBytes(uint32_t(count) * 2);
    std::u16string text(count, u'\0');
    for (uint16_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    return text;
}

SmartPtr<ByteBuffer> ReadBlock(ReadBuffer& reader, uint32_t count) {
    const uint8_t* p = reader.ReadBytes(count);
    return SmartPtr<ByteBuffer>(new ByteBuffer(p, count, false));
}

void ReadEntity(ReadBuffer& reader, uint32_t flags, DirEntity& e) {
    // Without this bit Type keeps its default 0, and the query bits alone choose the branch below.
    if (flags & kBitKind) e.Type = reader.ReadByte();
    const bool dirs = flags & (kBitDirs1 | kBitDirs2);
    // When both kinds were asked for, the type byte decides: 'S' reads the service fields, 'D' the
    // directory fields, and another value neither.
    if (e.Type == DirEntity::kService || !dirs) {
        if (flags & 0x1000000) e.Label = ReadWide(reader);
        if (flags & 0x2000000) e.Name = ReadWide(reader);
        if (flags & 0x4000000) e.NetAddress = ReadBlock(reader, reader.ReadByte());
    } else if (e.Type == DirEntity::kDirectory || !(flags & kBitServices)) {
        if (flags & 0x10000) e.Label = ReadWide(reader);
        if (flags & 0x20000) e.Name = ReadWide(reader);
        if (flags & 0x40000) e.DirFlag = reader.ReadByte() != 0;
    }
    if (flags & 0x20) e.DisplayName = ReadWide(reader);
    // Nothing in the data marks a field, so these reads must keep the order of the wire, which is
    // not the order of the bits. One read too many or too few shifts everything after it.
    if (flags & 0x100) e.Values[0] = reader.ReadLong();
    if (flags & 0x40) e.Values[1] = reader.ReadLong();
    if (flags & 0x80) e.Values[2] = reader.ReadLong();
    if (flags & 0x2000) e.Values[3] = reader.ReadLong();
    if (flags & 0x800) {
        const uint16_t count = reader.ReadShort();
        for (uint16_t i = 0; i < count; ++i) {
            DirDataObject object;
            if (flags & 0x200) {
                const uint8_t n = reader.ReadByte();
                object.DataType.assign(reinterpret_cast<const char*>(reader.ReadBytes(n)), n);
            }
            if (flags & 0x400) object.Data = ReadBlock(reader, reader.ReadShort());
            e.DataObjects.push_back(std::move(object));
        }
    }
    if (flags & 0x1000) {
        const uint16_t groups = reader.ReadShort();
        for (uint16_t g = 0; g < groups; ++g) {
            const uint8_t type = reader.ReadByte();
            const uint16_t entries = reader.ReadShort();
            for (uint16_t i = 0; i < entries; ++i) {
                DirAclEntry entry;
                entry.GroupType = type;
                entry.Value1 = reader.ReadLong();
                entry.Value2 = reader.ReadLong();
                entry.Value3 = reader.ReadShort();
                e.AclEntries.push_back(entry);
            }
        }
    }
}

} // namespace

IPAddr DirEntity::GetNetAddress() const {
    IPAddr address;
    if (NetAddress && NetAddress->GetLength() >= 6) address.SetSixByte(NetAddress->GetData());
    return address;
}

WSStatus ParseDirEntityReply(const uint8_t* bytes, uint32_t length, DirEntityList& entities) {
    ReadBuffer reader(bytes, length);
    const uint8_t kind = reader.ReadByte();
    const uint16_t service = reader.ReadShort();
    const uint16_t type = reader.ReadShort();
    if (kind != 5 || service != 2 || type != 3) return WS_ServerReq_InvalidReplyHeader;
    // The sign matters: 0xFB50 becomes -1200, WS_DirServ_DirNotFound. Nothing after a negative
    // status is read.
    const auto status = static_cast<int16_t>(reader.ReadShort());
    if (status < 0) return status;
    const uint8_t sequence = reader.ReadByte();
    const uint32_t flags = reader.ReadLong();
    const uint16_t count = reader.ReadShort();
    for (uint16_t i = 0; i < count; ++i) {
        // The server decides how many come; the cap keeps one query bounded.
        if (entities.size() >= GetEntityRequest::kMaxEntities) throw ReadBufferException();
        SmartPtr<DirEntity> entity(new DirEntity);
        // The entity joins the list before its fields are read, so if ReadEntity throws, the list
        // ends with a partly filled one.
        entities.push_back(entity);
        ReadEntity(reader, flags, *entity);
    }
    return (sequence & 0x80) ? WS_Success : WS_ServerReq_Recv;
}

void GetEntityRequest::Pack(WriteBuffer& writer, Form form) const {
    uint32_t flags = GetFlags;
    // A mixed answer needs a type byte per entity, or ReadEntity could not tell services from
    // directories.
    if ((flags & kBitServices) && (flags & (kBitDirs1 | kBitDirs2))) flags |= kBitKind;
    writer.AppendLong(flags);
    if (form == Single)
        writer.AppendShort(0);
    else
        writer.AppendByte(68);
    writer.AppendShort(static_cast<uint16_t>(Path.size()));
    for (char16_t c : Path)
        writer.AppendShort(static_cast<uint16_t>(c));
    writer.AppendShort(static_cast<uint16_t>(DataTypes.size()));
    for (const std::string& type : DataTypes) {
        // The length goes out as one byte, so a longer type is cut to its first 255 bytes.
        const size_t n = std::min<size_t>(type.size(), 255);
        writer.AppendByte(static_cast<uint8_t>(n));
        writer.AppendBytes(type.data(), static_cast<uint32_t>(n));
    }
}

WSStatus GetEntityRequest::ParseReply(const uint8_t* bytes, uint32_t length) {
    replyBytes_ += length;
    // The count runs over all replies since ClearResults. When this or the parser throws, Status
    // keeps its earlier value.
    if (replyBytes_ > kMaxReplyBytes) throw ReadBufferException();
    Status = ParseDirEntityReply(bytes, length, Entities);
    return Status;
}

void GetEntityRequest::ClearResults() {
    Entities.clear();
    replyBytes_ = 0;
}

} // namespace QenAPI
