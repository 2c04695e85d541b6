// HTTP GET against the loopback web server, and against a one-answer server
// for answers the web server never gives.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "online/core/RecvBytesOp.h"
#include "online/services/HTTPGetOp.h"
#include "online/services/tests/OneAnswerServer.h"
#include "online/services/tests/OnlineFixture.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

namespace QenAPI::test {
namespace {

using testservice::Action;
using testservice::Role;

// The multiplier alone would repeat every 256 bytes, and i / 251 breaks that period: with seed 1,
// byte 0 is 7 but byte 256 is 8. A piece written at a wrong offset therefore shows up in a
// comparison.
std::string Pattern(size_t n, int seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// Each TEST_P runs twice, with the parameter choosing asynchronous or blocking operation. The two
// temporary folders keep the sides apart: root holds what the server offers, game is where the
// client finds its proxy file and writes its targets.
class Http : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        previousFolder = plat::GameFolder();
        plat::SetGameFolder(game.path());
        // The proxy setting is kept for the whole process, so one left by an earlier test would
        // send these requests elsewhere. TearDown forgets it again for the same reason.
        HTTPGetOp::ForgetProxySetting();
        web = Add("web", Role::Http);
        InstallWebRoot();
        Start();
    }
    void TearDown() override {
        OnlineTest::TearDown();
        HTTPGetOp::ForgetProxySetting();
        plat::SetGameFolder(previousFolder);
    }
    void InstallWebRoot() {
        // The web root is fixed when the instance is added; files go in afterwards.
        root.Write("patch.bin", Pattern(2000, 1));
        root.Write("big.bin", Pattern(100000, 2));
        // A fixed time makes the dates in the answers predictable: 784111777 is Sun, 06 Nov 1994
        // 08:49:37 GMT. The resume test sets its local files equal to, before and after it.
        plat::SetFileTime(root / "patch.bin", 784111777);
    }
    int Add(const std::string& name, Role role) {
        testservice::InstanceConfig config;
        config.name = name;
        config.role = role;
        config.httpRoot = root.path();
        return service.AddInstance(config);
    }
    bool Async() const { return GetParam(); }
    std::string Web() { return "127.0.0.1:" + std::to_string(service.Port(web)); }
    // An empty target keeps the body in memory, where Body reads it; otherwise the body goes to
    // that file in the game folder.
    SmartPtr<HTTPGetOp> Get(const std::string& path, const std::string& target = "") {
        SmartPtr<HTTPGetOp> op(new HTTPGetOp(Web(), path));
        op->SetTargetFile(target);
        return op;
    }
    std::string Body(const HTTPGetOp& op) {
        const auto& r = op.GetResult();
        return r ? std::string(reinterpret_cast<const char*>(r->GetData()), r->GetLength()) : std::string();
    }
    // Searches the transcript from its end, so after several requests the newest incoming entry is
    // returned. Without one the result is empty.
    std::string LastRequest() {
        const auto t = service.Transcript(web);
        for (auto it = t.rbegin(); it != t.rend(); ++it)
            if (it->incoming) return std::string(it->bytes.begin(), it->bytes.end());
        return {};
    }

    plat::test::TempDir root, game;
    std::string previousFolder;
    int web = -1;
};

INSTANTIATE_TEST_SUITE_P(Modes, Http, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST(HttpRequest, TextIsExactAndTheProxyTakesTheAbsoluteForm) {
    HTTPGetOp::ForgetProxySetting();
    SmartPtr<HTTPGetOp> op(new HTTPGetOp("127.0.0.1:8080", "/p"));
    EXPECT_EQ(op->BuildRequest(), "GET /p HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n");
    // A server text without a port gets 80, and an empty text gives an address that is not valid.
    EXPECT_EQ(HTTPGetOp::ResolveServerText("127.0.0.1").GetPort(), 80);
    EXPECT_EQ(HTTPGetOp::ResolveServerText("127.0.0.1:8080").GetPort(), 8080);
    EXPECT_FALSE(HTTPGetOp::ResolveServerText("").IsValid());
}

TEST_P(Http, GetsIntoMemoryWithTheRequestAsSent) {
    SmartPtr<HTTPGetOp> op = Get("/big.bin");
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetStatusCode(), 200);
    EXPECT_EQ(Body(*op), Pattern(100000, 2));
    EXPECT_EQ(op->GetContentLength(), 100000);
    EXPECT_EQ(op->GetContentType(), "application/octet-stream");
    EXPECT_EQ(LastRequest(), "GET /big.bin HTTP/1.1\r\nHost: " + Web() + "\r\nConnection: close\r\n\r\n");
}

// Only the first line of the proxy file counts. The host in the operation cannot be resolved, as
// names under .invalid never exist, so success shows that the connection went to the proxy.
TEST_P(Http, ProxyFromTheFileGetsTheAbsoluteForm) {
    game.Write("_qenwebproxy.txt", Web() + "\r\nignored\r\n");
    SmartPtr<HTTPGetOp> op(new HTTPGetOp("example.invalid:8080", "/patch.bin"));
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetProxy(), Web());
    // The first 48 characters end just after "HTTP/1", so they cover the method and the whole
    // absolute address.
    EXPECT_EQ(LastRequest().substr(0, 48), "GET http://example.invalid:8080/patch.bin HTTP/1");
}

TEST_P(Http, EmptyFirstLineOfTheProxyFileMeansNoProxyForTheProcess) {
    game.Write("_qenwebproxy.txt", "\r\n" + Web() + "\r\n");
    // This operation is never run. Building it is enough to have the file read and the empty
    // setting kept, which is why the rewrite below has no effect on the second one.
    SmartPtr<HTTPGetOp> first = Get("/patch.bin");
    game.Write("_qenwebproxy.txt", Web() + "\r\n"); // not read again
    SmartPtr<HTTPGetOp> op = Get("/patch.bin");
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetProxy(), "");
    EXPECT_EQ(HTTPGetOp::GetProxySetting(), "");
}

// The local size and time decide the outcome. With 1000 bytes and the server's time, the range
// from 1000 is answered with 206 and appended. With an older time the server sends all 2000 bytes
// with 200 and the file is replaced. With the full size and a time one second newer, the body is
// not fetched.
TEST_P(Http, PartialFileIsResumedOrRewrittenAndACurrentOneLeftAlone) {
    const std::string full = Pattern(2000, 1);
    struct Case {
        const char* name;
        std::string local;
        int64_t time;
        int status;
        bool fetched;
        std::string after;
    } cases[] = {
        {"resumed", full.substr(0, 1000), 784111777, 206, true, full},
        {"rewritten", "old bytes that differ", 784000000, 200, true, full},
        {"current", std::string(2000, 'x'), 784111778, 200, false, std::string(2000, 'x')},
    };
    for (const Case& c : cases) {
        // Writing changes the file time, so the time of the case has to be set after the contents.
        game.Write("patch.bin", c.local);
        plat::SetFileTime(game / "patch.bin", c.time);
        SmartPtr<HTTPGetOp> op = Get("/patch.bin", "patch.bin");
        EXPECT_EQ(RunOp(op, Async()), WS_Success) << c.name;
        EXPECT_EQ(op->GetStatusCode(), c.status) << c.name;
        EXPECT_EQ(op->BodyFetched(), c.fetched) << c.name;
        EXPECT_EQ(game.Read("patch.bin"), c.after) << c.name;
        const std::string request = LastRequest();
        // Both headers come from the local file: its time goes into If-Range and its size into
        // Range. The 1000-byte case asks for "bytes=1000-", the 21-byte one for "bytes=21-".
        EXPECT_NE(request.find("If-Range: " + HTTPGetOp::FormatHTTPDate(static_cast<uint32_t>(c.time)) + "\r\n"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(request.find("Range: bytes=" + std::to_string(c.local.size()) + "-\r\n"), std::string::npos)
            << c.name;
        int64_t time = 0;
        plat::GetFileTime(game / "patch.bin", &time);
        // A fetched file takes over the server's modification time, which lets a later request
        // compare the two again. The file left alone is not checked for it.
        if (c.fetched) {
            EXPECT_EQ(time, 784111777) << c.name;
        }
    }
}

// With no length announced, the close of the connection marks the end of the body. The reported
// length stays 0 although all 2000 bytes reach the file, and a target that does not exist yet
// causes no Range header.
TEST_P(Http, NewFileWithoutLengthIsReadUntilClose) {
    service.SetSwitch(web, {Action::HttpNoLength, 0, 1, {}});
    service.SetSwitch(web, {Action::HttpDate, 3, 1, {}});
    SmartPtr<HTTPGetOp> op = Get("/patch.bin", "fresh.bin");
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetContentLength(), 0);
    EXPECT_EQ(op->GetLastModified(), 0u);
    EXPECT_EQ(game.Read("fresh.bin"), Pattern(2000, 1));
    EXPECT_EQ(LastRequest().find("Range"), std::string::npos);
}

TEST_P(Http, StatusLinesAndLengthsThatFail) {
    struct Case {
        const char* name;
        Action action; // Delay 0: none
        const char* path;
        WSStatus status;
    } cases[] = {
        {"404", Action::Delay, "/missing.bin", WS_HTTP_StatusError},
        {"one word", Action::HttpOneWordStatus, "/patch.bin", WS_HTTP_InvalidHeader},
        {"negative length", Action::HttpNegativeLength, "/patch.bin", WS_HTTP_InvalidHeader},
        {"location without path", Action::HttpBadLocation, "/r/1/patch.bin", WS_HTTP_InvalidRedirect},
    };
    for (const Case& c : cases) {
        // The 404 row needs no special answer, since its path alone brings the error; a delay of 0
        // merely fills the field.
        service.SetSwitch(web, {c.action, 0, 1, {}});
        SmartPtr<HTTPGetOp> op = Get(c.path);
        EXPECT_EQ(RunOp(op, Async()), c.status) << c.name;
        // Cleared after each row so that a switch cannot change the answer of the next one.
        service.ClearSwitches(web);
    }
}

// The number in the path is the count of redirects before the file. The final answer supplies the
// status and body, so six redirects end with 200 and the 2000 bytes of the file.
TEST_P(Http, SixRedirectsAreFollowedAndASeventhFailsTheChain) {
    SmartPtr<HTTPGetOp> six = Get("/r/6/patch.bin");
    EXPECT_EQ(RunOp(six, Async()), WS_Success);
    EXPECT_EQ(Body(*six), Pattern(2000, 1));
    EXPECT_EQ(six->GetStatusCode(), 200);
    SmartPtr<HTTPGetOp> seven = Get("/r/7/patch.bin");
    EXPECT_EQ(RunOp(seven, Async()), WS_HTTP_TooManyRedirects);
}

TEST_P(Http, ProgressNoticesComeEveryTenThousandBytes) {
    SmartPtr<RecordingCompletion> chunks(new RecordingCompletion);
    std::vector<uint32_t> seen;
    std::mutex seenLock;
    // The notice may arrive on another thread than the test's, so the list is guarded by a lock
    // here and when it is read below.
    chunks->then = [&](SmartPtr<AsyncOp> notice) {
        std::lock_guard<std::mutex> lock(seenLock);
        seen.push_back(static_cast<RecvChunkOp&>(*notice).GetRecvOp()->GetBytesReceived());
    };
    // Into a file, which takes the body in blocks of at most 1 KiB: nine notices.
    SmartPtr<HTTPGetOp> op = Get("/big.bin", "big.bin");
    op->SetChunkCompletion(chunks, 10000);
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(game.Read("big.bin"), Pattern(100000, 2));
    std::lock_guard<std::mutex> lock(seenLock);
    // The notices hold the receive, which may have gone on by the time they are read.
    ASSERT_EQ(seen.size(), 9u);
    // Each count must lie above its own multiple of 10000, the ninth above 90000. A tenth would
    // have to lie above 100000, which is the size of the whole body. Only a lower bound is tested
    // because the count may have grown since the notice.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_GT(seen[i], 10000u * (i + 1)) << i;
}

TEST_P(Http, AnswersTheWebServerNeverGives) {
    struct Case {
        const char* name;
        std::string answer;
        WSStatus status;
    } cases[] = {
        {"302 without Location asks an empty server", "HTTP/1.1 302 Found\r\n\r\n", WS_AsyncSocket_ConnectFailed},
        {"header without colon ignored", "HTTP/1.1 200 OK\r\nno colon here\r\ncontent-length:3\r\n\r\nabc", WS_Success},
        {"redirect to another scheme", "HTTP/1.1 301 Moved\r\nLocation: https://127.0.0.1/x\r\n\r\n",
         WS_HTTP_InvalidRedirect},
        {"a 101st header line", "HTTP/1.1 200 OK\r\n", WS_HTTP_InvalidHeader},
        {"more than memory takes", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\nabc",
         WS_RecvMsg_InvalidMessageLength},
    };
    // Completes the row at index 3, so the index must follow if rows are moved. The status line is
    // not counted: 101 filler lines come after it, then the blank line that ends the headers.
    for (int i = 0; i < 101; ++i)
        cases[3].answer += "X-Filler: b\r\n";
    cases[3].answer += "\r\n";
    for (const Case& c : cases) {
        // The server takes a single connection, so each row needs its own. Its destructor joins
        // the thread, which ends once the operation has connected and been answered.
        OneAnswerServer server(c.answer);
        SmartPtr<HTTPGetOp> op(new HTTPGetOp(server.Server(), "/x"));
        EXPECT_EQ(RunOp(op, Async()), c.status) << c.name;
        // Only the row with the ignored line succeeds. Its length header is in lower case with no
        // space after the colon, and must still yield the three bytes.
        if (c.status == WS_Success) {
            EXPECT_EQ(Body(*op), "abc");
        }
    }
}

// The local file has 1000 bytes, so an answer starting at byte 500 does not continue it. Appending
// would give 1500 bytes with a wrong middle; the operation fails instead and leaves the file as it
// was.
TEST_P(Http, RangeThatDoesNotStartAtTheFileEndLeavesTheFile) {
    game.Write("part.bin", std::string(1000, 'p'));
    OneAnswerServer server("HTTP/1.1 206 Partial\r\nContent-Range: bytes 500-999/1000\r\nContent-Length: 500\r\n\r\n" +
                           std::string(500, 'q'));
    SmartPtr<HTTPGetOp> op(new HTTPGetOp(server.Server(), "/x"));
    op->SetTargetFile("part.bin");
    EXPECT_EQ(RunOp(op, Async()), WS_HTTP_StatusError);
    EXPECT_EQ(game.Read("part.bin"), std::string(1000, 'p'));
}

// Refused text gives 0. The month is accepted as "Nov" or "NOV" but not as "nov", and the hour
// needs both digits. The third form pads a one-digit day with a space.
TEST(HttpDate, ReadsTheThreeFormsAndRefusesTheRest) {
    const struct {
        const char* text;
        uint32_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"SUN, 06 NOV 1994 08:49:37 GMT", 784111777},
        {"Sun, 06 nov 1994 08:49:37 GMT", 0},
        {"Sun, 06 Nov 1994 8:49:37 GMT", 0},
        {"", 0},
        {"Sun,", 0},
        {"Sun, 06 Nov", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPGetOp::ParseHTTPDate(c.text), c.seconds) << c.text;
    EXPECT_EQ(HTTPGetOp::FormatHTTPDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A second date is formatted and parsed back, so the pair is not tested with the 1994 value
    // alone.
    EXPECT_EQ(HTTPGetOp::ParseHTTPDate(HTTPGetOp::FormatHTTPDate(1700000000)), 1700000000u);
}

// Feeds single lines to the handlers without a connection. An empty name and the name "L", which
// is only the start of a known one, are passed over with success and leave length and date at 0.
TEST(HttpHeaders, OnlyWholeNamesAreTakenWithoutRegardToCase) {
    HTTPGetOp::ForgetProxySetting();
    SmartPtr<HTTPGetOp> op(new HTTPGetOp("h", "/"));
    EXPECT_EQ(op->HandleHeaderLine(":5"), WS_Success);
    EXPECT_EQ(op->HandleHeaderLine("L: Sun, 06 Nov 1994 08:49:37 GMT"), WS_Success);
    EXPECT_EQ(op->GetContentLength(), 0);
    EXPECT_EQ(op->GetLastModified(), 0u);
    // The number ends at the first character that is not a digit, so "12abc" gives 12. A negative
    // length, tested below, is an error instead.
    EXPECT_EQ(op->HandleHeaderLine("cOnTeNt-LeNgTh:12abc"), WS_Success);
    EXPECT_EQ(op->HandleHeaderLine("LAST-MODIFIED:   Sun, 06 Nov 1994 08:49:37 GMT"), WS_Success);
    EXPECT_EQ(op->GetContentLength(), 12);
    EXPECT_EQ(op->GetLastModified(), 784111777u);
    EXPECT_EQ(op->HandleHeaderLine("Content-Length: -1"), WS_HTTP_InvalidHeader);
    // The address is split at the first slash after the host: the port stays with the server text,
    // and the path keeps its leading slash.
    EXPECT_EQ(op->HandleHeaderLine("Location: http://host:81/a/b"), WS_Success);
    EXPECT_EQ(op->GetRedirectServer(), "host:81");
    EXPECT_EQ(op->GetRedirectPath(), "/a/b");
    EXPECT_EQ(op->HandleStatusLine("HTTP/1.1 200 OK"), WS_Success);
    // The status line itself carries the failure: 404 fails as a status error, while a line
    // without a code is an invalid header.
    EXPECT_EQ(op->HandleStatusLine("HTTP/1.1 404 Not Found"), WS_HTTP_StatusError);
    EXPECT_EQ(op->HandleStatusLine("HTTP/1.1"), WS_HTTP_InvalidHeader);
}

} // namespace
} // namespace QenAPI::test
