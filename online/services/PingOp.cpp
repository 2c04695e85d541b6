/*
 * Sends a small ping stamped with the local tick count and takes the round-trip time from the tick
 * the reply echoes. GetNextRequest builds the message and returns the status for receiving;
 * CheckResponse then reads the reply strictly in field order and keeps the extended fields only
 * when bytes follow the echoed tick.
 */
#include "online/services/PingOp.h"

#include "online/core/WriteBuffer.h"
#include "platform/clock.h"

namespace QenAPI {

PingOp::PingOp(const IPAddr& server, uint8_t lengthFieldSize, bool extended)
    : ServerRequestOp(server), extended_(extended) {
    SetLengthFieldSize(lengthFieldSize);
}

PingOp::~PingOp() = default;

WSStatus PingOp::GetNextRequest() {
    WriteBuffer writer(RequestLengthField(), true);
    writer.AppendByte(3);
    writer.AppendByte(1);
    writer.AppendByte(5);
    writer.AppendLong(plat::GetTickCount());
    writer.AppendByte(extended_ ? 1 : 0);
    SetRequest(writer.ToByteBuffer(true));
    return WS_ServerReq_Recv;
}

std::string PingOp::ReadText(ReadBuffer& reader) {
    const uint16_t n = reader.ReadShort();
    const uint8_t* bytes = reader.ReadBytes(n);
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

WSStatus PingOp::CheckResponse() {
    const SmartPtr<ByteBuffer>& reply = GetReply();
    ReadBuffer reader(reply ? reply->GetData() : nullptr, reply ? reply->GetLength() : 0);
    const uint8_t kind = reader.ReadByte();
    const uint8_t service = reader.ReadByte();
    const uint8_t type = reader.ReadByte();
    if (kind != 3 || service != 1 || type != 6) return InvalidReply();
    // Unsigned 32-bit subtraction holds across a wrap of the tick count: sent at 0xFFFFFFF0 and
    // answered at 0x10 gives 32.
    roundTripTime_ = plat::GetTickCount() - reader.ReadLong();
    if (reader.Remaining() > 0) {
        infoText1_ = ReadText(reader);
        infoText2_ = ReadText(reader);
        infoValue1_ = reader.ReadLong();
        infoText3_ = ReadText(reader);
        infoValue2_ = reader.ReadLong();
        infoText4_ = ReadText(reader);
        infoFlag_ = reader.ReadByte() != 0;
        // The last two texts are a second optional tail, so a reply that ends after the flag is
        // accepted too.
        if (reader.Remaining() > 0) {
            infoText5_ = ReadText(reader);
            infoText6_ = ReadText(reader);
        }
    }
    return WS_Success;
}

void PingOp::Reset() {
    infoText1_.clear();
    infoText2_.clear();
    infoValue1_ = 0;
    infoText3_.clear();
    infoValue2_ = 0;
    infoText4_.clear();
    infoFlag_ = false;
    infoText5_.clear();
    infoText6_.clear();
}

} // namespace QenAPI
