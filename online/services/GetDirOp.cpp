/*
 * Packs directory requests into messages and hands each reply to the GetEntityRequest that parses
 * it. GetNextRequest builds the message and returns WS_ServerReq_Recv to have a reply read;
 * CheckResponse judges that reply and returns the same code while more are due. The single form
 * holds one request, the multi form a list that it walks with cursor_. Reset clears parsed results
 * so that answers of two attempts do not mix.
 */
#include "online/services/GetDirOp.h"

#include "online/core/WriteBuffer.h"

namespace QenAPI {

namespace {
void WriteHeader(WriteBuffer& writer, uint16_t type) {
    writer.AppendByte(5);
    writer.AppendShort(2);
    writer.AppendShort(type);
}
} // namespace

GetDirOp::GetDirOp(SmartPtr<ServerContext> context)
    : ServerRequestOp(std::move(context)), request_(new GetEntityRequest) {
    SetLengthFieldSize(4);
}

GetDirOp::~GetDirOp() = default;

WSStatus GetDirOp::GetNextRequest() {
    WriteBuffer writer(RequestLengthField(), true);
    WriteHeader(writer, 103);
    request_->Pack(writer, GetEntityRequest::Single);
    SetRequest(writer.ToByteBuffer(true));
    return WS_ServerReq_Recv;
}

WSStatus GetDirOp::CheckResponse() {
    const SmartPtr<ByteBuffer>& reply = GetReply();
    const WSStatus status = request_->ParseReply(reply->GetData(), reply->GetLength());
    // Only a bad header is turned into the status of InvalidReply; the parser's other statuses
    // pass unchanged.
    return status == WS_ServerReq_InvalidReplyHeader ? InvalidReply() : status;
}

void GetDirOp::Reset() {
    request_->ClearResults();
}

GetMultiDirOp::GetMultiDirOp(SmartPtr<ServerContext> context) : ServerRequestOp(std::move(context)) {
    SetLengthFieldSize(4);
}

GetMultiDirOp::~GetMultiDirOp() = default;

void GetMultiDirOp::AddRequest(SmartPtr<GetEntityRequest> request) {
    // A null request is dropped here because packing, parsing and resetting dereference every
    // entry.
    if (request) requests_.push_back(std::move(request));
}

SmartPtr<GetEntityRequest> GetMultiDirOp::AddPath(const std::u16string& path) {
    SmartPtr<GetEntityRequest> request(new GetEntityRequest);
    request->Path = path;
    request->GetFlags = getFlags_;
    request->DataTypes = dataTypes_;
    AddRequest(request);
    return request;
}

WSStatus GetMultiDirOp::GetNextRequest() {
    WriteBuffer writer(RequestLengthField(), true);
    WriteHeader(writer, 113);
    writer.AppendShort(0);
    // The count travels in one byte, so 255 requests at most are packed; CheckResponse applies the
    // same cap.
    const size_t count = std::min<size_t>(requests_.size(), 255);
    writer.AppendByte(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        requests_[i]->Pack(writer, GetEntityRequest::Multi);
    SetRequest(writer.ToByteBuffer(true));
    // Replies to a new message are matched from the first request again.
    cursor_ = 0;
    return WS_ServerReq_Recv;
}

WSStatus GetMultiDirOp::CheckResponse() {
    const SmartPtr<ByteBuffer>& reply = GetReply();
    const uint8_t* bytes = reply ? reply->GetData() : nullptr;
    const uint32_t length = reply ? reply->GetLength() : 0;
    const size_t count = std::min<size_t>(requests_.size(), 255);
    // With no request left to match, as with an empty list, a scratch request still parses the
    // reply and supplies the status.
    if (cursor_ >= count) {
        GetEntityRequest scratch;
        return scratch.ParseReply(bytes, length);
    }
    const WSStatus status = requests_[cursor_]->ParseReply(bytes, length);
    // One request may need several replies, so the cursor stays on it until it succeeds or fails.
    if (status == WS_ServerReq_Recv) return WS_ServerReq_Recv;
    if (status != WS_Success) ++failedCount_;
    if (++cursor_ < count) return WS_ServerReq_Recv;
    if (failedCount_ == 0) return WS_Success;
    // Of three requests, one failure gives the partial status and three give the other.
    return failedCount_ == count ? WS_DirServ_MultiGetFailedAllRequests : WS_DirServ_MultiGetPartialFailure;
}

void GetMultiDirOp::Reset() {
    // Counted afresh for each server: a good answer from the next one must not
    // report the failures of the last.
    failedCount_ = 0;
    for (auto& request : requests_)
        request->ClearResults();
}

} // namespace QenAPI
