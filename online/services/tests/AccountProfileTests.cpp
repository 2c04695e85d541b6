// The account update's request and reply, the profile fields, and the
// readers of the three reference lists.
#include <gtest/gtest.h>

#include <string>

#include "online/core/ReadBuffer.h"
#include "online/services/ProfileData.h"
#include "online/services/UpdateAccountOp.h"

namespace QenAPI {
namespace {

using Bytes = std::vector<uint8_t>;

// Reaches the protected request builder and hands CheckResponse a reply made from plain bytes, so
// both halves of the operation run without a connection.
class UpdateForTest : public UpdateAccountOp {
public:
    UpdateForTest() : UpdateAccountOp(SmartPtr<ServerContext>(new ServerContext), nullptr) {}
    Bytes Request() {
        EXPECT_EQ(GetNextRequest(), WS_ServerReq_Recv);
        return Bytes(GetRequest()->GetData(), GetRequest()->GetData() + GetRequest()->GetLength());
    }
    WSStatus Judge(const Bytes& reply) {
        SetReply(SmartPtr<ByteBuffer>(new ByteBuffer(reply.data(), static_cast<uint32_t>(reply.size()), false)));
        return CheckResponse();
    }
};

TEST(AccountUpdate, RequestCarriesThePasswordAndTheFixedProfileField) {
    SmartPtr<UpdateForTest> op(new UpdateForTest);
    op->SetNewPassword(u"xyz");
    const Bytes request = op->Request();
    // Numbers are little-endian: message 1002 is 0x03EA, written as 0xEA, 3. The password length
    // counts characters, so 3 stands before six bytes of UTF-16. The empty second text is just its
    // zero length, and the field count 1 covers the closing eight bytes.
    const Bytes expected = {5, 14, 0, 0xEA, 3, 4, 0, 3, 0, 'x', 0, 'y', 0, 'z', 0, 0, 0, 1, 0, 3, 0, 4, 0, 0, 0, 0, 0};
    // The four-byte length prefix counts itself: 4 + 27 gives the 31 checked below.
    ASSERT_EQ(request.size(), 4 + 27u);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 4), (Bytes{31, 0, 0, 0}));
    EXPECT_EQ(Bytes(request.begin() + 4, request.end()), expected);
}

TEST(AccountUpdate, PackWritesFlagsInIdOrderThenBlobThenFixed) {
    SmartPtr<ProfileData> profile(new ProfileData);
    // Flag 7 is set before flag 3, yet 3 must be written first: the output follows the ids, not
    // the order of insertion.
    profile->Flags()[7] = true;
    profile->Flags()[3] = false;
    WriteBuffer plain(0, false);
    // The result is the number of fields written, here two flags and the fixed field. Without
    // values a flag's data is its two-byte id alone, hence length 2.
    EXPECT_EQ(profile->Pack(plain, false), 3);
    EXPECT_EQ(Bytes(plain.GetData(), plain.GetData() + plain.GetLength()),
              (Bytes{1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 7, 0, 3, 0, 4, 0, 0, 0, 0, 0}));

    const uint8_t blob[] = {9, 8, 7};
    profile->SetBlob(0x55, SmartPtr<ByteBuffer>(new ByteBuffer(blob, 3, false)));
    WriteBuffer valued(0, false);
    // With values each flag grows by one byte to length 3, and the blob joins as a fourth field.
    // Its length 5 covers the two-byte id 0x55 and the three blob bytes.
    EXPECT_EQ(profile->Pack(valued, true), 4);
    EXPECT_EQ(Bytes(valued.GetData(), valued.GetData() + valued.GetLength()),
              (Bytes{1, 0, 3, 0, 3, 0, 0, 1, 0, 3, 0, 7, 0, 1, 2, 0, 5, 0, 0x55, 0, 9, 8, 7, 3, 0, 4, 0, 0, 0, 0, 0}));
}

TEST(AccountUpdate, ReplyVerdicts) {
    struct Case {
        uint8_t header;
        uint16_t service, message, kind;
        int16_t status;
        WSStatus result;
        // What GetLastServerError must report afterwards. A malformed reply returns the
        // try-next-server status, so the actual reason is found only here; a status sent by the
        // server itself leaves nothing recorded.
        WSStatus recorded;
    };
    const Case cases[] = {
        {5, 14, 1002, 5, 0, WS_Success, WS_None},
        {5, 14, 1002, 5, -2605, -2605, WS_None},
        {5, 14, 77, 9, -2605, -2605, WS_None},
        {5, 14, 1002, 4, 0, WS_ServerReq_TryNextServer, WS_ServerReq_InvalidReplyHeader},
        {5, 2, 1002, 5, -2605, WS_ServerReq_TryNextServer, WS_ServerReq_InvalidReplyHeader},
        {4, 14, 1002, 5, 0, WS_ServerReq_TryNextServer, WS_ServerReq_InvalidReplyHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.kind);
        SmartPtr<UpdateForTest> op(new UpdateForTest);
        // The unsigned cast makes the shift below yield the two's complement bytes: -2605 becomes
        // 0xF5D3 and is sent as 0xD3, 0xF5.
        const auto s = static_cast<uint16_t>(c.status);
        const Bytes reply = {c.header, uint8_t(c.service), uint8_t(c.service >> 8), uint8_t(c.message),
                             uint8_t(c.message >> 8), uint8_t(c.kind), 0, uint8_t(s), uint8_t(s >> 8), 2, 0, 'o', 'k', 0};
        EXPECT_EQ(op->Judge(reply), c.result);
        EXPECT_EQ(op->GetLastServerError(), c.recorded);
        EXPECT_EQ(op->GetReplyText(), "ok");
    }
    SmartPtr<UpdateForTest> op(new UpdateForTest);
    // The text length says 2 but one byte follows. A truncated reply surfaces as an exception from
    // the reader, not as an invalid-reply status.
    EXPECT_THROW(op->Judge({5, 14, 0, 0xEA, 3, 5, 0, 0, 0, 2, 0, 'o'}), ReadBufferException);
}

TEST(ReferenceLists, BuiltInCopiesWithoutFiles) {
    ProfileData::LoadReferenceLists();
    const auto& countries = ProfileData::Countries();
    EXPECT_EQ(countries.size(), 240u);
    EXPECT_EQ(countries.at(0), "UnSpecified");
    EXPECT_EQ(countries.at(37), "AFGHANISTAN");
    EXPECT_EQ(countries.at(258), "UNITED KINGDOM");
    // The ids have gaps, so the 240 entries reach up to id 275. Neither the size nor a running
    // index may be used to walk the list.
    EXPECT_EQ(countries.count(259), 0u);
    EXPECT_EQ(countries.at(260), "UNITED STATES MINOR OUTLYING ISLANDS");
    EXPECT_EQ(countries.at(275), "ZIMBABWE");
    EXPECT_EQ(ProfileData::AgeRanges().size(), 7u);
    EXPECT_EQ(ProfileData::AgeRanges().at(8), "55+");
    EXPECT_EQ(ProfileData::States().size(), 54u);
    // The built-in name keeps its trailing space, whereas names read from files have theirs
    // trimmed, as the cases further down show.
    EXPECT_EQ(ProfileData::States().at(u"GU"), "GUAM ");
}

TEST(ReferenceLists, NumberedFiles) {
    struct Case {
        std::string text;
        std::map<uint16_t, std::string> expected;
    };
    // The first entry for a number wins, blank lines are skipped, and trailing spaces are trimmed.
    // A number without text ends the reading, so 7 is missing after the bare 6. Numbers are
    // reduced to 16 bits, which turns 65537 into 1. A name is cut at 1023 characters and the rest
    // of its line discarded, so entry 4 is still found.
    const Case cases[] = {
        {"", {}},
        {"1 FIRST\r\n1 SECOND\n2\tTWO  \n", {{1, "FIRST"}, {2, "TWO"}}},
        {"5 FIVE\n6\n7 SEVEN\n", {{5, "FIVE"}}},
        {"\n\n  65537 WRAPS\n", {{1, "WRAPS"}}},
        {"x 1 NOT A NUMBER\n", {}},
        {"3 " + std::string(5000, 'N') + "\n4 NEXT\n", {{3, std::string(1023, 'N')}, {4, "NEXT"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::map<uint16_t, std::string> list;
        ProfileData::ReadNumberedList(c.text.data(), c.text.size(), list);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(ReferenceLists, WordFiles) {
    struct Case {
        std::string text;
        std::map<std::u16string, std::string> expected;
    };
    // The same rules hold with a word as key: the first TX stays, and OK without a name stops the
    // reading before UT. An overlong key is cut to 1023 characters without spilling into the name,
    // and a last line with no newline still counts.
    const Case cases[] = {
        {"TX   TEXAS  \n", {{u"TX", "TEXAS"}}},
        {"TX TEXAS\nTX OTHER\nOK\nUT UTAH\n", {{u"TX", "TEXAS"}}},
        {std::string(2000, 'W') + " LONG\nAL ALABAMA", {{std::u16string(1023, u'W'), "LONG"}, {u"AL", "ALABAMA"}}},
    };
    for (const Case& c : cases) {
        std::map<std::u16string, std::string> list;
        ProfileData::ReadWordList(c.text.data(), c.text.size(), list);
        EXPECT_EQ(list, c.expected);
    }
}

} // namespace
} // namespace QenAPI
