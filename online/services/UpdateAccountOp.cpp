/*
 * Builds one request carrying a new password, a second string and the profile fields, and turns
 * the server's reply into a status. GetNextRequest serializes whatever the setters and the profile
 * object hold at that moment, so they must be filled before the operation runs. CheckResponse
 * stores the reply text first and judges the header afterwards, so the text is available for a
 * refused reply too.
 */
#include "online/services/UpdateAccountOp.h"

#include <algorithm>
#include <cstring>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {

UpdateAccountOp::UpdateAccountOp(SmartPtr<ServerContext> servers, SmartPtr<AuthContext> context)
    : ServerRequestOp(std::move(servers)) {
    SetAuthContext(std::move(context));
    SetAuthType(1);
    MakeProfile();
}

UpdateAccountOp::~UpdateAccountOp() {
    std::fill(newPassword_.begin(), newPassword_.end(), u'\0');
}

void UpdateAccountOp::MakeProfile() {
    profile_ = new ProfileData;
    SetLengthFieldSize(4);
}

void UpdateAccountOp::SetNewPassword(const std::u16string& password) {
    // Assigning a shorter password could leave the tail of a longer earlier one in the buffer, so
    // the old characters are overwritten first.
    std::fill(newPassword_.begin(), newPassword_.end(), u'\0');
    newPassword_ = password;
}

WSStatus UpdateAccountOp::GetNextRequest() {
    WriteBuffer writer(RequestLengthField(), true);
    writer.AppendByte(5);
    writer.AppendShort(kService);
    writer.AppendShort(kMessage);
    writer.AppendShort(kRequestKind);
    writer.AppendWString(newPassword_, 2);
    writer.AppendString(secondText_, 2);
    // The number of profile fields is known only once Pack has written them, so a zero holds the
    // place and is patched at this offset afterwards.
    const uint32_t countAt = writer.GetLength();
    writer.AppendShort(0);
    writer.SetShortAt(countAt, profile_->Pack(writer, true));
    SmartPtr<ByteBuffer> request = writer.ToByteBuffer(false);
    // The writer's own copy of the new password goes at once.
    std::memset(writer.GetData(), 0, writer.GetLength());
    SetRequest(std::move(request));
    return WS_ServerReq_Recv;
}

WSStatus UpdateAccountOp::CheckResponse() {
    const SmartPtr<ByteBuffer>& reply = GetReply();
    if (!reply) return InvalidReply();
    ReadBuffer reader(reply->GetData(), reply->GetLength());
    const uint8_t header = reader.ReadByte();
    const uint16_t service = reader.ReadShort();
    const uint16_t message = reader.ReadShort();
    const uint16_t kind = reader.ReadShort();
    const auto status = static_cast<int16_t>(reader.ReadShort());
    const uint16_t textLength = reader.ReadShort();
    const uint8_t* text = reader.ReadBytes(textLength);
    reader.ReadByte();
    replyText_.assign(reinterpret_cast<const char*>(text), textLength);
    if (header == 5 && service == kService) {
        // Once header and service match, a nonzero status is returned whatever the message and
        // kind are; only status 0 goes on to check them.
        if (status != 0) return status;
        if (message == kMessage && kind == kReplyKind) return WS_Success;
    }
    return InvalidReply();
}

} // namespace QenAPI
