// The web instance: files from its folder, ranges, dates, redirections and the switches.
#include <filesystem>
#include <fstream>

#include "online/testservice/tests/ServiceFixture.h"
#include "platform/files.h"

namespace testservice::test {
namespace {

namespace fs = std::filesystem;

// The tests send request text over raw sockets to an HTTP instance and compare the answer as one
// string. Each test gets its own temporary folder with a 1500-byte file x, whose date is fixed,
// and a small file in a subfolder. Simple builds a plain request and hands it to Get, which uses a
// new connection every time; StatusLine and Body then cut the answer apart. Switches are set for
// one answer each, just before the request they are meant to change.
constexpr int64_t kFileTime = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class Web : public ServiceTest {
protected:
    void SetUp() override {
        // The test's name is part of the path, so that two tests of this class do not share a
        // folder.
        root = fs::temp_directory_path() /
               ("qenservice-web-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "a");
        std::string body;
        // The letters repeat every 26 bytes, so a range that starts at the wrong place shows:
        // offset 1000 holds 'm', not 'a'.
        for (int i = 0; i < 1500; ++i)
            body.push_back(static_cast<char>('a' + i % 26));
        // The temporary stream closes at the end of this statement. The file must be complete
        // before its date is set below, as a later write would change the date again.
        std::ofstream(root / "x", std::ios::binary) << body;
        std::ofstream(root / "a" / "b.txt", std::ios::binary) << "inner";
        ASSERT_TRUE(plat::SetFileTime((root / "x").string(), kFileTime));
        whole = body;
        web = Add("web", Role::Http, root.string());
        Start();
    }
    // The base teardown comes first, so the folder is not removed under a service that may still
    // be reading it.
    void TearDown() override {
        ServiceTest::TearDown();
        fs::remove_all(root);
    }
    std::string Get(const std::string& request) {
        Client client(Port(web));
        client.Send(request);
        return Text(client.ReceiveAll());
    }
    // Whatever is passed as extra must be whole header lines, each with its own CR LF, because it
    // is placed straight before the Connection line.
    std::string Simple(const std::string& target, const std::string& extra = "") {
        return Get("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n");
    }
    static std::string Body(const std::string& answer) {
        const size_t end = answer.find("\r\n\r\n");
        // An answer whose headers never end gives an empty body; the 4 skips the blank line's own
        // CR LF CR LF.
        return end == std::string::npos ? "" : answer.substr(end + 4);
    }
    static std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

    fs::path root;
    std::string whole;
    int web = -1;
};

TEST_F(Web, RequestIsRecordedByteForByteAndTheFileServed) {
    const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1:80\r\nConnection: close\r\n\r\n";
    const std::string answer = Get(request);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_NE(answer.find("Content-Length: 1500\r\n"), std::string::npos);
    EXPECT_NE(answer.find("Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos);
    EXPECT_EQ(Body(answer), whole);
    EXPECT_EQ(Text(service.Transcript(web).front().bytes), request);
}

TEST_F(Web, IfRangeWithTheFileDateResumesAndAnyOtherDateGetsTheWholeFile) {
    // The date equals the file's, so the range counts and the last 500 bytes come back.
    std::string answer = Simple("/x", "If-Range: Sun, 06 Nov 1994 08:49:37 GMT\r\nRange: bytes=1000-\r\n");
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(Body(answer), whole.substr(1000));
    // One second later is already a different date. The comparison is for equality, so a newer
    // date does not resume either.
    answer = Simple("/x", "If-Range: Sun, 06 Nov 1994 08:49:38 GMT\r\nRange: bytes=1000-\r\n");
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(answer), whole);
}

TEST_F(Web, DateSwitchWritesEachForm) {
    // The forms are the three HTTP date formats: RFC 1123, RFC 850 and asctime, which pads the day
    // with a space. The null entry expects no header at all.
    const std::pair<int, const char*> forms[] = {{0, "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"},
                                                 {1, "Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT\r\n"},
                                                 {2, "Last-Modified: Sun Nov  6 08:49:37 1994\r\n"},
                                                 {3, nullptr}};
    for (const auto& [form, line] : forms) {
        service.SetSwitch(web, {Action::HttpDate, form, 1, {}});
        const std::string answer = Simple("/x");
        if (line)
            EXPECT_NE(answer.find(line), std::string::npos) << form;
        else
            EXPECT_EQ(answer.find("Last-Modified"), std::string::npos);
    }
}

TEST_F(Web, RedirectionChainCountsDown) {
    std::string target = "/r/7/x";
    int redirects = 0;
    // The bound of ten ends the test if the chain does not count down.
    for (; redirects < 10; ++redirects) {
        const std::string answer = Simple(target);
        const size_t at = answer.find("Location: http://127.0.0.1");
        if (at == std::string::npos) {
            EXPECT_EQ(Body(answer), whole);
            break;
        }
        // The status code follows the nine characters of "HTTP/1.1 ". The codes alternate,
        // starting with 301.
        EXPECT_EQ(answer.substr(9, 3), redirects % 2 ? "302" : "301");
        // The searched text is 26 characters long. Simple sends a Host without a port, so the path
        // follows directly and becomes the next target, such as /r/6/x.
        target = answer.substr(at + 26, answer.find("\r\n", at) - at - 26);
    }
    EXPECT_EQ(redirects, 7);
}

TEST_F(Web, HostWithOtherCharactersIsNotEchoedInALocation) {
    // A bare line feed does not end a header line, so it is part of the Host value. Copied into
    // the answer it would start a header of its own; the service uses its own address and port
    // instead.
    const std::string answer = Get("GET /r/1/x HTTP/1.1\r\nHost: a\nX-Other: 1\r\n\r\n");
    EXPECT_NE(answer.find("Location: http://127.0.0.1:" + std::to_string(Port(web)) + "/r/0/x\r\n"), std::string::npos);
    EXPECT_EQ(answer.find("X-Other"), std::string::npos);
}

TEST_F(Web, PathsOutsideTheFolderAreNotFound) {
    // The third path would lead back to x inside the folder and is still not found. The last two
    // name folders, not files.
    for (const char* target : {"/../x", "/a/../../x", "/a/../x", "/missing", "/a", "/"}) {
        EXPECT_EQ(StatusLine(Simple(target)), "HTTP/1.1 404 Not Found") << target;
    }
    EXPECT_EQ(Body(Simple("/a/b.txt")), "inner");
}

TEST_F(Web, ProxyFormIsServedByItsPath) {
    // The host and port in the target play no part in finding the file; /a/b.txt alone does.
    const std::string answer =
        Get("GET http://files.example:8080/a/b.txt HTTP/1.1\r\nHost: files.example:8080\r\n\r\n");
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(answer), "inner");
}

TEST_F(Web, AnswerSwitches) {
    service.SetSwitch(web, {Action::HttpNoLength, 0, 1, {}});
    std::string answer = Simple("/x");
    EXPECT_EQ(answer.find("Content-Length"), std::string::npos);
    EXPECT_EQ(Body(answer), whole);

    service.SetSwitch(web, {Action::HttpNegativeLength, 0, 1, {}});
    EXPECT_NE(Simple("/x").find("Content-Length: -1\r\n"), std::string::npos);

    service.SetSwitch(web, {Action::HttpOneWordStatus, 0, 1, {}});
    EXPECT_EQ(StatusLine(Simple("/x")), "HTTP/1.1");

    service.SetSwitch(web, {Action::HttpBadLocation, 0, 1, {}});
    EXPECT_NE(Simple("/r/2/x").find("Location: http://127.0.0.1\r\n"), std::string::npos);

    service.SetSwitch(web, {Action::HttpCloseMidBody, 0, 1, {}});
    answer = Simple("/x");
    EXPECT_NE(answer.find("Content-Length: 1500\r\n"), std::string::npos);
    // The length still promises 1500 bytes, but the connection ends after half of them.
    EXPECT_EQ(Body(answer), whole.substr(0, 750));
    EXPECT_EQ(service.Transcript(web).back().note, "closed mid-body");
}

TEST_F(Web, OverlongLinesAndTooManyHeadersClose) {
    Client longLine(Port(web));
    // No CR LF is ever sent, so the close must come from the length of the unfinished line.
    longLine.Send("GET /" + std::string(9000, 'a'));
    EXPECT_TRUE(longLine.ClosedByPeer());
    Client headers(Port(web));
    std::string many = "GET /x HTTP/1.1\r\n";
    // The blank line that would end the request is missing, so the service has to close on the
    // number of headers and not once the request is complete.
    for (int i = 0; i < 101; ++i)
        many += "X-H: 1\r\n";
    headers.Send(many);
    EXPECT_TRUE(headers.ClosedByPeer());
}

} // namespace
} // namespace testservice::test
