// The typical leaf of the certificate benchmarks: a 1024-bit key of the
// library's making in a key file of its own, the leaf issued with it (four
// extensions: keyUsage, basicConstraints, certificatePolicies with a CPS,
// Netscape certificate type), and every output of Crypt_Decode_Cert.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pkinova.h"

using Bytes = std::vector<uint8_t>;

// Extension flags: encode passes all four together (0x05A) as one mask and keyUsage with
// basicConstraints (0x012) as another, the two that the OpenSSL issuing benchmark marks critical.
constexpr uint32_t kKeyUsageBit = 0x002, kPoliciesBit = 0x008, kBasicBit = 0x010,
                   kNetscapeBit = 0x040;
const Bytes kPolicyOid = {0x2a, 0x03, 0x04};  // 1.2.3.4
const char* const kCps = "http://cps.quorvane.example/leaf";
// The same value the OpenSSL issuing benchmark sets with ASN1_INTEGER_set.
const uint8_t kSerial[] = {0x01, 0x23, 0x45, 0x67};
// DER NULL, passed with its length beside algorithm number 3.
const uint8_t kNull[] = {0x05, 0x00};

// The constructor makes a private directory, generates the key file in it, shrinks the DER buffers
// to the lengths written, then issues the leaf once; the destructor removes the directory and
// everything in it.
struct LeafCertificate {
    std::string dir;
    std::string keyFile;
    // These sizes are only room for the generator's output; the constructor cuts both vectors to
    // the lengths it reports.
    Bytes publicDer = Bytes(140);
    Bytes privateDer = Bytes(611);
    Bytes leaf;

    LeafCertificate() {
        char pattern[] = "/tmp/pkinova-bench-XXXXXX";
        dir = mkdtemp(pattern);
        keyFile = dir + "/issuer.key";
        uint32_t publicLength = 0, privateLength = 0;
        Crypt_GenRSAKeyPair(keyFile.c_str(), "", publicDer.data(), &publicLength, privateDer.data(),
                            &privateLength);
        publicDer.resize(publicLength);
        privateDer.resize(privateLength);
        leaf = Bytes(PKINOVA_CERT_SIZE);
        uint32_t length = 0;
        // On failure only a message is printed; length stays 0, so leaf ends up empty.
        if (encode(leaf.data(), &length) != 0) std::fprintf(stderr, "Crypt_Encode_Cert failed\n");
        leaf.resize(length);
    }
    ~LeafCertificate() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Copies are deleted because each copy would remove the same directory when destroyed.
    LeafCertificate(const LeafCertificate&) = delete;
    LeafCertificate& operator=(const LeafCertificate&) = delete;

    // The names, dates and extensions match those the OpenSSL issuing benchmark builds by hand,
    // and signing uses keyFile; the result is the library's status, 0 on success.
    uint32_t encode(uint8_t* out, uint32_t* outLength) const {
        const char* e = "";
        return Crypt_Encode_Cert(
            2, kSerial, sizeof kSerial, 3, kNull, sizeof kNull, "CN", "Quorvane", "", "",
            "Quorvane CA", "", e, e, e, e, e, e, e, e, e, e, "20250101000000", "20350101000000",
            "CN", "Quorvane", "Sales", "Zhejiang", "Alice", "Hangzhou", e, e, e, e,
            "alice@quorvane.example", e, e, e, e, e, publicDer.data(),
            static_cast<uint32_t>(publicDer.size()), nullptr, nullptr, nullptr, nullptr,
            kKeyUsageBit | kPoliciesBit | kBasicBit | kNetscapeBit, kKeyUsageBit | kBasicBit, e, e,
            e, e, e, e, e, e, e, e, e, e, e, e, e, e, nullptr, 0, kPolicyOid.data(),
            static_cast<int32_t>(kPolicyOid.size()), kCps, nullptr, 0, e, nullptr, 0, e, nullptr, 0,
            e, e, e, 0, -1, 0x005, 0x03, 0, nullptr, 0, nullptr, nullptr, nullptr, keyFile.c_str(),
            "", out, outLength);
    }
};

// Every output of Crypt_Decode_Cert, with the room it needs.
struct Fields {
    // Every array is sized to the room the library may fill; the three 16 by 256 text tables alone
    // take 12 288 bytes.
    uint32_t version, serialLength, algorithm, parametersLength, publicKeyLength;
    uint8_t serial[128], parameters[1024], publicKey[1024];
    char issuer[16][256], subject[16][256], notBefore[64], notAfter[64];
    uint8_t uid1[128], uid2[128];
    uint32_t uid1Length, uid2Length;
    uint8_t signature[PKINOVA_CERT_SIGNATURE_SIZE];
    uint32_t signatureLength, extensions, critical;
    char aki[16][256];
    uint8_t akiSerial[128];
    uint32_t akiSerialLength;
    uint8_t oid[4][32];
    uint32_t oidLength[4];
    char cps[4][256];
    char pkupBefore[64], pkupAfter[64];
    uint32_t cA;
    int32_t pathLength;
    uint32_t keyUsage, netscape, setType;
    uint8_t hashedRoot[64];
    uint32_t hashedRootLength;
    char reserved[1];
    USER_PRIVATE_EXTENSIONS privateExtensions;
};

// i, s and a only shorten the sixteen issuer, subject and authority-key text arguments; the result
// is Crypt_Decode_Cert's status, 0 on success.
inline uint32_t decode(const Bytes& der, Fields& f) {
    auto& i = f.issuer;
    auto& s = f.subject;
    auto& a = f.aki;
    return Crypt_Decode_Cert(
        der.data(), static_cast<uint32_t>(der.size()), &f.version, f.serial, &f.serialLength,
        &f.algorithm, f.parameters, &f.parametersLength, i[0], i[1], i[2], i[3], i[4], i[5], i[6],
        i[7], i[8], i[9], i[10], i[11], i[12], i[13], i[14], i[15], f.notBefore, f.notAfter, s[0],
        s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14],
        s[15], f.publicKey, &f.publicKeyLength, f.uid1, &f.uid1Length, f.uid2, &f.uid2Length,
        f.signature, &f.signatureLength, &f.extensions, &f.critical, a[0], a[1], a[2], a[3], a[4],
        a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], f.akiSerial,
        &f.akiSerialLength, f.oid[0], &f.oidLength[0], f.cps[0], f.oid[1], &f.oidLength[1],
        f.cps[1], f.oid[2], &f.oidLength[2], f.cps[2], f.oid[3], &f.oidLength[3], f.cps[3],
        f.pkupBefore, f.pkupAfter, &f.cA, &f.pathLength, &f.keyUsage, &f.netscape, &f.setType,
        f.hashedRoot, &f.hashedRootLength, nullptr, f.reserved, &f.privateExtensions);
}
