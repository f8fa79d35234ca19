// The key pair store: reserved names, key files (owner-only, replaced
// without following planted links) and the exported key functions over it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "crypto/key_store.h"
#include "crypto/rsa_key_der.h"
#include "pkinova.h"
#include "support/bytes.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t permissions(const fs::path& path) {
    // lstat reports on the link itself rather than its target. If the call fails, the zeroed info
    // gives 0.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Each test runs in a fresh working directory, so that relative names and
// files that must not appear can be checked.
class KeyStore : public ScratchDirTest<Bytes> {
protected:
    KeyStore() : ScratchDirTest("pkinova-keystore") {}

    // Relative key names then land in the scratch folder. TearDown restores the previous directory
    // so later tests are not affected.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir());
    }
    void TearDown() override { fs::current_path(previous_); }

    bool directory_is_empty() const { return fs::is_empty(dir()); }

    // A generated pair under the given name.
    uint32_t generate(const char* name) {
        // The second argument is passed as an empty string by every test here.
        return Crypt_GenRSAKeyPair(name, "", publicDer_, &publicLength_, privateDer_,
                                   &privateLength_);
    }

    fs::path previous_;
    // As the tests show, the public DER takes exactly 140 bytes and the private DER up to 611.
    u8 publicDer_[140] = {};
    u8 privateDer_[611] = {};
    uint32_t publicLength_ = 0;
    uint32_t privateLength_ = 0;
};

TEST_F(KeyStore, NamesAreClassifiedByteForByte) {
    EXPECT_EQ(classify_key_name("keypair.db1"), KeyName::Slot);
    EXPECT_EQ(classify_key_name("keypair.db5"), KeyName::Slot);
    EXPECT_EQ(classify_key_name("keypair.out"), KeyName::OutputOnly);
    // Matching is exact: db0, db6, case changes, a trailing space and the empty name all count as
    // plain files.
    for (const char* file :
         {"keypair.db6", "keypair.db0", "KEYPAIR.OUT", "Keypair.db1", "keypair.db1 ", ""}) {
        EXPECT_EQ(classify_key_name(file), KeyName::File) << file;
    }
}

TEST_F(KeyStore, OutputOnlyNameHandsThePairBackAndStoresNothing) {
    ASSERT_EQ(generate("keypair.out"), 0u);
    EXPECT_EQ(publicLength_, 140u);
    // The private DER length varies between pairs, so only a range is checked. It must also
    // decode.
    EXPECT_GT(privateLength_, 600u);
    EXPECT_LE(privateLength_, 611u);
    EXPECT_TRUE(directory_is_empty());
    RSA_PRIVATE_KEY key;
    EXPECT_EQ(Der_Decode_RSA_Private_Key(privateDer_, privateLength_, &key), 0u);
}

TEST_F(KeyStore, SlotNameWritesNothing) {
    // Lengths preset to 7 prove that a slot name neither reports the pair nor fills the buffers.
    publicLength_ = privateLength_ = 7;
    ASSERT_EQ(generate("keypair.db3"), 0u);
    EXPECT_EQ(publicLength_, 7u);
    EXPECT_EQ(privateLength_, 7u);
    EXPECT_EQ(publicDer_[0], 0);
    EXPECT_TRUE(directory_is_empty());

    uint32_t length = 7;
    // Nothing was stored under the slot, so the public key cannot be read back and the length
    // stays 7.
    EXPECT_EQ(Crypt_GetRSAPublicKey("keypair.db3", "", publicDer_, &length), 1u);
    EXPECT_EQ(length, 7u);
}

TEST_F(KeyStore, FileNameStoresTheOwnerOnlyPrivateDer) {
    for (const char* name : {"KEYPAIR.OUT", "keypair.db6", "sub-less.key"}) {
        ASSERT_EQ(generate(name), 0u) << name;
        EXPECT_EQ(read(name), Bytes(privateDer_, privateDer_ + privateLength_)) << name;
        EXPECT_EQ(permissions(name), 0600u) << name;

        u8 again[140];
        uint32_t length = 0;
        // The public key read back from the private file must match the one handed out when the
        // pair was made.
        ASSERT_EQ(Crypt_GetRSAPublicKey(name, "", again, &length), 0u);
        EXPECT_EQ(Bytes(again, again + length), Bytes(publicDer_, publicDer_ + publicLength_));
    }
    // Nothing but the three key files is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 3);
}

TEST_F(KeyStore, ReplacingAFileTightensItsMode) {
    // An existing file with mode 0644 is replaced by the key file with mode 0600.
    write("old.key", Bytes(10, 0x41));
    ::chmod("old.key", 0644);
    ASSERT_EQ(generate("old.key"), 0u);
    EXPECT_EQ(permissions("old.key"), 0600u);
    EXPECT_EQ(read("old.key"), Bytes(privateDer_, privateDer_ + privateLength_));
}

TEST_F(KeyStore, PlantedLinkIsReplacedNotFollowed) {
    const Bytes victim(5, 0x56);
    write("victim", victim);
    ::chmod("victim", 0644);
    // One link points at a real file and the other at a path that does not exist.
    fs::create_symlink(dir() / "victim", "planted.key");
    fs::create_symlink(dir() / "nowhere", "dangling.key");
    ASSERT_EQ(generate("planted.key"), 0u);
    ASSERT_EQ(generate("dangling.key"), 0u);
    EXPECT_EQ(read("victim"), victim);
    EXPECT_EQ(permissions("victim"), 0644u);
    // The dangling target must not be created, so the link itself was replaced.
    EXPECT_FALSE(fs::exists(dir() / "nowhere"));
    for (const char* name : {"planted.key", "dangling.key"}) {
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(permissions(name), 0600u) << name;
    }
}

TEST_F(KeyStore, UnwritableFileFailsAfterTheOutputsAreWritten) {
    // The public DER is filled in even though storing the key fails.
    ASSERT_EQ(generate("missing-directory/k.key"), 1u);
    EXPECT_EQ(publicLength_, 140u);
    EXPECT_EQ(publicDer_[0], 0x30);
    ASSERT_EQ(generate("."), 1u);  // a directory cannot be replaced by a key file
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 0);
}

// A trailing byte, one byte missing, empty, padded to 3000 bytes, absent, a directory, and a slot
// name. Every one must be refused by both loaders.
TEST_F(KeyStore, KeyFilesThatDoNotLoad) {
    ASSERT_EQ(generate("good.key"), 0u);
    Bytes der = read("good.key");
    Bytes trailing = der;
    trailing.push_back(0);
    write("trailing.key", trailing);
    write("truncated.key", Bytes(der.begin(), der.end() - 1));
    write("empty.key", {});
    Bytes huge(3000, 0);
    std::copy(der.begin(), der.end(), huge.begin());
    write("huge.key", huge);
    fs::create_directory("directory.key");

    RSA_PRIVATE_KEY key;
    EXPECT_EQ(Load_Private_Key("good.key", &key), 0u);
    for (const char* name : {"trailing.key", "truncated.key", "empty.key", "huge.key", "absent.key",
                             "directory.key", "keypair.db1"}) {
        EXPECT_EQ(Load_Private_Key(name, &key), 1u) << name;
        // The first byte is 0x5A and the length is 7. Both must be unchanged after a refusal.
        u8 out[140] = {0x5A};
        uint32_t length = 7;
        EXPECT_EQ(Crypt_GetRSAPublicKey(name, "", out, &length), 1u) << name;
        EXPECT_EQ(length, 7u);
        EXPECT_EQ(out[0], 0x5A);
    }
}

// A key file whose public DER would not fit the 140 bytes promised to the
// caller is refused rather than written past that room.
TEST_F(KeyStore, PublicKeyWiderThanPromisedIsRefused) {
    // A hand-built key whose encoded public part will not fit the 140-byte output.
    RSA_PRIVATE_KEY key{};
    key.bits = 1024;
    std::memset(key.modulus, 0xC1, sizeof key.modulus);
    std::memset(key.publicExponent, 0xC1, sizeof key.publicExponent);
    std::memset(key.prime1, 0x41, sizeof key.prime1);
    u8 der[kRsaPrivateDerMax];
    u32 length = 0;
    ASSERT_EQ(Der_Encode_RSA_Private_Key(&key, der, &length), 0u);
    write("wide.key", Bytes(der, der + length));
    u8 out[140];
    uint32_t outLength = 0;
    EXPECT_EQ(Crypt_GetRSAPublicKey("wide.key", "", out, &outLength), 1u);
}

TEST_F(KeyStore, RestoreKeyWritesNothing) {
    ASSERT_EQ(generate("keypair.out"), 0u);
    const u8 junk[3] = {1, 2, 3};
    struct Case {
        const char* name;
        const u8* pub;
        u32 pubLength;
        const u8* priv;
        u32 privLength;
        uint32_t result;
    };
    // For a file name the result is 0 as long as either DER is usable, and 1 only when both are
    // junk. keypair.out refuses junk, and slot names return 0 even for junk.
    const Case cases[] = {
        {"pair.key", publicDer_, publicLength_, privateDer_, privateLength_, 0},
        {"pair.key", publicDer_, publicLength_, junk, 3, 0},
        {"pair.key", junk, 3, privateDer_, privateLength_, 0},
        {"pair.key", junk, 3, junk, 3, 1},
        {"keypair.out", junk, 3, junk, 3, 1},
        {"keypair.db2", junk, 3, junk, 3, 0},
        {"keypair.db2", publicDer_, publicLength_, privateDer_, privateLength_, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crypt_Restore_Key(c.name, c.pub, c.pubLength, c.priv, c.privLength), c.result)
            << c.name;
    }
    // No case, not even a successful one, writes a file.
    EXPECT_TRUE(directory_is_empty());
}

}  // namespace
