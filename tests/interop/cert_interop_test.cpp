// Certificates against the openssl command line: what Crypt_Encode_Cert
// issues openssl prints and verifies, the bundles openssl reads, and what
// openssl issues the library decodes field by field and verifies.
//
// OpenSSL 3 refuses MD5 signatures at its default security level, so the
// MD5 chains are verified with -auth_level 0.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "cert/cert_calls.h"
#include "openssl_workspace.h"
#include "pkinova.h"
#include "support/key_pair.h"

namespace {

constexpr uint32_t kKeyUsage = 0x002, kPkup = 0x004, kPolicies = 0x008, kBasic = 0x010,
                   kNetscape = 0x040, kHashedRoot = 0x080, kSetType = 0x100, kAki = 0x001,
                   kSki = 0x200, kAkiOfSigner = 0x400;

class CertInterop : public OpensslWorkspace {
protected:
    CertInterop() : OpensslWorkspace("pkinova-cert-interop") {}

    void SetUp() override {
        rootPublic_ = generate(path("root.key"));
        leafPublic_ = generate(path("leaf.key"));
    }

    static Bytes generate(const std::string& keyFile) {
        KeyPair pair;
        generate_key_pair(pair, keyFile);
        return pair.public_der;
    }

    Bytes issue(const CertArgs& a) {
        Bytes out(PKINOVA_CERT_SIZE);
        uint32_t length = 0;
        EXPECT_EQ(encode_cert(a, out.data(), &length), 0u) << error_stack();
        out.resize(length);
        return out;
    }

    // The root: every extension the library writes, critical where a CA's are.
    CertArgs root_args(uint16_t algorithm) {
        CertArgs a;
        a.algorithm = algorithm;
        a.subject = a.issuer;
        a.publicKey = rootPublic_;
        a.keyReference = path("root.key");
        a.extensions = kKeyUsage | kPkup | kPolicies | kBasic | kNetscape | kHashedRoot | kSetType;
        a.critical = kKeyUsage | kBasic;
        a.keyUsage = 0x060;  // keyCertSign, cRLSign
        a.pkupNotBefore = "20250101000000";
        a.pkupNotAfter = "20300101000000";
        a.policies[0] = {hex("2a0304"), "http://cps.quorvane.example/root"};
        a.policies[1] = {hex("2b06010401868d1f01"), ""};
        a.cA = 1;
        a.pathLength = 1;
        a.netscapeCertType = 0x60;  // sslCA, smimeCA
        a.setCertType = 0x100;      // rca
        a.hashedRootKey = hex("00112233445566778899aabbccddeeff01234567");
        return a;
    }

    CertArgs leaf_args(uint16_t algorithm) {
        CertArgs a;
        a.algorithm = algorithm;
        a.serial = hex("0a0b0c");
        a.publicKey = leafPublic_;
        a.keyReference = path("root.key");
        a.extensions = kAki | kKeyUsage | kPolicies | kBasic | kNetscape;
        a.akiIssuer = a.issuer;
        a.akiSerial = hex("0123");
        a.keyUsage = 0x005;  // digitalSignature, keyEncipherment
        a.policies[0] = {hex("2a0304"), ""};
        a.cA = 0;
        a.netscapeCertType = 0x03;  // sslClient, sslServer
        return a;
    }

    void write_pem(const std::string& name, const Bytes& der) {
        write(name + ".der", der);
        ASSERT_EQ(openssl("x509 -inform DER -in " + name + ".der -out " + name + ".pem").status, 0);
    }

    static void expect_has(const std::string& text, const std::string& part) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\n" << text;
    }

    Bytes rootPublic_, leafPublic_;
};

TEST_F(CertInterop, IssuedCertificatesPrintAndVerify) {
    struct Row {
        uint16_t algorithm;
        const char* name;
        const char* verifyOptions;
    };
    const Row rows[] = {
        {2, "md5WithRSAEncryption\n", "-auth_level 0 "},
        {3, "sha1WithRSA\n", ""}};  // code 3 is written as the OIW form 1.3.14.3.2.29
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write_pem("ca", issue(root_args(row.algorithm)));
        write_pem("leaf", issue(leaf_args(row.algorithm)));

        const OpensslResult ca = openssl("x509 -in ca.pem -noout -text");
        ASSERT_EQ(ca.status, 0) << ca.output;
        expect_has(ca.output, "Version: 3 (0x2)");
        expect_has(ca.output, "Serial Number: 291 (0x123)");
        expect_has(ca.output, std::string("Signature Algorithm: ") + row.name);
        expect_has(ca.output, "Issuer: C = CN, O = Quorvane, CN = Quorvane Root");
        expect_has(ca.output, "Subject: C = CN, O = Quorvane, CN = Quorvane Root");
        expect_has(ca.output, "Not Before: Jan  1 00:00:00 2025 GMT");
        expect_has(ca.output, "Not After : Jan  1 00:00:00 2035 GMT");
        expect_has(ca.output, "Public-Key: (1024 bit)");
        expect_has(ca.output,
                   "X509v3 Key Usage: critical\n                Certificate Sign, CRL Sign");
        expect_has(ca.output,
                   "X509v3 Basic Constraints: critical\n                CA:TRUE, pathlen:1");
        expect_has(ca.output,
                   "Policy: 1.2.3.4\n                  CPS: http://cps.quorvane.example/root");
        expect_has(ca.output, "Policy: 1.3.6.1.4.1.99999.1");
        expect_has(ca.output,
                   "X509v3 Private Key Usage Period: \n                Not Before: Jan  1 00:00:00 "
                   "2025 GMT, Not After: Jan  1 00:00:00 2030 GMT");
        expect_has(ca.output, "Netscape Cert Type: \n                SSL CA, S/MIME CA");
        expect_has(ca.output, "setCext-hashedRoot");
        expect_has(ca.output, "setCext-certType");

        const OpensslResult leaf = openssl("x509 -in leaf.pem -noout -text");
        expect_has(leaf.output, "Subject: C = CN, O = Quorvane, CN = Alice");
        expect_has(leaf.output, "Digital Signature, Key Encipherment");
        expect_has(leaf.output, "CA:FALSE");
        expect_has(leaf.output, "SSL Client, SSL Server");
        // The authority key identifier is never written.
        EXPECT_EQ(leaf.output.find("Authority Key Identifier"), std::string::npos);

        const OpensslResult verify =
            openssl(std::string("verify ") + row.verifyOptions + "-CAfile ca.pem leaf.pem");
        EXPECT_EQ(verify.status, 0) << verify.output;
        expect_has(verify.output, "leaf.pem: OK");
        const OpensslResult self =
            openssl(std::string("verify ") + row.verifyOptions + "-CAfile ca.pem ca.pem");
        EXPECT_EQ(self.status, 0) << self.output;
    }
    // MD2 is checked by the library alone.
    const Bytes root = issue(root_args(1));
    const Bytes leaf = issue(leaf_args(1));
    EXPECT_EQ(Crypt_Ver_Cert_ByRootCert(leaf.data(), size32(leaf), root.data(), size32(root)), 0u);
    write("md2.der", leaf);
    expect_has(openssl("x509 -inform DER -in md2.der -noout -text").output,
               "Signature Algorithm: md2WithRSAEncryption");
}

// Strict verification wants a subject key identifier on the CA and an
// authority key identifier on the leaf; without them it refuses the chain.
TEST_F(CertInterop, KeyIdentifiersPassStrictVerification) {
    for (const bool withIdentifiers : {true, false}) {
        SCOPED_TRACE(withIdentifiers ? "with key identifiers" : "without");
        CertArgs root = root_args(3);
        CertArgs leaf = leaf_args(3);
        if (withIdentifiers) {
            root.extensions |= kSki;
            leaf.extensions |= kSki | kAkiOfSigner;
        }
        write_pem("ca", issue(root));
        write_pem("leaf", issue(leaf));
        const OpensslResult verify =
            openssl("verify -x509_strict -auth_level 0 -CAfile ca.pem leaf.pem");
        EXPECT_EQ(verify.status == 0, withIdentifiers) << verify.output;
        if (withIdentifiers) {
            const OpensslResult text = openssl("x509 -in leaf.pem -noout -text");
            expect_has(text.output, "X509v3 Subject Key Identifier");
            expect_has(text.output, "X509v3 Authority Key Identifier");
        }
    }
}

TEST_F(CertInterop, BundlesReadByOpenssl) {
    const Bytes root = issue(root_args(3));
    const Bytes leaf = issue(leaf_args(3));
    // Leaf first: the SET keeps the order given, it is not sorted.
    Bytes set(4100);
    uint32_t setLength = 0;
    ASSERT_EQ(Crypt_Gen_Cert_Chain(leaf.data(), size32(leaf), root.data(), size32(root), set.data(),
                                   &setLength),
              0u);
    set.resize(setLength);
    Bytes bundle(setLength + 49);
    uint32_t bundleLength = 0;
    ASSERT_EQ(Crypt_Gen_Ie_Cert_Chain(set.data(), setLength, bundle.data(), &bundleLength), 0u);
    bundle.resize(bundleLength);
    write("bundle.p7b", bundle);
    const OpensslResult printed = openssl("pkcs7 -inform DER -in bundle.p7b -print_certs");
    ASSERT_EQ(printed.status, 0) << printed.output;
    const size_t first = printed.output.find("subject=C = CN, O = Quorvane, CN = Alice");
    const size_t second = printed.output.find("subject=C = CN, O = Quorvane, CN = Quorvane Root");
    ASSERT_NE(first, std::string::npos) << printed.output;
    ASSERT_NE(second, std::string::npos) << printed.output;
    EXPECT_LT(first, second);
    // The certificates come out byte for byte.
    ASSERT_EQ(openssl("pkcs7 -inform DER -in bundle.p7b -print_certs -out certs.pem").status, 0);
    write_pem("leaf", leaf);
    const std::string leafPem(reinterpret_cast<const char*>(read("leaf.pem").data()),
                              read("leaf.pem").size());
    const Bytes certs = read("certs.pem");
    EXPECT_NE(std::string(certs.begin(), certs.end()).find(leafPem.substr(28, 200)),
              std::string::npos);
}

// The openssl configuration of the certificates openssl issues: printable
// names, and each extension the library reads.
const char kConfig[] = R"([req]
distinguished_name = dn
string_mask = nombstr
utf8 = no
prompt = no
x509_extensions = v3_root
[dn]
C = CN
ST = Zhejiang
L = Hangzhou
O = Quorvane
OU = Test Unit
CN = OpenSSL Root
emailAddress = root@quorvane.example
[v3_root]
basicConstraints = critical, CA:TRUE, pathlen:2
keyUsage = critical, keyCertSign, cRLSign
certificatePolicies = 1.2.3.4, @cps
nsCertType = sslCA, emailCA
2.5.29.16 = DER:30:22:80:0F:32:30:32:35:30:31:30:31:30:30:30:30:30:30:5A:81:0F:32:30:33:30:30:31:30:31:30:30:30:30:30:30:5A
2.23.42.7.1 = DER:03:03:00:00:80
2.23.42.7.0 = DER:30:2F:30:2D:02:01:00:30:09:06:05:2B:0E:03:02:1A:05:00:30:07:06:05:67:2A:03:00:00:04:14:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:01:23:45:67
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always, issuer:always
[cps]
policyIdentifier = 1.3.6.1.4.1.99999.1
CPS.1 = "http://cps.openssl.example/"
[v3_leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
nsCertType = client, server
extendedKeyUsage = clientAuth
authorityKeyIdentifier = issuer:always
1.2.3.99.1 = DER:04:03:01:02:03
)";

// Field name to value of `openssl x509 -nameopt multiline`.
std::map<std::string, std::string> name_fields(const std::string& output) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos || line.rfind("    ", 0) != 0) continue;
        std::string key = line.substr(0, eq);
        key.erase(0, key.find_first_not_of(' '));
        key.erase(key.find_last_not_of(' ') + 1);
        fields[key] = line.substr(eq + 3);
    }
    return fields;
}

std::string digits(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

std::string value_after(const std::string& output, const std::string& key) {
    const size_t at = output.find(key);
    if (at == std::string::npos) return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + key.size(), end - at - key.size());
}

TEST_F(CertInterop, OpensslCertificatesDecodeAndVerify) {
    write("openssl.cnf", Bytes(kConfig, kConfig + sizeof kConfig - 1));
    for (const char* digest : {"sha1", "md5"}) {
        SCOPED_TRACE(digest);
        const std::string md = std::string(" -") + digest;
        ASSERT_EQ(openssl("genrsa -out root.pem 1024").status, 0);
        ASSERT_EQ(openssl("genrsa -out leafkey.pem 1024").status, 0);
        OpensslResult made = openssl(
            "req -x509 -new -key root.pem -config openssl.cnf -days 30 "
            "-set_serial 0x1234ABCD -outform DER -out root.der" +
            md);
        ASSERT_EQ(made.status, 0) << made.output;
        made = openssl(
            "req -new -key leafkey.pem -config openssl.cnf -subj "
            "'/C=CN/O=Quorvane/OU=Sales/CN=OpenSSL Leaf' -out leaf.csr");
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_EQ(openssl("x509 -inform DER -in root.der -out root.crt").status, 0);
        made = openssl(
            "x509 -req -in leaf.csr -CA root.crt -CAkey root.pem -set_serial 77 "
            "-days 20 -extfile openssl.cnf -extensions v3_leaf -outform DER "
            "-out leaf.der" +
            md);
        ASSERT_EQ(made.status, 0) << made.output;

        for (const char* name : {"root", "leaf"}) {
            SCOPED_TRACE(name);
            const std::string file = std::string(name) + ".der";
            const Bytes der = read(file);
            DecodedCert d;
            ASSERT_EQ(decode_cert(der, d), 0u) << error_stack();
            EXPECT_TRUE(d.guards_intact());
            const OpensslResult fields =
                openssl("x509 -inform DER -in " + file +
                        " -noout -serial -startdate -enddate -dateopt iso_8601 -nameopt multiline "
                        "-subject");
            ASSERT_EQ(fields.status, 0) << fields.output;
            EXPECT_EQ(d.version, 2u);
            EXPECT_EQ(to_hex(d.serial.prefix(d.serialLength)),
                      std::string(name) == std::string("root") ? "1234abcd" : "4d");
            EXPECT_EQ(d.algorithm, std::string(digest) == "md5" ? 2u : 3u);
            EXPECT_EQ(d.notBefore.str(), digits(value_after(fields.output, "notBefore=")));
            EXPECT_EQ(d.notAfter.str(), digits(value_after(fields.output, "notAfter=")));
            const auto subject = name_fields(fields.output);
            EXPECT_EQ(d.subject[kC].str(), subject.at("countryName"));
            EXPECT_EQ(d.subject[kO].str(), subject.at("organizationName"));
            EXPECT_EQ(d.subject[kOU].str(), subject.at("organizationalUnitName"));
            EXPECT_EQ(d.subject[kCN].str(), subject.at("commonName"));
            if (subject.count("emailAddress")) {
                EXPECT_EQ(d.subject[kEmail].str(), subject.at("emailAddress"));
                EXPECT_EQ(d.subject[kST].str(), subject.at("stateOrProvinceName"));
                EXPECT_EQ(d.subject[kL].str(), subject.at("localityName"));
            }
            const OpensslResult issuer =
                openssl("x509 -inform DER -in " + file + " -noout -nameopt multiline -issuer");
            const auto issuerFields = name_fields(issuer.output);
            EXPECT_EQ(d.issuer[kCN].str(), issuerFields.at("commonName"));
            EXPECT_EQ(d.issuer[kEmail].str(), issuerFields.at("emailAddress"));

            ASSERT_EQ(
                openssl("x509 -inform DER -in " + file + " -noout -pubkey -out pub.pem").status, 0);
            ASSERT_EQ(openssl("rsa -pubin -in pub.pem -RSAPublicKey_out -outform DER -out pub.der")
                          .status,
                      0);
            EXPECT_EQ(d.publicKey.prefix(d.publicKeyLength), read("pub.der"));
            // The signature is the last 128 octets of the certificate.
            EXPECT_EQ(d.signature.prefix(d.signatureLength), Bytes(der.end() - 128, der.end()));
        }

        DecodedCert root;
        ASSERT_EQ(decode_cert(read("root.der"), root), 0u);
        EXPECT_EQ(root.extensions, kAki | kKeyUsage | kPolicies | kBasic | kNetscape | kPkup |
                                       kSetType | kHashedRoot);
        EXPECT_EQ(root.critical, kKeyUsage | kBasic);
        EXPECT_EQ(root.keyUsage, 0x060u);
        EXPECT_EQ(root.cA, 1u);
        EXPECT_EQ(root.pathLength, 2);
        EXPECT_EQ(root.netscapeCertType, 0x60u);
        EXPECT_EQ(root.setCertType, 0x100u);
        EXPECT_EQ(to_hex(root.hashedRootKey.prefix(root.hashedRootKeyLength)),
                  "00112233445566778899aabbccddeeff01234567");
        EXPECT_EQ(root.pkupNotBefore.str(), "20250101000000Z");
        EXPECT_EQ(root.pkupNotAfter.str(), "20300101000000Z");
        EXPECT_EQ(to_hex(root.policies[0].oid.prefix(root.policies[0].oidLength)), "2a0304");
        EXPECT_EQ(to_hex(root.policies[1].oid.prefix(root.policies[1].oidLength)),
                  "2b06010401868d1f01");
        EXPECT_EQ(root.policies[1].cps.str(), "http://cps.openssl.example/");
        EXPECT_EQ(root.akiIssuer[kCN].str(), "OpenSSL Root");
        EXPECT_EQ(to_hex(root.akiSerial.prefix(root.akiSerialLength)), "1234abcd");

        DecodedCert leaf;
        ASSERT_EQ(decode_cert(read("leaf.der"), leaf), 0u);
        EXPECT_EQ(leaf.extensions, kAki | kKeyUsage | kBasic | kNetscape);
        EXPECT_EQ(leaf.keyUsage, 0x005u);
        EXPECT_EQ(leaf.cA, 0u);
        EXPECT_EQ(leaf.pathLength, -1);
        EXPECT_EQ(leaf.netscapeCertType, 0x03u);
        EXPECT_EQ(leaf.akiIssuer[kEmail].str(), "root@quorvane.example");
        ASSERT_EQ(leaf.privateExtensions.count, 1u);
        EXPECT_EQ(
            to_hex(Bytes(leaf.privateExtensions.oid[0],
                         leaf.privateExtensions.oid[0] + leaf.privateExtensions.oidLength[0])),
            "2a0363"
            "01");
        EXPECT_EQ(
            to_hex(Bytes(leaf.privateExtensions.value[0],
                         leaf.privateExtensions.value[0] + leaf.privateExtensions.valueLength[0])),
            "0403010203");

        const Bytes rootDer = read("root.der");
        Bytes leafDer = read("leaf.der");
        EXPECT_EQ(Crypt_Ver_Cert_ByRootCert(leafDer.data(), size32(leafDer), rootDer.data(),
                                            size32(rootDer)),
                  0u);
        EXPECT_EQ(Crypt_Ver_Cert_ByRootCert(rootDer.data(), size32(rootDer), rootDer.data(),
                                            size32(rootDer)),
                  0u);
        leafDer[60] ^= 0x20;  // one octet of the signed body
        EXPECT_EQ(Crypt_Ver_Cert_ByRootCert(leafDer.data(), size32(leafDer), rootDer.data(),
                                            size32(rootDer)),
                  1u);
    }
}

// Roots with keys wider than 1024 bits: a leaf openssl signed under a 2048-
// or 4096-bit root verifies, and fails with one octet of its signature or
// body changed; a signature over data verifies under the root certificate's
// key. An 8192-bit root does not fit the certificate's rooms (its key DER is
// over 1024 octets, its signature over 512), so nothing verifies under it.
// The 8192-bit key has five primes, which openssl makes in a second where a
// two-prime one takes most of a minute.
TEST_F(CertInterop, WideRootKeysVerifyTheirCertificates) {
    write("openssl.cnf", Bytes(kConfig, kConfig + sizeof kConfig - 1));
    ASSERT_EQ(openssl("genrsa -out leafkey.pem 2048").status, 0);
    OpensslResult made = openssl(
        "req -new -key leafkey.pem -config openssl.cnf -subj "
        "'/C=CN/O=Quorvane/CN=Wide Leaf' -out leaf.csr");
    ASSERT_EQ(made.status, 0) << made.output;
    const Bytes data = hex("0102030405060708090a");
    write("data", data);
    for (const u32 bits : {2048u, 4096u, 8192u}) {
        SCOPED_TRACE(bits);
        const bool fits = bits <= 4096;
        const std::string primes = bits == 8192 ? " -pkeyopt rsa_keygen_primes:5" : "";
        ASSERT_EQ(openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" +
                          std::to_string(bits) + primes + " -out root.pem")
                      .status,
                  0);
        made = openssl(
            "req -x509 -new -key root.pem -config openssl.cnf -days 30 -sha1 -out root.crt");
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_EQ(openssl("x509 -in root.crt -outform DER -out root.der").status, 0);
        made = openssl(
            "x509 -req -in leaf.csr -CA root.crt -CAkey root.pem -set_serial 78 -days 20 -sha1 "
            "-extfile openssl.cnf -extensions v3_leaf -outform DER -out leaf.der");
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_EQ(openssl("dgst -sha1 -sign root.pem -out data.sig data").status, 0);

        const Bytes rootDer = read("root.der"), signature = read("data.sig");
        Bytes leafDer = read("leaf.der");
        const auto verify_leaf = [&] {
            return Crypt_Ver_Cert_ByRootCert(leafDer.data(), size32(leafDer), rootDer.data(),
                                             size32(rootDer));
        };
        EXPECT_EQ(verify_leaf(), fits ? 0u : 1u);
        EXPECT_EQ(Crypt_Ver_Signature_ByCert(3, rootDer.data(), size32(rootDer), data.data(),
                                             size32(data), signature.data(), size32(signature)),
                  fits ? 0u : 3u);
        if (!fits) continue;
        leafDer[leafDer.size() - 7] ^= 0x01;  // one octet of the signature
        EXPECT_EQ(verify_leaf(), 1u);
        leafDer[leafDer.size() - 7] ^= 0x01;
        leafDer[60] ^= 0x20;  // one octet of the signed body
        EXPECT_EQ(verify_leaf(), 1u);
    }
}

}  // namespace
