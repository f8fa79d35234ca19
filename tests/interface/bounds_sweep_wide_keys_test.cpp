// Keys wider than 1024 bits against the outputs of the interface: the
// exports whose rooms are sized for a 1024-bit key refuse such a key with
// an error-stack entry of their own and write nothing, and the exports with capacities write no
// more than the capacity given, reporting the length needed when it is too small.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "interface/bounds_sweep.h"

namespace {

// Besides the signature length the Ex exports must report, this also sizes the block fed to the
// refused decryption exports and the head of their envelope.
constexpr uint32_t kSignatureLength = 256;  // a 2048-bit key's blocks

// One 2048-bit key pair is made once for the whole suite. Its key file, public DER and private DER
// are shared by both tests, which only read them.
class WideKeyRooms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
        // rather than a string literal, and dir_ takes the rewritten name.
        char pattern[] = "/tmp/pkinova-wide-rooms-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        keyFile_ = dir_ + "/wide.key";
        // These rooms only have to be large enough for the generated DERs. The lengths the call
        // reports then trim them to the exact DER, so later size32(pub) and size32(priv) are the
        // true key lengths.
        Bytes pub(600), priv(1300);
        uint32_t publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair_Ex(2048, keyFile_.c_str(), "", pub.data(), size32(pub),
                                         &publicLength, priv.data(), size32(priv), &privateLength),
                  0u);
        pub.resize(publicLength);
        priv.resize(privateLength);
        publicDer_ = pub;
        privateDer_ = priv;
    }
    // The error_code overload keeps a failed removal from throwing out of suite teardown.
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Static so the key made in SetUpTestSuite outlives each test instance. Inline so no
    // out-of-class definition is needed.
    static inline std::string dir_, keyFile_;
    static inline Bytes publicDer_, privateDer_;
    const Bytes data_ = key_octets(20);
};

// The buffer starts empty, so if Crypt_Get_Err writes nothing the result is an empty string rather
// than stack garbage.
std::string error_text() {
    char text[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(text);
    return text;
}

// Every output of one refused call: a room larger than any of the 1024-bit
// exports', all of whose bytes must stay as they were.
struct Untouched {
    // Eight rooms because Crypt_Decode_Prikey_Info writes to eight outputs. The other exports use
    // only the first one or two, and the rest must stay untouched as well.
    Guarded<1024> out[8];
    uint32_t length = kUntouched, length2 = kUntouched;
    // A room counts as intact only if all 1024 bytes still hold kGuardByte and its guard reports
    // intact. Both length outputs must also still read kUntouched, so a call that reports a length
    // while refusing fails this check too.
    bool intact() const {
        for (const auto& o : out) {
            if (o.prefix(1024) != Bytes(1024, Guarded<1024>::kGuardByte) || !o.guard_intact())
                return false;
        }
        return length == kUntouched && length2 == kUntouched;
    }
};

TEST_F(WideKeyRooms, RoomsSizedFor1024BitKeysRefuseAWiderKey) {
    const Bytes& pub = publicDer_;
    const Bytes& priv = privateDer_;
    // 256 bytes of 0x01 stand in for a ciphertext block of the wide key. Its contents do not
    // matter, because the call is expected to refuse before producing output.
    const Bytes block(kSignatureLength, 0x01);
    // The envelope comes to 280 bytes: 256 of 0x01, then 24 of 0x02.
    Bytes envelope = block;  // a 2048-bit key's block, then 24 bytes of data
    envelope.resize(kSignatureLength + 24, 0x02);
    using Call = std::function<int64_t(Untouched&)>;
    // Each refuses with an entry of its own: the export's function number.
    const struct {
        const char* name;
        // The number each export must put in its error-stack entry, which is compared with the
        // text read back after the call.
        int funcNo;
        Call call;
    } calls[] = {
        {"Crypt_GetRSAPublicKey", 950,
         [&](Untouched& u) {
             return Crypt_GetRSAPublicKey(keyFile_.c_str(), "", u.out[0].data(), &u.length);
         }},
        {"Crypt_Gen_Signature", 951,
         [&](Untouched& u) {
             return Crypt_Gen_Signature(11, keyFile_.c_str(), "", data_.data(), size32(data_),
                                        u.out[0].data(), &u.length);
         }},
        {"Crypt_Gen_Signature_By_Prikey", 952,
         [&](Untouched& u) {
             return Crypt_Gen_Signature_By_Prikey(11, priv.data(), size32(priv), data_.data(),
                                                  size32(data_), u.out[0].data(), &u.length);
         }},
        {"Crypt_Asyn_Enc_Data_By_Pubkey", 953,
         [&](Untouched& u) {
             return Crypt_Asyn_Enc_Data_By_Pubkey(data_.data(), size32(data_), u.out[0].data(),
                                                  &u.length, pub.data(), size32(pub));
         }},
        {"Crypt_Asyn_Enc_Data_By_Prikey", 955,
         [&](Untouched& u) {
             return Crypt_Asyn_Enc_Data_By_Prikey(data_.data(), size32(data_), u.out[0].data(),
                                                  &u.length, priv.data(), size32(priv));
         }},
        {"Crypt_Asyn_Dec_Data_By_Pubkey", 956,
         [&](Untouched& u) {
             return Crypt_Asyn_Dec_Data_By_Pubkey(block.data(), size32(block), u.out[0].data(),
                                                  &u.length, pub.data(), size32(pub));
         }},
        {"Crypt_Asyn_Dec_Data_By_Prikey", 954,
         [&](Untouched& u) {
             return Crypt_Asyn_Dec_Data_By_Prikey(block.data(), size32(block), u.out[0].data(),
                                                  &u.length, priv.data(), size32(priv));
         }},
        {"Crypt_Enc_Data", 959,
         [&](Untouched& u) {
             return Crypt_Enc_Data(data_.data(), size32(data_), u.out[0].data(), &u.length,
                                   pub.data(), size32(pub));
         }},
        {"Crypt_Dec_Data", 960,
         [&](Untouched& u) {
             return Crypt_Dec_Data(envelope.data(), size32(envelope), u.out[0].data(), &u.length,
                                   keyFile_.c_str());
         }},
        {"Crypt_Dec_Data_By_Prikey", 961,
         [&](Untouched& u) {
             return Crypt_Dec_Data_By_Prikey(envelope.data(), size32(envelope), u.out[0].data(),
                                             &u.length, priv.data(), size32(priv));
         }},
        {"Crypt_Decode_Pubkey_Info", 957,
         [&](Untouched& u) {
             return Crypt_Decode_Pubkey_Info(pub.data(), size32(pub), &u.length, u.out[0].data(),
                                             u.out[1].data());
         }},
        {"Crypt_Decode_Prikey_Info", 958,
         [&](Untouched& u) {
             return Crypt_Decode_Prikey_Info(priv.data(), size32(priv), &u.length, u.out[0].data(),
                                             u.out[1].data(), u.out[2].data(), u.out[3].data(),
                                             u.out[4].data(), u.out[5].data(), u.out[6].data(),
                                             u.out[7].data());
         }},
    };
    // Each call gets a fresh Untouched, so a write by one export cannot be masked by, or blamed
    // on, another.
    for (const auto& c : calls) {
        Untouched u;
        EXPECT_NE(c.call(u), 0) << c.name;
        EXPECT_TRUE(u.intact()) << c.name;
        // For example, a refused Crypt_Gen_Signature must leave exactly "func_no = 951 err_no = 1
        // err_msg = key wider than 1024 bits\n", trailing newline included.
        EXPECT_EQ(error_text(), "func_no = " + std::to_string(c.funcNo) +
                                    " err_no = 1 err_msg = key wider than 1024 bits\n")
            << c.name;
    }
}

TEST_F(WideKeyRooms, CapacityExportsWriteNoMoreThanTheCapacity) {
    const Bytes& priv = privateDer_;
    using Call = std::function<uint32_t(uint8_t*, uint32_t, uint32_t*)>;
    const struct {
        const char* name;
        // The exact number of bytes the export writes for this key: the whole public DER for the
        // key export, and 256 for a signature.
        uint32_t needed;
        Call call;
    } calls[] = {
        {"Crypt_GetRSAPublicKey_Ex", size32(publicDer_),
         [&](uint8_t* out, uint32_t capacity, uint32_t* length) {
             return Crypt_GetRSAPublicKey_Ex(keyFile_.c_str(), "", out, capacity, length);
         }},
        {"Crypt_Gen_Signature_Ex", kSignatureLength,
         [&](uint8_t* out, uint32_t capacity, uint32_t* length) {
             return Crypt_Gen_Signature_Ex(13, keyFile_.c_str(), "", data_.data(), size32(data_),
                                           out, capacity, length);
         }},
        {"Crypt_Gen_Signature_By_Prikey_Ex", kSignatureLength,
         [&](uint8_t* out, uint32_t capacity, uint32_t* length) {
             return Crypt_Gen_Signature_By_Prikey_Ex(13, priv.data(), size32(priv), data_.data(),
                                                     size32(data_), out, capacity, length);
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        Guarded<1024> out;
        uint32_t length = kUntouched;
        // With a capacity one short, such as 255 for a signature, the call must return 1, report
        // 256 as the needed length, and leave the whole room unwritten.
        EXPECT_EQ(c.call(out.data(), c.needed - 1, &length), 1u);
        EXPECT_EQ(length, c.needed);
        EXPECT_EQ(out.prefix(1024), Bytes(1024, Guarded<1024>::kGuardByte));
        length = kUntouched;
        // At exactly the needed capacity the call succeeds. The byte at index needed, such as
        // bytes[256] for a signature, must still hold the guard, proving nothing was written past
        // the capacity.
        EXPECT_EQ(c.call(out.data(), c.needed, &length), 0u);
        EXPECT_EQ(length, c.needed);
        EXPECT_EQ(out.bytes[c.needed], Guarded<1024>::kGuardByte);
    }

    // Key generation: both lengths come back when either DER does not fit,
    // and neither DER nor a key file is written.
    const std::string file = dir_ + "/not-written.key";
    // With publicShort, the public room of 269 is one below the required 270 while the private
    // room of 1300 has space. Otherwise the public room of 600 has space and the private room of
    // 1000 is too small.
    for (bool publicShort : {true, false}) {
        Guarded<600> pub;
        Guarded<1300> privateOut;
        uint32_t publicLength = kUntouched, privateLength = kUntouched;
        EXPECT_EQ(Crypt_GenRSAKeyPair_Ex(2048, file.c_str(), "", pub.data(),
                                         publicShort ? 269 : 600, &publicLength, privateOut.data(),
                                         publicShort ? 1300 : 1000, &privateLength),
                  1u);
        // Both lengths are reported in either case. The public DER is exactly 270 bytes, and the
        // private DER must be over 1000 and at most 1194.
        EXPECT_EQ(publicLength, 270u);
        EXPECT_GT(privateLength, 1000u);
        EXPECT_LE(privateLength, 1194u);
        EXPECT_EQ(pub.prefix(600), Bytes(600, Guarded<600>::kGuardByte));
        EXPECT_EQ(privateOut.prefix(1300), Bytes(1300, Guarded<1300>::kGuardByte));
        // A failed generation must not leave a key file behind.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
