#pragma once
// One HTTP/1.1 GET of one path from one server, into memory or into a file,
// with resumption of a partial file, redirections, an optional web proxy
// named in "_qenwebproxy.txt", progress notices and a check that skips the
// download when the file on disk is already current.
#include <cstdint>
#include <string>
#include <string_view>

#include "online/core/AsyncOpWithTracker.h"
#include "online/core/ByteBuffer.h"
#include "online/core/Completion.h"
#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

constexpr WSStatus WS_HTTP_InvalidHeader = 100090;
constexpr WSStatus WS_HTTP_StatusError = 100091;
constexpr WSStatus WS_HTTP_InvalidRedirect = 100092;
constexpr WSStatus WS_HTTP_TooManyRedirects = 100093;

class HTTPGetOp : public AsyncOpWithTracker {
public:
    static constexpr const char* kProxyFileName = "_qenwebproxy.txt";
    static constexpr uint32_t kMaxRedirectDepth = 5;
    static constexpr int kMaxHeaderLines = 100;
    // The Range line writes at most nine digits, so a file stays below 10^9 bytes.
    static constexpr uint32_t kMaxFileBytes = 999999999u;
    static constexpr uint32_t kMaxMemoryBytes = 16u << 20;

    // Tracker steps.
    enum Step : uint32_t { StepSend = 0, StepConnect, StepStatus, StepHeader, StepBody, StepRedirect };

    // server: host or dotted address with an optional ":port"; path as it goes
    // into the request line.
    HTTPGetOp(const std::string& server, const std::string& path);
    ~HTTPGetOp() override;

    void SetTargetFile(const std::string& name) { targetFile_ = name; }
    // Runs each time more than chunkSize bytes of the body have come.
    void SetChunkCompletion(SmartPtr<AsyncOpCompletion> completion, uint32_t chunkSize);

    int32_t GetStatusCode() const { return statusCode_; }
    int32_t GetContentLength() const { return contentLength_; }
    const std::string& GetContentType() const { return contentType_; }
    uint32_t GetLastModified() const { return lastModified_; }
    const SmartPtr<ByteBuffer>& GetResult() const { return result_; }
    bool BodyFetched() const { return bodyFetched_; }
    const std::string& GetProxy() const { return proxy_; }
    const std::string& GetRedirectServer() const { return redirectServer_; }
    const std::string& GetRedirectPath() const { return redirectPath_; }
    uint32_t GetRedirectDepth() const { return redirectDepth_; }

    // The request as it is sent; reads the target file's size and time.
    std::string BuildRequest();
    // The answer's lines: 0 to go on, else the status the operation ends with.
    WSStatus HandleStatusLine(std::string_view line);
    WSStatus HandleHeaderLine(std::string_view line);

    // The three date forms of HTTP/1.1 to seconds since 1970; 0 when unreadable.
    static uint32_t ParseHTTPDate(std::string_view text);
    static std::string FormatHTTPDate(uint32_t seconds);
    // Host and optional port, port 80 by default, resolved now.
    static IPAddr ResolveServerText(const std::string& text);

    // The process-wide proxy text, read from the proxy file once.
    static std::string GetProxySetting();
    // The next construction reads the proxy file again (tests).
    static void ForgetProxySetting();

protected:
    void RunHook() override;
    void CleanupHook() override;
    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) override;

private:
    void SendRequest();
    void QueueLine(Step step);
    // After the empty line: the redirection or the body.
    void EndOfHeaders();
    void FollowRedirect();
    void TakeResults(HTTPGetOp& from);
    void StartBody();
    void EndBody(AsyncOp& receive);
    void DropSocket();

    std::string server_;
    std::string path_;
    std::string targetFile_;
    std::string proxy_;
    std::string redirectServer_, redirectPath_;
    uint32_t lastModified_ = 0;
    uint32_t fileTime_ = 0;
    uint32_t fileSize_ = 0;
    bool fileExisted_ = false;
    std::string contentType_;
    int32_t contentLength_ = 0;
    int64_t contentRangeStart_ = -1;
    SmartPtr<ByteBuffer> result_;
    int32_t statusCode_ = 0;
    bool bodyFetched_ = true;
    int headerLines_ = 0;
    SmartPtr<AsyncOpCompletion> chunkCompletion_;
    uint32_t chunkSize_ = 0;
    uint32_t redirectDepth_ = 0;
    SmartPtr<BlockingSocket> socket_;
};

} // namespace QenAPI
