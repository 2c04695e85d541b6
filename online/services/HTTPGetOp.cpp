/*
 * Performs a GET: connects, sends the request, reads the status line and headers line by line,
 * then follows a redirect or receives the body. In blocking mode RunHook goes through these steps
 * inline; in async mode it only queues the connect, and OnTrackedOpDone starts each next step when
 * the former one ends. Both ways share the line handlers and EndOfHeaders. BuildRequest records
 * the target file's size and time, which StartBody compares with the answer, so it has to run
 * after RunHook's reset and before the body. The proxy text is shared by the whole process under a
 * lock.
 */
#include "online/services/HTTPGetOp.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "online/core/ConnectOp.h"
#include "online/core/QenAPICore.h"
#include "online/core/RecvBytesOp.h"
#include "online/core/RecvCRMsgOp.h"
#include "online/core/SendOps.h"
#include "platform/files.h"

namespace QenAPI {

namespace {

// The lock guards both other fields. loaded means that a read was tried, not that a proxy was
// found; an empty text stands for no proxy.
struct ProxySetting {
    std::mutex lock;
    bool loaded = false;
    std::string text;
};

ProxySetting& Proxy() {
    // A function-local static is built on first use, and the language makes that safe between
    // threads.
    static ProxySetting setting;
    return setting;
}

void LoadProxySetting() {
    ProxySetting& proxy = Proxy();
    std::lock_guard<std::mutex> lock(proxy.lock);
    if (proxy.loaded) return;
    // Set before the file is opened, so a missing file is remembered as no proxy and not looked
    // for again until ForgetProxySetting.
    proxy.loaded = true;
    FILE* file = plat::OpenFile(QenAPICore::GetFileDirectory() + HTTPGetOp::kProxyFileName, "rb");
    if (!file) return;
    char line[500] = {};
    // Only the first line counts, cut at 499 characters by the buffer; an empty file leaves the
    // text empty.
    if (!std::fgets(line, sizeof line, file)) line[0] = 0;
    std::fclose(file);
    std::string text(line);
    // Without a line end find_first_of gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    proxy.text = text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The leading decimal integer: an optional sign and digits; false without digits.
bool LeadingInteger(std::string_view text, int64_t& value) {
    size_t at = 0;
    bool negative = false;
    // The sign is consumed in either case, but only a minus sets negative.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    int64_t v = 0;
    // The value sticks at 2^40, so a long run of digits cannot overflow: 2^40 * 10 + 9 still fits
    // in 64 bits. Text after the digits is ignored, so "123-456/789" gives 123.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        v = std::min<int64_t>(v * 10 + (text[at] - '0'), int64_t(1) << 40);
    value = negative ? -v : v;
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before. For 1970-03-01 the year of the era is 370 and the day of
    // the year 0, which gives 135139 days in era 4, and 584388 + 135139 - 719468 = 59, the 31 + 28
    // days before it.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// ParseHTTPDate accepts just these two spellings of a month; "jan" matches neither.
const char* const kMonthsUpper[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}; // from 1970-01-01

} // namespace

HTTPGetOp::HTTPGetOp(const std::string& server, const std::string& path) : server_(server), path_(path) {
    LoadProxySetting();
}

HTTPGetOp::~HTTPGetOp() = default;

std::string HTTPGetOp::GetProxySetting() {
    // The load takes and releases the lock itself. The mutex is not recursive, so this call has to
    // come before the lock below. The text is returned as a copy made while the lock is held.
    LoadProxySetting();
    std::lock_guard<std::mutex> lock(Proxy().lock);
    return Proxy().text;
}

void HTTPGetOp::ForgetProxySetting() {
    std::lock_guard<std::mutex> lock(Proxy().lock);
    Proxy().loaded = false;
    Proxy().text.clear();
}

void HTTPGetOp::SetChunkCompletion(SmartPtr<AsyncOpCompletion> completion, uint32_t chunkSize) {
    chunkCompletion_ = std::move(completion);
    chunkSize_ = chunkSize;
}

IPAddr HTTPGetOp::ResolveServerText(const std::string& text) {
    IPAddr address;
    // Empty text leaves the address as constructed. The result of the parse is not looked at here;
    // RunHook asks IsValid instead.
    if (!text.empty()) address.SetWithDefaultPort(text, 80);
    return address;
}

void HTTPGetOp::RunHook() {
    const std::string proxy = GetProxySetting();
    if (!proxy.empty()) proxy_ = proxy;
    // Everything learned from an earlier answer is cleared, so that a second run does not judge
    // its reply by old headers or file data.
    lastModified_ = 0;
    contentType_.clear();
    contentLength_ = 0;
    contentRangeStart_ = -1;
    result_ = nullptr;
    statusCode_ = 0;
    fileTime_ = fileSize_ = 0;
    fileExisted_ = false;
    bodyFetched_ = true;
    headerLines_ = 0;
    socket_ = new BlockingSocket(AsyncSocket::Stream);
    redirectServer_.clear();
    redirectPath_.clear();

    // With a proxy the connection goes to the proxy, and server_ appears only in the request text.
    const IPAddr address = ResolveServerText(proxy_.empty() ? server_ : proxy_);
    if (!address.IsValid()) {
        Finish(WS_AsyncSocket_ConnectFailed);
        return;
    }
    // Nothing more happens here in async mode; the end of the connect brings control to
    // OnTrackedOpDone, which sends the request.
    if (GetMode() == ModeAsync) {
        SmartPtr<ConnectOp> connect(new ConnectOp(nullptr, address));
        Track(connect, StepConnect);
        socket_->QueueOp(connect, NoTimeout);
        return;
    }
    // Each blocking call gets the time still left, so the steps share one time limit.
    WSStatus status = socket_->ConnectBlock(address, TimeLeft());
    if (status == WS_Success) {
        const std::string request = BuildRequest();
        status = socket_->SendBytesBlock(new ByteBuffer(request.data(), static_cast<uint32_t>(request.size()), false),
                                         TimeLeft());
    }
    if (status != WS_Success) {
        Finish(status);
        return;
    }
    SmartPtr<ByteBuffer> line;
    status = socket_->RecvCRMsgBlock(&line, TimeLeft());
    if (status == WS_Success) status = HandleStatusLine(reinterpret_cast<const char*>(line->GetData()));
    while (status == WS_Success) {
        status = socket_->RecvCRMsgBlock(&line, TimeLeft());
        if (status != WS_Success) break;
        const char* text = reinterpret_cast<const char*>(line->GetData());
        // An empty line ends the headers. EndOfHeaders takes over finishing the operation, hence
        // the return past the Finish below.
        if (*text == 0) {
            EndOfHeaders();
            return;
        }
        status = HandleHeaderLine(text);
    }
    Finish(status);
}

std::string HTTPGetOp::BuildRequest() {
    std::string request = "GET ";
    // A proxy needs the absolute form of the target, so scheme and server precede the path.
    if (!proxy_.empty()) request += "http://" + server_;
    request += path_ + " HTTP/1.1\r\n";
    request += "Host: " + server_ + "\r\n";
    request += "Connection: close\r\n";
    int64_t time = 0;
    if (!targetFile_.empty() && plat::FileExists(targetFile_)) {
        const int64_t size = plat::FileSize(targetFile_);
        fileExisted_ = true;
        // The size is capped at kMaxFileBytes, which keeps the Range line within nine digits and
        // the subtraction in StartBody from wrapping.
        fileSize_ = size < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(size, kMaxFileBytes));
        // An unreadable time becomes 0, which is sent as a date in 1970.
        fileTime_ = plat::GetFileTime(targetFile_, &time) && time > 0 ? static_cast<uint32_t>(time) : 0;
        // If-Range asks for the rest only if the server's copy still has this date; otherwise the
        // server sends the whole file with status 200. For a file of 1000 bytes the range is
        // "bytes=1000-", the first byte not yet on disk.
        request += "If-Range: " + FormatHTTPDate(fileTime_) + "\r\n";
        request += "Range: bytes=" + std::to_string(fileSize_) + "-\r\n";
    }
    request += "\r\n";
    return request;
}

void HTTPGetOp::SendRequest() {
    const std::string request = BuildRequest();
    SmartPtr<SendBytesOp> send(
        new SendBytesOp(nullptr, new ByteBuffer(request.data(), static_cast<uint32_t>(request.size()), false)));
    Track(send, StepSend);
    socket_->QueueOp(send, NoTimeout);
    // The status line is awaited at once, without waiting for the end of the send; that is why
    // StepSend needs no case in OnTrackedOpDone.
    QueueLine(StepStatus);
}

// One line is queued at a time, so no line read is pending when the empty line hands the socket
// over to the body.
void HTTPGetOp::QueueLine(Step step) {
    SmartPtr<RecvCRMsgOp> line(new RecvCRMsgOp(nullptr));
    Track(line, step);
    socket_->QueueOp(line, NoTimeout);
}

WSStatus HTTPGetOp::HandleStatusLine(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    const size_t wordStart = at;
    while (at < line.size() && !IsSpace(line[at]))
        ++at;
    // The first word, the protocol version, must be present but is not compared with anything.
    if (at == wordStart) return WS_HTTP_InvalidHeader;
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    int64_t code = 0;
    if (!LeadingInteger(line.substr(at), code)) return WS_HTTP_InvalidHeader;
    // The clamp keeps the code within 32 bits. It is stored before the range check, so
    // GetStatusCode also tells a refused code such as 404.
    statusCode_ = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(code, 1 << 30), -(1 << 30)));
    if (code < 200 || code > 302) return WS_HTTP_StatusError;
    return WS_Success;
}

WSStatus HTTPGetOp::HandleHeaderLine(std::string_view line) {
    if (++headerLines_ > kMaxHeaderLines) return WS_HTTP_InvalidHeader;
    const size_t colon = line.find(':');
    // A line without a colon is skipped and does not fail the answer.
    if (colon == std::string_view::npos) return WS_Success;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    // The whole name must match: a prefix rule would take ":" for a length.
    if (SameNoCase(name, "Content-Length")) {
        int64_t length = 0;
        LeadingInteger(value, length);
        // A value without digits leaves length at 0. Negative lengths stop here, which StartBody
        // relies on when it casts the length to unsigned.
        if (length < 0 || length > kMaxFileBytes) return WS_HTTP_InvalidHeader;
        contentLength_ = static_cast<int32_t>(length);
    } else if (SameNoCase(name, "Content-Type")) {
        contentType_ = std::string(value);
    } else if (SameNoCase(name, "Last-Modified")) {
        lastModified_ = ParseHTTPDate(value);
    } else if (SameNoCase(name, "Content-Range")) {
        // "bytes START-END/TOTAL": where a resumed body starts.
        int64_t start = -1;
        // Only the start is kept: "bytes 1000-1999/2000" gives 1000. A unit other than bytes gives
        // -1, which never equals a file size, so the resume is refused.
        if (value.size() > 6 && SameNoCase(value.substr(0, 6), "bytes ") && LeadingInteger(value.substr(6), start))
            contentRangeStart_ = start;
        else
            contentRangeStart_ = -1;
    } else if (SameNoCase(name, "Location")) {
        const size_t scheme = value.find("://");
        if (scheme == std::string_view::npos) return WS_HTTP_InvalidRedirect;
        // Only plain HTTP can be followed; anything else would go out unprotected on port 80.
        if (!SameNoCase(value.substr(0, scheme), "http")) return WS_HTTP_InvalidRedirect;
        // The search starts behind "://": with "http" the scheme ends at 4 and the host begins at
        // 7. The host keeps its port, and the path keeps its leading slash.
        const size_t slash = value.find('/', scheme + 3);
        if (slash == std::string_view::npos) return WS_HTTP_InvalidRedirect;
        redirectServer_ = std::string(value.substr(scheme + 3, slash - scheme - 3));
        redirectPath_ = std::string(value.substr(slash));
    }
    return WS_Success;
}

void HTTPGetOp::EndOfHeaders() {
    if (statusCode_ == 301 || statusCode_ == 302)
        FollowRedirect();
    else
        StartBody();
}

void HTTPGetOp::FollowRedirect() {
    // The next hop opens its own connection, so pending operations and this socket go first.
    KillTracked();
    DropSocket();
    // An operation at depth 5 still follows a redirect; its child at depth 6 ends here if it is
    // redirected again.
    if (redirectDepth_ > kMaxRedirectDepth) {
        Finish(WS_HTTP_TooManyRedirects);
        return;
    }
    // The child inherits the target file, the chunk notices and the depth, and builds its own
    // request, so it looks at the file on disk afresh.
    SmartPtr<HTTPGetOp> next(new HTTPGetOp(redirectServer_, redirectPath_));
    next->targetFile_ = targetFile_;
    next->chunkCompletion_ = chunkCompletion_;
    next->chunkSize_ = chunkSize_;
    next->redirectDepth_ = redirectDepth_ + 1;
    if (GetMode() == ModeAsync) {
        Track(next, StepRedirect);
        next->RunAsync(NoTimeout);
        return;
    }
    next->Run(ModeBlock, TimeLeft());
    TakeResults(*next);
}

void HTTPGetOp::TakeResults(HTTPGetOp& from) {
    // The final answer replaces this hop's, and its status ends this operation too. The redirect
    // server and path are not copied, so they still name this operation's own redirect.
    lastModified_ = from.lastModified_;
    contentType_ = from.contentType_;
    contentLength_ = from.contentLength_;
    result_ = from.result_;
    statusCode_ = from.statusCode_;
    bodyFetched_ = from.bodyFetched_;
    Finish(from.GetStatus());
}

void HTTPGetOp::StartBody() {
    const bool toFile = !targetFile_.empty();
    // Status 206 means that the server sends just the missing part; with any other status that
    // gets here the body is the whole file.
    const bool resume = toFile && statusCode_ == 206;
    if (resume && (!fileExisted_ || contentRangeStart_ != static_cast<int64_t>(fileSize_))) {
        // A range that does not start where the file ends would corrupt it.
        Finish(WS_HTTP_StatusError);
        return;
    }
    // Same size and a time within one second count as current, and the body is left unread. The
    // larger time comes first in the subtraction because both are unsigned: 100 and 101 differ by
    // 1, not by a wrapped value.
    if (toFile && fileExisted_ && !resume && static_cast<int64_t>(fileSize_) == contentLength_ &&
        (fileTime_ > lastModified_ ? fileTime_ - lastModified_ : lastModified_ - fileTime_) <= 1) {
        bodyFetched_ = false;
        Finish(WS_Success);
        return;
    }
    // A resumed body may only fill what the file leaves of the limit: with 1000 bytes on disk,
    // 999998999 remain.
    const uint32_t limit = toFile ? kMaxFileBytes - (resume ? fileSize_ : 0) : kMaxMemoryBytes;
    if (static_cast<uint32_t>(contentLength_) > limit) {
        Finish(WS_RecvMsg_InvalidMessageLength);
        return;
    }
    SmartPtr<RecvBytesOp> receive(new RecvBytesOp(static_cast<uint32_t>(contentLength_), socket_));
    if (toFile) {
        receive->SetTargetFile(targetFile_, resume, lastModified_);
        receive->SetFileLimit(limit);
    }
    if (chunkCompletion_) receive->SetChunkCompletion(chunkCompletion_, chunkSize_);
    if (GetMode() == ModeAsync) {
        Track(receive, StepBody);
        receive->RunAsync(NoTimeout);
        return;
    }
    receive->Run(ModeBlock, TimeLeft());
    EndBody(*receive);
}

void HTTPGetOp::EndBody(AsyncOp& receive) {
    // Bytes are handed out only for a download into memory; with a target file result_ stays null.
    if (receive.GetStatus() == WS_Success && targetFile_.empty())
        result_ = static_cast<RecvBytesOp&>(receive).GetBytes();
    Finish(receive.GetStatus());
}

bool HTTPGetOp::OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) {
    if (child->IsKilled()) {
        Finish(WS_Killed);
        return true;
    }
    // Comes before the status check, so that a failed child also passes on its status code and
    // headers.
    if (step == StepRedirect) {
        TakeResults(static_cast<HTTPGetOp&>(*child));
        return true;
    }
    const WSStatus status = child->GetStatus();
    if (status != WS_Success) {
        Finish(status);
        return true;
    }
    switch (step) {
    case StepConnect:
        SendRequest();
        break;
    case StepStatus:
    case StepHeader: {
        const auto* line = static_cast<RecvCRMsgOp*>(child.get())->GetLine().get();
        const char* text = line ? reinterpret_cast<const char*>(line->GetData()) : "";
        // Only a header line may be empty; an empty status line goes to HandleStatusLine and fails
        // there.
        if (step == StepHeader && *text == 0) {
            EndOfHeaders();
            break;
        }
        const WSStatus result = step == StepStatus ? HandleStatusLine(text) : HandleHeaderLine(text);
        if (result != WS_Success)
            Finish(result);
        else
            QueueLine(StepHeader);
        break;
    }
    case StepBody:
        EndBody(*child);
        break;
    default:
        break;
    }
    return true;
}

void HTTPGetOp::DropSocket() {
    if (!socket_) return;
    // The socket is moved out of the member first, so socket_ no longer holds it while Close runs.
    SmartPtr<BlockingSocket> socket = std::move(socket_);
    socket->Close();
}

void HTTPGetOp::CleanupHook() {
    KillTracked();
    DropSocket();
}

// Tells the three forms apart by position. A digit after the weekday means that the day comes
// before the month, with spaces or dashes between; otherwise the month comes first. A colon two
// characters past the date means that the time follows directly and the year comes last.
uint32_t HTTPGetOp::ParseHTTPDate(std::string_view s) {
    size_t at = 0;
    const auto skip = [&](bool dash) {
        while (at < s.size() && (s[at] == ' ' || (dash && s[at] == '-')))
            ++at;
    };
    // Every character up to a stop counts as a digit, as the forms are read.
    const auto number = [&](bool dashStops, int64_t& out) {
        out = 0;
        while (at < s.size() && s[at] != ' ' && !(dashStops && s[at] == '-')) {
            if (s[at] < '0' || s[at] > '9') return false;
            // Capped, so that a long run of digits cannot overflow.
            out = std::min<int64_t>(out * 10 + (s[at] - '0'), 100000);
            ++at;
        }
        // False also when the number runs to the end of the text, since the day must be followed
        // by something.
        return at < s.size();
    };
    skip(false);
    while (at < s.size() && s[at] != ' ')
        ++at;
    if (at >= s.size()) return 0;
    skip(false);
    int64_t day = 0, year = 0;
    bool haveDay = false;
    if (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        if (!number(true, day)) return 0;
        haveDay = true;
        skip(true);
    }
    if (s.size() - at < 3) return 0;
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (s.substr(at, 3) == kMonths[m] || s.substr(at, 3) == kMonthsUpper[m]) month = m;
    if (month < 0) return 0;
    at += 3;
    skip(true);
    if (!haveDay) {
        if (!number(true, day)) return 0;
        skip(true);
    }
    bool haveYear = false;
    // In "Nov 6 08:49:37 1994" the text here is "08:49:37", with its colon at offset 2; in the
    // other two forms it starts with the year.
    if (!(at + 2 < s.size() && s[at + 2] == ':')) {
        number(false, year);
        if (at >= s.size() && year == 0) return 0;
        haveYear = true;
    }
    skip(false);
    if (s.size() - at < 8) return 0;
    const std::string_view t = s.substr(at, 8);
    for (int i : {0, 1, 3, 4, 6, 7})
        if (t[i] < '0' || t[i] > '9') return 0;
    if (t[2] != ':' || t[5] != ':') return 0;
    // A ninth digit would mean that the seconds have more than two.
    if (at + 8 < s.size() && s[at + 8] >= '0' && s[at + 8] <= '9') return 0;
    at += 8;
    const int hour = (t[0] - '0') * 10 + (t[1] - '0');
    const int minute = (t[3] - '0') * 10 + (t[4] - '0');
    const int second = (t[6] - '0') * 10 + (t[7] - '0');
    skip(false);
    if (!haveYear) {
        // Here the year may end the text, which number reports as false although it was read; so
        // the value is tested and not the result.
        number(false, year);
        if (year == 0) return 0;
    }
    // The dashed form carries two digits: 94 becomes 1994.
    if (year < 100) year += 1900;
    // Second 60 is let through for leap seconds. The last year is 2105 because unsigned 32-bit
    // seconds run out early in 2106.
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970 || year > 2105) return 0;
    const int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(month + 1), static_cast<unsigned>(day)) * 86400 +
                            hour * 3600 + minute * 60 + second;
    return seconds < 0 || seconds > 0xFFFFFFFFll ? 0 : static_cast<uint32_t>(seconds);
}

std::string HTTPGetOp::FormatHTTPDate(uint32_t seconds) {
    const int64_t days = seconds / 86400;
    const uint32_t rest = seconds % 86400;
    // Civil date from days since 1970 (the inverse of DaysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days before the split by 365, so the last day of a leap year
    // stays in its year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02u:%02u:%02u GMT", kWeekdays[days % 7], day,
                  kMonths[month - 1], static_cast<long long>(year), rest / 3600, rest / 60 % 60, rest % 60);
    return text;
}

} // namespace QenAPI
