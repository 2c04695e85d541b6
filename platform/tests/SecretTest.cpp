// Secrets sealed under the user's key file: round trips, the key file's own
// safety, and values that must not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/secret.h"

namespace {

// Points the key folder into a temporary folder, so that the tests seal under a key of their own.
// There is no key file when a test begins; the first Sealed() brings it about, which is why tests
// that look at the file or change it seal something first.
class SecretTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetSecretKeyFolder(dir / "keys"); }
    void TearDown() override { plat::SetSecretKeyFolder(""); }

    std::string KeyPath() const { return dir / "keys/secret.key"; }
    // The struct is zeroed first, so a path that cannot be read gives mode 0 and matches none of
    // the expected modes. The mask drops the file type bits, which lets files and folders be
    // compared the same way.
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    static std::string Sealed(const std::string& secret) {
        std::string marked;
        // EXPECT, not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(plat::ProtectSecret(secret, marked));
        return marked;
    }

    plat::test::TempDir dir;
};

TEST_F(SecretTest, ValuesComeBackAndNeverShowInTheMarkedText) {
    // Covers an empty secret, a plain one, one with bytes that are not valid UTF-8 along with
    // quote and separator characters, and a long one.
    for (const std::string& secret :
         {std::string(), std::string("hunter2"), std::string("p\xE9\xFF w=d;\"x"), std::string(299, 'k')}) {
        const std::string marked = Sealed(secret);
        EXPECT_TRUE(plat::IsProtectedSecret(marked));
        // An empty secret has to be left out: its substr(0, 4) is empty too, and find() reports an
        // empty string at position 0. For "hunter2" the search is for "hunt".
        if (secret.size() > 3) {
            EXPECT_EQ(marked.find(secret.substr(0, 4)), std::string::npos);
        }
        EXPECT_EQ(marked.find_first_of("\r\n"), std::string::npos) << "one line of a text file";
        std::string back;
        EXPECT_TRUE(plat::UnprotectSecret(marked, back));
        EXPECT_EQ(back, secret);
    }
}

TEST_F(SecretTest, EachSealingUsesAFreshNonce) {
    // Key and text are the same in both calls, so equal results would mean that a nonce had been
    // used twice.
    EXPECT_NE(Sealed("same"), Sealed("same"));
}

TEST_F(SecretTest, TheKeyIsMadeOnceOwnerOnlyInAnOwnerOnlyFolder) {
    Sealed("x");
    EXPECT_EQ(ModeOf(KeyPath()), 0600u);
    EXPECT_EQ(ModeOf(dir / "keys"), 0700u);
    EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);
    const std::string key = dir.Read("keys/secret.key");
    const std::string marked = Sealed("y");
    EXPECT_EQ(dir.Read("keys/secret.key"), key) << "a second sealing keeps the key";
    std::string back;
    EXPECT_TRUE(plat::UnprotectSecret(marked, back));
}

TEST_F(SecretTest, AnotherKeyOpensNothing) {
    const std::string marked = Sealed("hunter2");
    plat::SetSecretKeyFolder(dir / "other");
    // Starting from "stale" shows that a failed opening clears its output and does not merely
    // leave it alone.
    std::string back = "stale";
    EXPECT_FALSE(plat::UnprotectSecret(marked, back)) << "no key there yet: none is made to open";
    EXPECT_TRUE(back.empty());
    // Puts a key into the second folder, so the next refusal comes from a wrong key and no longer
    // from a missing one.
    Sealed("made the other key");
    EXPECT_FALSE(plat::UnprotectSecret(marked, back));
    EXPECT_TRUE(back.empty());
}

TEST_F(SecretTest, AKeyOthersCanReadOrThatIsNoPlainFileIsRefused) {
    const std::string marked = Sealed("hunter2");
    std::string back, again;
    ::chmod(KeyPath().c_str(), 0640);
    EXPECT_FALSE(plat::UnprotectSecret(marked, back));
    EXPECT_FALSE(plat::ProtectSecret("new", again)) << "nor is it replaced behind the user's back";
    ::chmod(KeyPath().c_str(), 0600);
    // The mode is back at 0600 by now and the link leads to the right key, so being a link is the
    // one reason left for refusing it.
    std::filesystem::rename(KeyPath(), dir / "real.key");
    std::filesystem::create_symlink(dir / "real.key", KeyPath());
    EXPECT_FALSE(plat::UnprotectSecret(marked, back));
    // Giving a file to another user takes root, so other users skip this part. The real file first
    // replaces the link, which leaves the owner as the only thing wrong.
    if (::geteuid() == 0) {
        std::filesystem::remove(KeyPath());
        std::filesystem::rename(dir / "real.key", KeyPath());
        ASSERT_EQ(::chown(KeyPath().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(plat::UnprotectSecret(marked, back)) << "owned by another user";
    }
}

TEST_F(SecretTest, DamagedOrUnmarkedTextDoesNotOpen) {
    const std::string marked = Sealed("hunter2");
    std::string flipped = marked;
    // Swapping to 'B' when the character is already 'A' makes sure that something changes. The
    // place lies before the last group of four characters, where Base64 padding would stand.
    flipped[flipped.size() - 6] = flipped[flipped.size() - 6] == 'A' ? 'B' : 'A';
    // Dropping four characters still leaves whole Base64 groups, so that case has to be caught by
    // the check on the sealed bytes; the later ones break the encoding with stray padding or
    // characters outside its alphabet.
    for (const std::string& text : {std::string("hunter2"), std::string("vesk-protected:1:"), flipped,
                                    marked.substr(0, marked.size() - 4), marked + "AAAA", marked + "=",
                                    std::string("vesk-protected:1:!!!!"), std::string("vesk-protected:1:AA==AAAA")}) {
        std::string back = "stale";
        EXPECT_FALSE(plat::UnprotectSecret(text, back)) << text;
        EXPECT_TRUE(back.empty());
    }
}

} // namespace
