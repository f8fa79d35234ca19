// Callers' arguments of the encoding exports at their limits and one over:
// the longest value works, a longer one is refused with the failure result
// and its error entry and nothing is written. Outputs get exactly the room
// the interface documents, followed by guard bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cert/cert_keys.h"
#include "interface/bounds_sweep.h"

namespace {

// Each helper turns one argument length n into an Outcome for sweep_arguments. key_path makes a
// key-reference argument of any length name a real copy of the fixture's root key file.
class ArgumentWidths : public CertKeys {
protected:
    // The root key file under a path of exactly n characters.
    static std::string key_path(size_t n) {
        // resize pads the directory prefix with 'k' up to exactly n characters. For example, a
        // directory of 10 characters plus the slash, with n = 127, leaves a file name of 116 'k's.
        std::string path = dir_ + "/";
        path.resize(n, 'k');
        // Copy errors are dropped. skip_existing lets the same length be asked for again, across
        // rows and tests, without failing on the file already made.
        std::error_code ignored;
        std::filesystem::copy_file(rootKey_, path, std::filesystem::copy_options::skip_existing,
                                   ignored);
        return path;
    }

    // Encodes into exactly PKINOVA_CERT_SIZE bytes followed by guard bytes. The length comes back
    // as the Outcome's decoded value.
    static Outcome encode(const CertArgs& a) {
        Guarded<PKINOVA_CERT_SIZE> out;
        // The length is preset to kUntouched so a refusal that leaves it alone can be told apart
        // from one that writes 0.
        uint32_t length = kUntouched;
        const uint32_t result = encode_cert(a, out.data(), &length);
        // Counts as untouched only if the length is unchanged and the output's first byte still
        // holds the guard value.
        const bool untouched = length == kUntouched && out.bytes[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, out.guard_intact(), untouched};
    }

    // Each row starts from the same leaf arguments and changes one of them to length n. The sweep
    // can then try the limit and one over. coveredBy names the other test that also checks that
    // refusal.
    static ArgumentWidth cert_row(const char* name, size_t limit, void (*change)(CertArgs&, size_t),
                                  const std::string& entry, const char* coveredBy = nullptr) {
        return {name, limit,
                [=](size_t n) {
                    CertArgs a = leaf_args();
                    change(a, n);
                    return encode(a);
                },
                entry, coveredBy};
    }
};

// Passed as coveredBy by rows whose refusal that test also checks.
const char* const kCertRefusals = "CertFunctions.ArgumentsBeyondTheirFieldsAreRefused";
// Bits ORed into CertArgs::extensions by the rows below, each switching on the extension whose
// argument a row lengthens.
constexpr uint32_t kAkiBit = 0x001, kKeyUsageBit = 0x002, kPkupBit = 0x004, kPoliciesBit = 0x008,
                   kHashedRootBit = 0x080;

// Every refusal is expected under function 322. The error number rises with the argument, and
// notBefore/notAfter share 4 and the key reference/second text share 13.
TEST_F(ArgumentWidths, EncodeCert) {
    sweep_arguments({
        cert_row(
            "serial", 128, [](CertArgs& a, size_t n) { a.serial = Bytes(n, 0x11); },
            entry(322, 1, "serial number too long"), kCertRefusals),
        cert_row(
            "parameters", 1024, [](CertArgs& a, size_t n) { a.parameters = element_of_size(n); },
            entry(322, 2, "parameters too long"), kCertRefusals),
        cert_row(
            "issuer text", 255,
            [](CertArgs& a, size_t n) { a.issuer[kTitle] = std::string(n, 'i'); },
            entry(322, 3, "issuer name too long"), kCertRefusals),
        cert_row(
            "notBefore", 63, [](CertArgs& a, size_t n) { a.notBefore = time_text(n); },
            entry(322, 4, "validity too long")),
        cert_row(
            "notAfter", 63,
            [](CertArgs& a, size_t n) {
                // notAfter is built like notBefore, and then its first character is set to '3'.
                a.notAfter = time_text(n);
                a.notAfter[0] = '3';
            },
            entry(322, 4, "validity too long"), kCertRefusals),
        cert_row(
            "subject text", 255, [](CertArgs& a, size_t n) { a.subject[15] = std::string(n, 's'); },
            entry(322, 5, "subject name too long"), kCertRefusals),
        cert_row(
            "public key", 1024, [](CertArgs& a, size_t n) { a.publicKey = key_octets(n); },
            entry(322, 6, "public key too long"), kCertRefusals),
        cert_row(
            "authority name text", 255,
            [](CertArgs& a, size_t n) {
                // The authority identifier rows also set the key-usage bit and value and a
                // one-octet serial. Across n, only the authority name's length changes.
                a.extensions = kAkiBit | kKeyUsageBit;
                a.keyUsage = 1;
                a.akiIssuer[kCommonName] = std::string(n, 'a');
                a.akiSerial = hex("01");
            },
            entry(322, 7, "authority name too long")),
        cert_row(
            "authority serial", 128,
            [](CertArgs& a, size_t n) {
                // Same companions as the authority-name row, but with the serial as the value that
                // grows.
                a.extensions = kAkiBit | kKeyUsageBit;
                a.keyUsage = 1;
                a.akiSerial = Bytes(n, 0x22);
            },
            entry(322, 8, "authority serial too long"), kCertRefusals),
        cert_row(
            "policy OID", 32,
            [](CertArgs& a, size_t n) {
                // The policy OID is n octets of 0x2A with an empty CPS text, so only the OID's
                // length varies.
                a.extensions = kPoliciesBit;
                a.policies[0] = {Bytes(n, 0x2A), ""};
            },
            entry(322, 9, "policy too long"), kCertRefusals),
        cert_row(
            "CPS text", 255,
            [](CertArgs& a, size_t n) {
                // A fixed three-octet OID keeps the policy otherwise valid while the CPS text
                // grows.
                a.extensions = kPoliciesBit;
                a.policies[0] = {hex("2a0304"), std::string(n, 'c')};
            },
            entry(322, 10, "CPS too long"), kCertRefusals),
        cert_row(
            "usage period notBefore", 30,
            [](CertArgs& a, size_t n) {
                // The usage-period times have a limit of 30 characters, not the 63 of the validity
                // times.
                a.extensions = kPkupBit;
                a.pkupNotBefore = time_text(n);
            },
            entry(322, 11, "usage period too long"), kCertRefusals),
        cert_row(
            "usage period notAfter", 30,
            [](CertArgs& a, size_t n) {
                // Shares the error entry of the notBefore row: both times of the period are
                // refused as one "usage period too long".
                a.extensions = kPkupBit;
                a.pkupNotAfter = time_text(n);
            },
            entry(322, 11, "usage period too long")),
        cert_row(
            "hashed root key", 64,
            [](CertArgs& a, size_t n) {
                // The hashed root key is limited to 64 octets of 0x33.
                a.extensions = kHashedRootBit;
                a.hashedRootKey = Bytes(n, 0x33);
            },
            entry(322, 12, "hashed root key too long"), kCertRefusals),
        cert_row(
            "key reference", 127, [](CertArgs& a, size_t n) { a.keyReference = key_path(n); },
            entry(322, 13, "key reference too long"), kCertRefusals),
        cert_row(
            "second text", 127, [](CertArgs& a, size_t n) { a.secondText = std::string(n, 't'); },
            entry(322, 13, "key reference too long")),
    });
}

// The largest certificate is PKINOVA_CERT_SIZE bytes: names fill most of it
// and the public key, whose length adds octet for octet, makes up the rest.
TEST_F(ArgumentWidths, CertificateOfExactlyItsRoom) {
    // Every issuer text is filled to 255 characters first. The subject is then grown field by
    // field until the certificate nearly fills its room.
    CertArgs a = leaf_args();
    for (std::string& field : a.issuer) field = std::string(255, 'i');
    // The lambda sets the key in `a` itself, so after each call `a` carries a key of keyLength
    // octets.
    auto length_with = [&](size_t keyLength) {
        a.publicKey = key_octets(keyLength);
        return encode(a).decoded;
    };
    // Subject fields are added while one more still leaves room for the key
    // to make up the difference.
    for (std::string& field : a.subject) {
        // A field is kept at 255 characters only while a 256-octet key still leaves at least 300
        // octets spare. If it doesn't, the previous text is restored and no further fields are
        // filled.
        const std::string kept = field;
        field = std::string(255, 's');
        if (length_with(256) + 300 > PKINOVA_CERT_SIZE) {
            field = kept;
            break;
        }
    }
    // The key grows to take up the remaining room exactly. For example, if a 256-octet key gives a
    // certificate 180 bytes short of the room, the key becomes 436 octets.
    const size_t keyLength = 256 + (PKINOVA_CERT_SIZE - length_with(256));
    a.publicKey = key_octets(keyLength);
    const Outcome fits = encode(a);
    ASSERT_EQ(fits.result, 0) << error_stack();
    EXPECT_EQ(fits.decoded, size_t{PKINOVA_CERT_SIZE});
    EXPECT_TRUE(fits.guardsIntact);

    // One more key octet pushes the certificate one byte over its room. It must be refused with
    // entry 317/7, and neither the length nor the output may be written.
    a.publicKey = key_octets(keyLength + 1);
    const Outcome over = encode(a);
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(first_error(), entry(317, 7, "certificate too long")) << error_stack();
    EXPECT_TRUE(over.untouched);
    EXPECT_TRUE(over.guardsIntact);
}

// The staged revocation-list calls with every argument small but one.
struct CrlCall {
    // The defaults make a valid one-entry list with short values, so each row varies only the one
    // argument it changes.
    Bytes parameters = kNull;
    NameTexts issuer = name_of({{kCN, "CA"}});
    std::string thisUpdate = "20240101000000", nextUpdate = "20240201000000";
    Bytes serial = {0x01};
    std::string revocationDate = "20240105000000";
    int32_t entrySelector = 0, entryCritical = 0;
    std::string invalidityDate;
    int32_t listSelector = 0;
    NameTexts authority;
    Bytes authoritySerial, crlNumber;
    std::string keyText, secondText;
    // The number of Crypt_Encode_Crl_Update calls between Init and Final. It also sizes Final's
    // output room.
    size_t entries = 1;

    // Final's output gets exactly the room the interface documents.
    Outcome run() {
        const auto& i = issuer;
        Crypt_Encode_Crl_Init(1, 2, parameters.data(), size32(parameters), i[0].c_str(),
                              i[1].c_str(), i[2].c_str(), i[3].c_str(), i[4].c_str(), i[5].c_str(),
                              i[6].c_str(), i[7].c_str(), i[8].c_str(), i[9].c_str(), i[10].c_str(),
                              i[11].c_str(), i[12].c_str(), i[13].c_str(), i[14].c_str(),
                              i[15].c_str(), thisUpdate.c_str(), nextUpdate.c_str());
        // Each entry is added with the same serial and date. The first failing Update ends the
        // run, and with no output buffer yet, guards and untouched are reported as true.
        for (size_t e = 0; e < entries; ++e) {
            const uint32_t result =
                Crypt_Encode_Crl_Update(serial.data(), size32(serial), revocationDate.c_str(),
                                        entrySelector, entryCritical, 0x02, invalidityDate.c_str());
            if (result != 0) return Outcome{result, 0, true, true};
        }
        // The room grows by one entry size per entry. With 300 entries it is the fixed size plus
        // 300 times the entry size.
        const size_t room = PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries;
        // Sixteen bytes past the room start out as guard bytes.
        Bytes out(room + 16, Guarded<1>::kGuardByte);
        uint32_t length = kUntouched;
        const auto& k = authority;
        const uint32_t result = Crypt_Encode_Crl_Final(
            listSelector, 0x1001, k[0].c_str(), k[1].c_str(), k[2].c_str(), k[3].c_str(),
            k[4].c_str(), k[5].c_str(), k[6].c_str(), k[7].c_str(), k[8].c_str(), k[9].c_str(),
            k[10].c_str(), k[11].c_str(), k[12].c_str(), k[13].c_str(), k[14].c_str(),
            k[15].c_str(), authoritySerial.data(), static_cast<int32_t>(authoritySerial.size()),
            crlNumber.data(), size32(crlNumber), keyText.c_str(), secondText.c_str(), out.data(),
            &length);
        bool guard = true;
        // The guard check requires every byte from the room's end onward to equal the first of
        // them.
        for (size_t at = room; at < out.size(); ++at) guard = guard && out[at] == out[room];
        // A refusal must leave the length at kUntouched and the first output byte as a guard byte.
        const bool untouched = length == kUntouched && out[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, guard, untouched};
    }
};

// Names passed as coveredBy. The authority-serial and CRL-number rows point at the test for
// Final's failures.
const char* const kCrlRefusals = "CrlFunctions.ArgumentsBeyondTheirLimitsAreRefused";
const char* const kCrlFinalRefusals = "CrlFunctions.FinalFailuresKeepTheList";

TEST_F(ArgumentWidths, EncodeRevocationList) {
    // Every call signs with the fixture's root key file unless the row replaces keyText.
    auto row = [](const char* name, size_t limit, void (*change)(CrlCall&, size_t),
                  const std::string& entry, const char* coveredBy = nullptr) {
        return ArgumentWidth{name, limit,
                             [=](size_t n) {
                                 CrlCall call;
                                 call.keyText = rootKey_;
                                 change(call, n);
                                 return call.run();
                             },
                             entry, coveredBy};
    };
    sweep_arguments({
        row(
            "parameters", 1024, [](CrlCall& c, size_t n) { c.parameters = element_of_size(n); },
            entry(942, 1, "parameters too long")),
        row(
            "issuer text", 255, [](CrlCall& c, size_t n) { c.issuer[kOU] = std::string(n, 'i'); },
            entry(942, 2, "issuer text too long"), kCrlRefusals),
        row(
            "thisUpdate", 63, [](CrlCall& c, size_t n) { c.thisUpdate = time_text(n); },
            entry(942, 3, "time text too long")),
        row(
            "nextUpdate", 63,
            [](CrlCall& c, size_t n) {
                // nextUpdate is built like thisUpdate, with its fourth character then set to '6'.
                c.nextUpdate = time_text(n);
                c.nextUpdate[3] = '6';
            },
            entry(942, 4, "time text too long")),
        row(
            "entry serial", 128, [](CrlCall& c, size_t n) { c.serial = Bytes(n, 0x44); },
            entry(942, 5, "serial number too long"), kCrlRefusals),
        row(
            "revocation date", 63, [](CrlCall& c, size_t n) { c.revocationDate = time_text(n); },
            entry(942, 6, "time text too long"), kCrlRefusals),
        row(
            "invalidity date", 30,
            [](CrlCall& c, size_t n) {
                // The entry selector 0x0800 is set with the invalidity date, so an entry carrying
                // that date is built.
                c.entrySelector = 0x0800;
                c.invalidityDate = time_text(n);
            },
            entry(942, 7, "invalidity date too long"), kCrlRefusals),
        row(
            "authority name text", 255,
            [](CrlCall& c, size_t n) {
                // List selector 0x0001 is used with an authority name and a one-octet serial, so
                // only the name's length varies.
                c.listSelector = 0x0001;
                c.authority[kCommonName] = std::string(n, 'a');
                c.authoritySerial = {0x01};
            },
            entry(942, 8, "issuer text too long")),
        row(
            "authority serial", 128,
            [](CrlCall& c, size_t n) {
                // Same selector with a short name, so only the serial's length varies.
                c.listSelector = 0x0001;
                c.authority[kCommonName] = "CA";
                c.authoritySerial = Bytes(n, 0x55);
            },
            entry(942, 9, "serial number too long"), kCrlFinalRefusals),
        row(
            "CRL number", 128,
            [](CrlCall& c, size_t n) {
                // List selector 0x1000 goes with the CRL number.
                c.listSelector = 0x1000;
                c.crlNumber = Bytes(n, 0x66);
            },
            entry(942, 10, "crl number too long"), kCrlFinalRefusals),
        row(
            "key text", 127, [](CrlCall& c, size_t n) { c.keyText = key_path(n); },
            entry(942, 11, "key text too long")),
        row(
            "second key text", 127,
            [](CrlCall& c, size_t n) { c.secondText = std::string(n, 't'); },
            entry(942, 11, "key text too long")),
    });
}

// A list with every argument at its longest stays within the room the
// interface documents for its number of entries.
TEST_F(ArgumentWidths, RevocationListWithinItsRoom) {
    // Both the smallest list and one of 300 entries are tried, since the room grows with the entry
    // count.
    for (const size_t entries : {1u, 300u}) {
        SCOPED_TRACE(entries);
        CrlCall call;
        call.keyText = rootKey_;
        call.entries = entries;
        call.parameters = element_of_size(1024);
        for (std::string& field : call.issuer) field = std::string(255, 'i');
        for (std::string& field : call.authority) field = std::string(255, 'a');
        call.serial = Bytes(128, 0xFF);
        // Both entry selectors get 0x0C00, which includes the 0x0800 used for the invalidity-date
        // row.
        call.entrySelector = call.entryCritical = 0x0C00;
        call.invalidityDate = time_text(30);
        // 0x1001 combines the 0x0001 of the authority rows with the 0x1000 of the CRL-number row.
        call.listSelector = 0x1001;
        call.authoritySerial = Bytes(128, 0xFF);
        call.crlNumber = Bytes(128, 0xFF);
        const Outcome outcome = call.run();
        EXPECT_EQ(outcome.result, 0) << error_stack();
        EXPECT_TRUE(outcome.guardsIntact);
    }
}

// Crypt_Encode_Pkcs10 with every argument small but one.
struct Pkcs10Call {
    // Defaults are a one-attribute subject and a 140-octet key. Rows lengthen one of these or the
    // two texts.
    NameTexts names = name_of({{kCN, "Alice"}});
    Bytes key = key_octets(140);
    std::string keyName, secondText;

    Outcome run() {
        Guarded<PKINOVA_PKCS10_SIZE> out;
        uint32_t length = kUntouched;
        // Yields the sixteen name texts by index, in the order the export takes them.
        const auto n = [this](int i) { return names[i].c_str(); };
        const uint32_t result =
            Crypt_Encode_Pkcs10(0, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9),
                                n(10), n(11), n(12), n(13), n(14), n(15), key.data(), size32(key),
                                keyName.c_str(), secondText.c_str(), out.data(), &length);
        // A refusal must leave the length at kUntouched and the first output byte as a guard byte.
        const bool untouched = length == kUntouched && out.bytes[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, out.guard_intact(), untouched};
    }
};

TEST_F(ArgumentWidths, EncodePkcs10) {
    // These rows carry an empty error entry and point at this test for their refusals.
    const char* const covered = "Pkcs10Encode.FailuresWriteNothing";
    auto row = [&](const char* name, size_t limit, void (*change)(Pkcs10Call&, size_t)) {
        return ArgumentWidth{name, limit,
                             [=](size_t n) {
                                 Pkcs10Call call;
                                 // keyName defaults to the root key file, so only the key-name row
                                 // replaces it with a path of the swept length.
                                 call.keyName = rootKey_;
                                 change(call, n);
                                 return call.run();
                             },
                             "", covered};
    };
    sweep_arguments({
        row("subject text", 255,
            [](Pkcs10Call& c, size_t n) { c.names[kEmail] = std::string(n, 'e'); }),
        row("public key", 1024, [](Pkcs10Call& c, size_t n) { c.key = key_octets(n); }),
        row("key name", 127, [](Pkcs10Call& c, size_t n) { c.keyName = key_path(n); }),
        row("second text", 127,
            [](Pkcs10Call& c, size_t n) { c.secondText = std::string(n, 't'); }),
    });
    // Everything at its longest at once still fits the request's room.
    Pkcs10Call call;
    // Every argument is set to the longest value its row above accepts, all at once.
    call.keyName = key_path(127);
    for (std::string& field : call.names) field = std::string(255, 'n');
    call.key = key_octets(1024);
    call.secondText = std::string(127, 't');
    const Outcome outcome = call.run();
    EXPECT_EQ(outcome.result, 0) << error_stack();
    EXPECT_TRUE(outcome.guardsIntact);
}

}  // namespace
