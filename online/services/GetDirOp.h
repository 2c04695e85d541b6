#pragma once
// Directory queries over the servers of a context: one path (GetDirOp), or
// several paths in one message (GetMultiDirOp).
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "online/services/DirEntity.h"
#include "online/services/ServerRequestOp.h"

namespace QenAPI {

class GetDirOp : public ServerRequestOp {
public:
    explicit GetDirOp(SmartPtr<ServerContext> context);
    ~GetDirOp() override;

    // Set its flags, path and data types before the start; read it after.
    GetEntityRequest& Request() { return *request_; }
    const SmartPtr<GetEntityRequest>& GetRequest() const { return request_; }

protected:
    WSStatus GetNextRequest() override;
    WSStatus CheckResponse() override;
    void Reset() override;

private:
    SmartPtr<GetEntityRequest> request_;
};

class GetMultiDirOp : public ServerRequestOp {
public:
    explicit GetMultiDirOp(SmartPtr<ServerContext> context);
    ~GetMultiDirOp() override;

    void AddRequest(SmartPtr<GetEntityRequest> request);
    // A request for the path with the current flags and data types.
    SmartPtr<GetEntityRequest> AddPath(const std::u16string& path);
    void SetGetFlags(uint32_t flags) { getFlags_ = flags; }
    void SetDataTypes(std::set<std::string> types) { dataTypes_ = std::move(types); }
    const std::vector<SmartPtr<GetEntityRequest>>& GetRequests() const { return requests_; }
    uint32_t GetFailedCount() const { return failedCount_; }

    // The reply check on its own (also for the fuzz target).
    WSStatus CheckResponse() override;

protected:
    WSStatus GetNextRequest() override;
    void Reset() override;

private:
    std::vector<SmartPtr<GetEntityRequest>> requests_;
    size_t cursor_ = 0;
    uint32_t getFlags_ = GetEntityRequest::kDefaultGetFlags;
    std::set<std::string> dataTypes_;
    uint32_t failedCount_ = 0;
};

} // namespace QenAPI
