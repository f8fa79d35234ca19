// The two 94-argument certificate exports behind records a test can fill and
// read field by field. Every decoding output is exactly as wide as the
// interface says and is followed by guard bytes, so each decoding also shows
// whether anything was written past an output.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/test_support.h"
#include "pkinova.h"
#include "support/bytes.h"

using NameTexts = std::array<std::string, 16>;

// Name field positions in the interface's order.
enum NameField { kC, kO, kOU, kST, kCN, kL, kTitle, kSN, kGN, kInitials, kEmail };

// Builds a 16-slot name with only the listed fields set. The others stay empty, and a field listed
// twice keeps its later value.
inline NameTexts name_of(std::initializer_list<std::pair<NameField, std::string>> fields) {
    NameTexts name;
    for (const auto& [field, value] : fields) name[field] = value;
    return name;
}

// One certificate policy as encode_cert passes it: OID bytes, a CPS text and the length given for
// the OID.
struct PolicyArgs {
    Bytes oid;
    std::string cps;
    int32_t length = -1;  // -1: the OID's own length
};

// Inputs to Crypt_Encode_Cert with defaults for a small certificate. Only the version, serial,
// algorithm, parameters, validity and the two names have values; the optional parts are empty or
// zero, and pathLength starts at -1.
struct CertArgs {
    uint8_t version = 2;
    Bytes serial = {0x01, 0x23};
    uint16_t algorithm = 3;
    Bytes parameters = {0x05, 0x00};
    NameTexts issuer = name_of({{kC, "CN"}, {kO, "Quorvane"}, {kCN, "Quorvane Root"}});
    std::string notBefore = "20250101000000";
    std::string notAfter = "20350101000000";
    NameTexts subject = name_of({{kC, "CN"}, {kO, "Quorvane"}, {kCN, "Alice"}});
    Bytes publicKey;
    uint32_t extensions = 0;
    uint32_t critical = 0;
    NameTexts akiIssuer;
    Bytes akiSerial;
    std::array<PolicyArgs, 4> policies;
    std::string pkupNotBefore, pkupNotAfter;
    uint8_t cA = 0;
    int32_t pathLength = -1;
    uint32_t keyUsage = 0, netscapeCertType = 0, setCertType = 0;
    Bytes hashedRootKey;
    std::string keyReference;
    std::string secondText;
};

// Passes every field in the export's argument order and returns its result unchanged. Each name
// contributes its 16 texts in slot order, with empty strings for fields left unset. Four arguments
// after the public key and three after the hashed root key go in as nullptr, since CertArgs has no
// fields for them.
inline uint32_t encode_cert(const CertArgs& a, uint8_t* out, uint32_t* outLength) {
    const auto& i = a.issuer;
    const auto& s = a.subject;
    const auto& k = a.akiIssuer;
    // A negative length means the OID's own size, so a 3-byte OID with length -1 is sent as 3. Any
    // non-negative length is sent as given, even one that differs from the OID's size.
    auto oidLength = [](const PolicyArgs& p) {
        return p.length >= 0 ? p.length : static_cast<int32_t>(p.oid.size());
    };
    const auto& p = a.policies;
    return Crypt_Encode_Cert(
        a.version, a.serial.data(), static_cast<uint16_t>(a.serial.size()), a.algorithm,
        a.parameters.data(), size32(a.parameters), i[0].c_str(), i[1].c_str(), i[2].c_str(),
        i[3].c_str(), i[4].c_str(), i[5].c_str(), i[6].c_str(), i[7].c_str(), i[8].c_str(),
        i[9].c_str(), i[10].c_str(), i[11].c_str(), i[12].c_str(), i[13].c_str(), i[14].c_str(),
        i[15].c_str(), a.notBefore.c_str(), a.notAfter.c_str(), s[0].c_str(), s[1].c_str(),
        s[2].c_str(), s[3].c_str(), s[4].c_str(), s[5].c_str(), s[6].c_str(), s[7].c_str(),
        s[8].c_str(), s[9].c_str(), s[10].c_str(), s[11].c_str(), s[12].c_str(), s[13].c_str(),
        s[14].c_str(), s[15].c_str(), a.publicKey.data(), size32(a.publicKey), nullptr, nullptr,
        nullptr, nullptr, a.extensions, a.critical, k[0].c_str(), k[1].c_str(), k[2].c_str(),
        k[3].c_str(), k[4].c_str(), k[5].c_str(), k[6].c_str(), k[7].c_str(), k[8].c_str(),
        k[9].c_str(), k[10].c_str(), k[11].c_str(), k[12].c_str(), k[13].c_str(), k[14].c_str(),
        k[15].c_str(), a.akiSerial.data(), size32(a.akiSerial), p[0].oid.data(), oidLength(p[0]),
        p[0].cps.c_str(), p[1].oid.data(), oidLength(p[1]), p[1].cps.c_str(), p[2].oid.data(),
        oidLength(p[2]), p[2].cps.c_str(), p[3].oid.data(), oidLength(p[3]), p[3].cps.c_str(),
        a.pkupNotBefore.c_str(), a.pkupNotAfter.c_str(), a.cA, a.pathLength, a.keyUsage,
        a.netscapeCertType, a.setCertType, a.hashedRootKey.data(), size32(a.hashedRootKey), nullptr,
        nullptr, nullptr, a.keyReference.c_str(), a.secondText.c_str(), out, outLength);
}

// An output of exactly N bytes and the guard behind it.
template <size_t N>
struct Guarded {
    // Each output gets kGuard bytes behind its N usable ones, and all of them start as kGuardByte.
    static constexpr size_t kGuard = 16;
    static constexpr uint8_t kGuardByte = 0xA5;
    uint8_t bytes[N + kGuard];

    // The usable part is filled too, so bytes the decoder leaves alone can be told apart from
    // zeros it writes.
    Guarded() { std::memset(bytes, kGuardByte, sizeof bytes); }
    uint8_t* data() { return bytes; }
    char* text() { return reinterpret_cast<char*>(bytes); }
    std::string str() const { return std::string(reinterpret_cast<const char*>(bytes)); }
    // Copies the first length bytes, for example the length the export reported, into a byte
    // vector.
    Bytes prefix(uint32_t length) const { return Bytes(bytes, bytes + length); }
    // Checks only the kGuard bytes right after the N usable ones; any change there means a write
    // ran past the output.
    bool guard_intact() const {
        for (size_t i = N; i < N + kGuard; ++i) {
            if (bytes[i] != kGuardByte) return false;
        }
        return true;
    }
};

// A u32 result with a marker, to tell "not written" from "written".
inline constexpr uint32_t kUntouched = 0xDEADBEEF;

// Outputs for one decoded policy: a 32-byte OID with its length marker and a 256-byte CPS text.
struct DecodedPolicy {
    Guarded<32> oid;
    uint32_t oidLength = kUntouched;
    Guarded<256> cps;
};

// One receiving slot for each output of Crypt_Decode_Cert. Every length and number starts at
// kUntouched, so a test can see which ones the decoder wrote. Every buffer except
// privateExtensions is a Guarded of the width the interface states.
struct DecodedCert {
    uint32_t version = kUntouched;
    Guarded<128> serial;
    uint32_t serialLength = kUntouched;
    uint32_t algorithm = kUntouched;
    Guarded<1024> parameters;
    uint32_t parametersLength = kUntouched;
    std::array<Guarded<256>, 16> issuer;
    Guarded<64> notBefore, notAfter;
    std::array<Guarded<256>, 16> subject;
    Guarded<1024> publicKey;
    uint32_t publicKeyLength = kUntouched;
    Guarded<128> issuerUniqueId;
    uint32_t issuerUniqueIdLength = kUntouched;
    Guarded<128> subjectUniqueId;
    uint32_t subjectUniqueIdLength = kUntouched;
    Guarded<PKINOVA_CERT_SIGNATURE_SIZE> signature;
    uint32_t signatureLength = kUntouched;
    uint32_t extensions = kUntouched, critical = kUntouched;
    std::array<Guarded<256>, 16> akiIssuer;
    Guarded<128> akiSerial;
    uint32_t akiSerialLength = kUntouched;
    std::array<DecodedPolicy, 4> policies;
    Guarded<64> pkupNotBefore, pkupNotAfter;
    uint32_t cA = kUntouched;
    // The same marker bits, reinterpreted as the signed type this output uses.
    int32_t pathLength = static_cast<int32_t>(kUntouched);
    uint32_t keyUsage = kUntouched, netscapeCertType = kUntouched, setCertType = kUntouched;
    Guarded<64> hashedRootKey;
    uint32_t hashedRootKeyLength = kUntouched;
    // One usable byte, so only an empty text with its NUL fits this output.
    Guarded<1> reservedText;
    // Filled with 0xA5 by the constructor and followed by privateGuard.
    USER_PRIVATE_EXTENSIONS privateExtensions;
    uint8_t privateGuard[16];

    // Guarded members fill themselves, so only the plain struct and its trailing guard are filled
    // here, with the same 0xA5.
    DecodedCert() {
        std::memset(&privateExtensions, 0xA5, sizeof privateExtensions);
        std::memset(privateGuard, 0xA5, sizeof privateGuard);
    }

    // Every guard behind every output still holds its bytes.
    bool guards_intact() const {
        // Covers the buffer outputs only; the kUntouched markers are not part of this check.
        bool ok = serial.guard_intact() && parameters.guard_intact() && notBefore.guard_intact() &&
                  notAfter.guard_intact() && publicKey.guard_intact() &&
                  issuerUniqueId.guard_intact() && subjectUniqueId.guard_intact() &&
                  signature.guard_intact() && akiSerial.guard_intact() &&
                  pkupNotBefore.guard_intact() && pkupNotAfter.guard_intact() &&
                  hashedRootKey.guard_intact() && reservedText.guard_intact();
        // The three name arrays are walked through pointers, so one loop covers all 48 text
        // outputs.
        for (const auto* names : {&issuer, &subject, &akiIssuer}) {
            for (const auto& field : *names) ok = ok && field.guard_intact();
        }
        for (const auto& policy : policies) {
            ok = ok && policy.oid.guard_intact() && policy.cps.guard_intact();
        }
        // privateExtensions is itself an output, so only the 16 bytes after it are compared.
        for (const uint8_t byte : privateGuard) ok = ok && byte == 0xA5;
        return ok;
    }
};

// Hands each DecodedCert slot to Crypt_Decode_Cert in the interface's order and returns the
// export's result. The argument after the hashed root key length goes in as nullptr, and
// reservedText and privateExtensions receive the last two outputs.
inline uint32_t decode_cert(const Bytes& der, DecodedCert& d) {
    auto& i = d.issuer;
    auto& s = d.subject;
    auto& k = d.akiIssuer;
    auto& p = d.policies;
    return Crypt_Decode_Cert(
        der.data(), size32(der), &d.version, d.serial.data(), &d.serialLength, &d.algorithm,
        d.parameters.data(), &d.parametersLength, i[0].text(), i[1].text(), i[2].text(),
        i[3].text(), i[4].text(), i[5].text(), i[6].text(), i[7].text(), i[8].text(), i[9].text(),
        i[10].text(), i[11].text(), i[12].text(), i[13].text(), i[14].text(), i[15].text(),
        d.notBefore.text(), d.notAfter.text(), s[0].text(), s[1].text(), s[2].text(), s[3].text(),
        s[4].text(), s[5].text(), s[6].text(), s[7].text(), s[8].text(), s[9].text(), s[10].text(),
        s[11].text(), s[12].text(), s[13].text(), s[14].text(), s[15].text(), d.publicKey.data(),
        &d.publicKeyLength, d.issuerUniqueId.data(), &d.issuerUniqueIdLength,
        d.subjectUniqueId.data(), &d.subjectUniqueIdLength, d.signature.data(), &d.signatureLength,
        &d.extensions, &d.critical, k[0].text(), k[1].text(), k[2].text(), k[3].text(), k[4].text(),
        k[5].text(), k[6].text(), k[7].text(), k[8].text(), k[9].text(), k[10].text(), k[11].text(),
        k[12].text(), k[13].text(), k[14].text(), k[15].text(), d.akiSerial.data(),
        &d.akiSerialLength, p[0].oid.data(), &p[0].oidLength, p[0].cps.text(), p[1].oid.data(),
        &p[1].oidLength, p[1].cps.text(), p[2].oid.data(), &p[2].oidLength, p[2].cps.text(),
        p[3].oid.data(), &p[3].oidLength, p[3].cps.text(), d.pkupNotBefore.text(),
        d.pkupNotAfter.text(), &d.cA, &d.pathLength, &d.keyUsage, &d.netscapeCertType,
        &d.setCertType, d.hashedRootKey.data(), &d.hashedRootKeyLength, nullptr,
        d.reservedText.text(), &d.privateExtensions);
}
