// The user table: its file, password checks and open registration.
#include <gtest/gtest.h>

#include "online/testservice/Users.h"

namespace testservice::test {
namespace {

TEST(Users, FileLinesGiveUsersAndBadLinesNameTheirLine) {
    UserTable users;
    std::string error;
    const Bytes salt(4, 0xAB);
    const std::string digest = "sha256:abababab:";
    std::string hex;
    for (uint8_t b : PasswordDigest(salt, "pw2")) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    ASSERT_TRUE(users.Load("# comment\r\nAlice 7 secret\n\nbob 8 " + digest + hex + "\n", error)) << error;
    EXPECT_EQ(users.Count(), 2u);
    ASSERT_NE(users.Find("ALICE"), nullptr);
    EXPECT_EQ(users.Find("alice")->id, 7u);
    EXPECT_TRUE(users.CheckPassword("alice", "secret"));
    EXPECT_FALSE(users.CheckPassword("alice", "Secret"));
    EXPECT_TRUE(users.CheckPassword("Bob", "pw2"));

    for (const char* bad : {"x", "x 0 pw", "x 12a pw", "x 1 pw extra", "x 1 sha256:zz:00", "x 1 sha256:ab:00"}) {
        UserTable t;
        EXPECT_FALSE(t.Load(bad, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

TEST(Users, LoginCreatesUnknownUsersOnlyWithOpenRegistration) {
    UserTable users;
    DLKeyPair domain; // p = 23, q = 11, g = 4: a tiny group is enough to tell the keys apart
    ASSERT_TRUE(domain.SetDomain({23}, {11}, {4}));
    users.SetKeyDomain(domain);
    users.Add("known", "pw", 5);
    EXPECT_NE(users.Login("KNOWN", "pw"), nullptr);
    EXPECT_EQ(users.Login("known", "wrong"), nullptr);
    EXPECT_EQ(users.Login("new", "pw"), nullptr);
    users.SetOpenRegistration(true);
    User* made = users.Login("new", "pw");
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->id, 5u);
    EXPECT_TRUE(made->key.HasPrivate());             // every user has a key pair of the domain
    EXPECT_EQ(users.Login("new", "other"), nullptr); // now known: the password holds
    EXPECT_EQ(users.Login("", "pw"), nullptr);
}

} // namespace
} // namespace testservice::test
