// The web server: GET of files from the instance's folder, confined to it.
// "/r/N/rest" redirects to "/r/N-1/rest" (301 for odd N, 302 for even) and
// "/r/0/rest" serves "/rest". Absolute-form targets are served as a proxy
// would, by their path. Every answer closes the connection.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "online/testservice/HttpDate.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/ServiceInternals.h"
#include "online/testservice/TextFile.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace testservice {

namespace {

std::string Header(const std::vector<std::string>& lines, const std::string& name) {
    const std::string want = LowerAscii(name);
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string::npos || LowerAscii(lines[i].substr(0, colon)) != want) continue;
        const size_t start = lines[i].find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : lines[i].substr(start);
    }
    return {};
}

// "<file>.sig" of a served file with no signature of its own on disk: signed now.
bool SignedPatchAnswer(const InstanceConfig& config, const std::string& relative, std::string& body,
                       int64_t& fileTime) {
    // ServeHttp comes here after the disk lookup has failed, so a signature file on disk wins. For
    // "p/a.bin.sig" the file p/a.bin is read and signed under its bare name, a.bin. A request for
    // just ".sig" names no file and is refused.
    constexpr std::string_view kSuffix = ".sig";
    if (config.patchKey.empty() || relative.size() <= kSuffix.size() ||
        relative.compare(relative.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const std::string file = relative.substr(0, relative.size() - kSuffix.size());
    const std::string path = config.httpRoot + "/" + file;
    std::string patch;
    if (!plat::IsContainedPath(file) || !plat::FileExists(path) || !ReadWholeFile(path, patch)) return false;
    const size_t slash = file.find_last_of('/');
    const Bytes signature =
        SignPatch(config.patchKey, patch, slash == std::string::npos ? file : file.substr(slash + 1));
    if (signature.empty()) return false;
    body.assign(signature.begin(), signature.end());
    // The signature is dated with the time of the file it signs.
    plat::GetFileTime(path, &fileTime);
    return true;
}

} // namespace

void TestService::ServeHttp(Connection& c, const std::string&) {
    Instance& inst = *instances_[static_cast<size_t>(c.instance)];
    const std::vector<std::string>& lines = c.httpLines;
    // The 404 also serves as the mark for "not decided yet": the file lookup below runs only while
    // it stands.
    std::string status = "404 Not Found", body = "not found\n", extra;
    std::string note;
    int64_t fileTime = -1;
    bool isFile = false;

    std::string method, target, version;
    if (!lines.empty()) {
        // The first and last spaces bound the target, so spaces inside it are kept. A line with
        // fewer than two spaces leaves the method empty and ends as a 400.
        const size_t a = lines[0].find(' '), b = lines[0].rfind(' ');
        if (a != std::string::npos && b > a) {
            method = lines[0].substr(0, a);
            target = lines[0].substr(a + 1, b - a - 1);
            version = lines[0].substr(b + 1);
        }
    }
    // Absolute form, as a proxy is asked: the host part is dropped.
    if (target.rfind("http://", 0) == 0) {
        const size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    // The client's Host goes back in a Location only when it is a plain host[:port].
    std::string host = Header(lines, "Host");
    const bool plainHost = !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == ':' || ch == '[' ||
               ch == ']';
    });
    // Any other Host, or none, is replaced by the loopback address and this instance's port.
    if (!plainHost) host = "127.0.0.1:" + std::to_string(inst.port);

    if (method != "GET" || target.empty() || target[0] != '/') {
        status = "400 Bad Request", body = "bad request\n";
    } else if (target.rfind("/r/", 0) == 0) {
        const size_t slash = target.find('/', 3);
        const std::string digits = target.substr(3, slash == std::string::npos ? std::string::npos : slash - 3);
        const std::string rest = slash == std::string::npos ? "/" : target.substr(slash);
        char* end = nullptr;
        // Empty digits give -1 and leave end null. Both tests below check n first, so end is not
        // read then. A number that fits neither branch leaves the target to be looked up as an
        // ordinary file.
        const long n = digits.empty() ? -1 : std::strtol(digits.c_str(), &end, 10);
        if (n > 0 && *end == 0 && n < 1000000) {
            status = n % 2 ? "301 Moved Permanently" : "302 Found";
            body = "moved\n";
            const bool bad = TakeSwitch(inst, Action::HttpBadLocation, std::nullopt).has_value();
            // "/r/3/a" is sent to "/r/2/a" with a 301, then to "/r/1/a" with a 302, then to
            // "/r/0/a", which serves "/a". The bad form leaves out the path altogether.
            extra += "Location: http://" + host + (bad ? "" : "/r/" + std::to_string(n - 1) + rest) + "\r\n";
        } else if (n == 0 && *end == 0) {
            target = rest;
        }
    }
    if (status.rfind("404", 0) == 0) {
        const std::string relative = target.substr(1);
        const std::string path = inst.config.httpRoot + "/" + relative;
        // Containment is checked before the disk is touched, and must stay first.
        if (!relative.empty() && plat::IsContainedPath(relative) && plat::FileExists(path) &&
            ReadWholeFile(path, body)) {
            isFile = true;
            status = "200 OK";
            plat::GetFileTime(path, &fileTime);
            const std::string ifRange = Header(lines, "If-Range"), range = Header(lines, "Range");
            // If-Range is compared as text with the RFC 1123 form of the file time, so a date in
            // another form, or an entity tag, gets the whole file.
            const bool current = ifRange.empty() || ifRange == FormatHttpDate(fileTime, HttpDateForm::Rfc1123);
            if (current && range.rfind("bytes=", 0) == 0) {
                char* end = nullptr;
                // Only the start of the range is used, and the answer runs to the end of the file:
                // "bytes=400-" of 1000 bytes sends 600 as "bytes 400-999/1000". A suffix range
                // such as "bytes=-500" converts to a huge number, fails the size test and gets the
                // whole file.
                const unsigned long long from = std::strtoull(range.c_str() + 6, &end, 10);
                if (end != range.c_str() + 6 && from <= body.size()) {
                    const size_t total = body.size();
                    body = body.substr(static_cast<size_t>(from));
                    status = "206 Partial Content";
                    extra += "Content-Range: bytes " + std::to_string(from) + "-" +
                             std::to_string(total ? total - 1 : 0) + "/" + std::to_string(total) + "\r\n";
                }
            }
        } else if (!SignedPatchAnswer(inst.config, relative, body, fileTime)) {
            // The failed read above was given this same string, so the text is set again.
            body = "not found\n";
        } else {
            isFile = true;
            status = "200 OK";
        }
    }

    std::string head = "HTTP/1.1 " + status + "\r\n";
    // The status line is replaced whole, while the headers and body still follow.
    if (TakeSwitch(inst, Action::HttpOneWordStatus, std::nullopt)) head = "HTTP/1.1\r\n", note = "one-word status";
    head += isFile ? "Content-Type: application/octet-stream\r\n" : "Content-Type: text/plain\r\n";
    if (TakeSwitch(inst, Action::HttpNegativeLength, std::nullopt))
        head += "Content-Length: -1\r\n";
    else if (!TakeSwitch(inst, Action::HttpNoLength, std::nullopt))
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (isFile) {
        int form = 0;
        if (auto sw = TakeSwitch(inst, Action::HttpDate, std::nullopt)) form = sw->value;
        // A switch value outside 0 to 2 leaves Last-Modified out.
        if (form >= 0 && form <= 2)
            head += "Last-Modified: " + FormatHttpDate(fileTime, static_cast<HttpDateForm>(form)) + "\r\n";
    }
    head += extra + "Connection: close\r\n\r\n";
    if (TakeSwitch(inst, Action::HttpCloseMidBody, std::nullopt)) {
        // This comes after the length header is built, so a 10-byte body is announced as 10 but
        // sent as 5.
        body.resize(body.size() / 2);
        note = "closed mid-body";
    }
    Bytes answer(head.begin(), head.end());
    answer.insert(answer.end(), body.begin(), body.end());
    // The answer is recorded before the size check, so one that does not fit the output buffer
    // still shows in the record.
    Record(inst, {plat::timeGetTime(), c.id, false, answer, {}, note});
    if (c.out.size() + answer.size() > kMaxBufferedOut) return CloseConnection(c, "answer too large");
    c.out.insert(c.out.end(), answer.begin(), answer.end());
    c.closing = true;
    Log("connection " + std::to_string(c.id) + ": GET " + status.substr(0, 3));
}

} // namespace testservice
