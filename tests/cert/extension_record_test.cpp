// The caller's extension record against the DER of the [3] Extensions field:
// the fixed order, what is written and what is dropped, the authority key
// identifier with its general names, private extensions, and every field
// width refused in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "extension_test_support.h"

namespace {

// Registry numbers of the extensions in the order a list holds them.
std::vector<u32> registry_numbers(const Bytes& der) {
    X509_EXTN_LIST list;
    std::vector<u32> numbers;
    if (Cert_Decode_X509_Extensions_Begin(size32(der), der.data(), &list) != 0) return numbers;
    for (const X509_EXTN* node = list.first; node; node = node->next)
        numbers.push_back(node->extnID.id);
    Cert_Free_X509_Extensions(&list);
    return numbers;
}

// A record with every extension the library writes set to a valid value.
std::unique_ptr<CERT_EXTN_INFO> every_extension() {
    auto info = empty_info();
    for (u32& flag : info->present) flag = 1;
    info->subjectKeyIdentifier.length = 4;
    info->privateKeyUsagePeriod.notBeforePresent = 1;
    std::strcpy(info->privateKeyUsagePeriod.notBefore, "20260101000000");
    info->keyUsage.bits = 0x001;
    info->basicConstraints.cA = 1;
    info->netscapeCertType.bits = 0x001;
    info->setHashedRootKey.digestLength = 20;
    info->privateExtensions.count = 1;
    std::memcpy(info->privateExtensions.oid[0], hex(oid::kPrivate).data(), 10);
    info->privateExtensions.oidLength[0] = 10;
    info->privateExtensions.value[0][0] = 0x05;
    info->privateExtensions.valueLength[0] = 2;
    return info;
}

TEST(ExtensionRecord, WritesInTheFixedOrderAndNeverTheAuthorityKeyIdentifier) {
    const Written written = write_extensions(*every_extension());
    ASSERT_EQ(written.result, 0u) << error_stack();
    // subjectKeyIdentifier, privateKeyUsagePeriod, certificatePolicies, keyUsage,
    // basicConstraints, extKeyUsage, netscapeCertType, setCertType,
    // setHashedRootKey, then the private extension.
    EXPECT_EQ(registry_numbers(written.der),
              (std::vector<u32>{74, 76, 77, 75, 82, 86, 106, 116, 115, 0}));
}

TEST(ExtensionRecord, NothingToWriteFails) {
    const std::function<void(CERT_EXTN_INFO&)> records[] = {
        [](CERT_EXTN_INFO&) {},
        [](CERT_EXTN_INFO& info) { info.present[kExtAuthorityKeyIdentifier] = 1; },
    };
    for (const auto& fill : records) {
        auto info = empty_info();
        fill(*info);
        const Written written = write_extensions(*info);
        EXPECT_EQ(written.result, 1u);
        EXPECT_TRUE(written.der.empty());
        EXPECT_EQ(error_stack(),
                  stack_of({entry(518, 1, "no extension"), entry(501, 1, "Der_Encode_X509_Extn"),
                            entry(313, 18, "Cert_Encode_X509_Extensions_End"),
                            entry(313, 11, "u2l_CERT_EXTN_INFO")}));
    }
}

TEST(ExtensionRecord, AFailingStepReturnsNothing) {
    auto info = every_extension();
    info->keyUsage.bits = 0;
    const Written written = write_extensions(*info);
    EXPECT_EQ(written.result, 1u);
    EXPECT_TRUE(written.der.empty());
    const std::string stack = error_stack();
    EXPECT_NE(stack.find(entry(313, 2, "u2l_XEXT_KeyUsage") + "\n" +
                         entry(313, 11, "u2l_CERT_EXTN_INFO") + "\n"),
              std::string::npos)
        << stack;
}

TEST(ExtensionRecord, ReadingTakesFirstOccurrenceAndDropsUnreadExtensions) {
    const Bytes der = extensions_field({{oid::kSubjectAltName, "3006820461626364"},
                                        {oid::kKeyUsage, "03020780", "00"},
                                        {oid::kKeyUsage, "03020204", "ff"}});
    auto info = empty_info();
    ASSERT_EQ(read_extensions(der, info.get()), 0u) << error_stack();
    for (u32 flag = 0; flag < kCertExtensionCount; ++flag) {
        EXPECT_EQ(info->present[flag], flag == kExtKeyUsage ? 1u : 0u) << "flag " << flag;
    }
    EXPECT_EQ(info->keyUsage.bits, 0x001u);
    EXPECT_EQ(info->keyUsage.critical, 0u);
}

TEST(ExtensionRecord, PrivateExtensionsRoundTripUnchanged) {
    const Ext foreign[] = {{oid::kPrivate, "0c0568656c6c6f", "ff"}, {"2a0304", "0500"}};
    const Bytes der = extensions_field({foreign[0], {oid::kKeyUsage, "03020780"}, foreign[1]});
    auto info = empty_info();
    ASSERT_EQ(read_extensions(der, info.get()), 0u) << error_stack();
    const USER_PRIVATE_EXTENSIONS& priv = info->privateExtensions;
    ASSERT_EQ(info->present[kExtPrivateExtensions], 1u);
    ASSERT_EQ(priv.count, 2u);
    EXPECT_EQ(to_hex({priv.oid[0], priv.oidLength[0]}), oid::kPrivate);
    EXPECT_EQ(priv.critical[0], 1);
    EXPECT_EQ(to_hex({priv.value[0], priv.valueLength[0]}), "0c0568656c6c6f");
    EXPECT_EQ(priv.critical[1], 0);

    info->present[kExtKeyUsage] = 0;
    const Written written = write_extensions(*info);
    ASSERT_EQ(written.result, 0u) << error_stack();
    EXPECT_EQ(to_hex(written.der), to_hex(extensions_field({foreign[0], foreign[1]})));
}

// ---- authority key identifier and general names ----------------------------------------

Bytes name(const std::string& country, const std::string& common) {
    const auto rdn = [](const std::string& type, const std::string& text) {
        return tlv(
            0x31,
            tlv(0x30, cat({tlv(0x06, hex(type)), tlv(0x13, Bytes(text.begin(), text.end()))})));
    };
    return tlv(0x30, cat({rdn("550406", country), rdn("550403", common)}));
}

Bytes directory_name(const Bytes& n) { return tlv(0xA4, n); }

Bytes authority_key_id(std::initializer_list<Bytes> items) {
    return extensions_field({{oid::kAuthorityKeyId, to_hex(tlv(0x30, cat(items)))}});
}

TEST(AuthorityKeyIdentifier, KeyIdentifierIssuerAndSerial) {
    const Bytes keyId = hex("0a0b0c0d0e0f");
    const Bytes der = authority_key_id(
        {tlv(0x80, keyId),
         tlv(0xA1, cat({directory_name(name("CN", "Alice")), directory_name(name("US", "Bob"))})),
         hex("8202 00c8")});
    auto info = empty_info();
    ASSERT_EQ(read_extensions(der, info.get()), 0u) << error_stack();
    ASSERT_EQ(info->present[kExtAuthorityKeyIdentifier], 1u);
    const USER_XEXT_AuthorityKeyIdentifier& aki = info->authorityKeyIdentifier;
    EXPECT_EQ(aki.keyIdentifierPresent, 1u);
    EXPECT_EQ(aki.issuerAndSerialPresent, 1u);
    EXPECT_EQ(to_hex({aki.keyIdentifier, aki.keyIdentifierLength}), to_hex(keyId));
    ASSERT_EQ(aki.authorityCertIssuer.count, 2u);
    EXPECT_EQ(aki.authorityCertIssuer.names[0].directoryNamePresent, 1u);
    EXPECT_STREQ(aki.authorityCertIssuer.names[0].directoryName.fields[0], "CN");
    EXPECT_STREQ(aki.authorityCertIssuer.names[0].directoryName.fields[4], "Alice");
    EXPECT_STREQ(aki.authorityCertIssuer.names[1].directoryName.fields[0], "US");
    EXPECT_STREQ(aki.authorityCertIssuer.names[1].directoryName.fields[4], "Bob");
    EXPECT_EQ(
        to_hex({aki.authorityCertSerialNumber.serial, aki.authorityCertSerialNumber.serialLength}),
        "c8");
}

// A directoryName as current CAs write it: UTF8String values and a
// domainComponent, which has no field.
TEST(AuthorityKeyIdentifier, DirectoryNameWithUtf8AndDomainComponent) {
    const Bytes current = tlv(
        0x30, cat({tlv(0x31, tlv(0x30, cat({hex("060a0992268993f22c640119"), hex("1603636f6d")}))),
                   tlv(0x31, tlv(0x30, cat({hex("0603550403"), hex("0c04c3a96d65")})))}));
    const Bytes der = authority_key_id({tlv(0xA1, directory_name(current)), hex("820105")});
    auto info = empty_info();
    ASSERT_EQ(read_extensions(der, info.get()), 0u) << error_stack();
    const USER_X500_NAME& issuer =
        info->authorityKeyIdentifier.authorityCertIssuer.names[0].directoryName;
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        EXPECT_STREQ(issuer.fields[i], i == 4 ? "\xC3\xA9me" : "") << i;
    }
}

TEST(AuthorityKeyIdentifier, KeyIdentifierAlone) {
    auto info = empty_info();
    ASSERT_EQ(read_extensions(authority_key_id({hex("8002 abcd")}), info.get()), 0u)
        << error_stack();
    EXPECT_EQ(info->authorityKeyIdentifier.keyIdentifierPresent, 1u);
    EXPECT_EQ(info->authorityKeyIdentifier.issuerAndSerialPresent, 0u);
    EXPECT_EQ(info->authorityKeyIdentifier.authorityCertIssuer.count, 0u);
}

TEST(AuthorityKeyIdentifier, EmptySequenceHasNoFields) {
    auto info = empty_info();
    ASSERT_EQ(read_extensions(authority_key_id({}), info.get()), 0u) << error_stack();
    EXPECT_EQ(info->present[kExtAuthorityKeyIdentifier], 1u);
    EXPECT_EQ(info->authorityKeyIdentifier.keyIdentifierPresent, 0u);
    EXPECT_EQ(info->authorityKeyIdentifier.issuerAndSerialPresent, 0u);
    EXPECT_EQ(info->authorityKeyIdentifier.authorityCertIssuer.count, 0u);
}

TEST(AuthorityKeyIdentifier, Failures) {
    const std::string top = entry(523, 2, "l2u_XEXT_AuthorityKeyIdentifier");
    const struct {
        const char* name;
        Bytes der;
        std::string stack;
    } cases[] = {
        {"a GeneralName other than directoryName",
         authority_key_id({tlv(0xA1, hex("8204 61626364")), hex("820105")}),
         stack_of({entry(802, 1, "format error"), entry(529, 1, "DER_Decode_GeneralNames"), top})},
        {"an item of another tag", authority_key_id({hex("8002 abcd"), hex("8301 00")}),
         stack_of({entry(528, 3, "encode error"),
                   entry(529, 2, "Decode_XEXT_AuthorityKeyIdentifier"), top})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        EXPECT_EQ(read_extensions(c.der, info.get()), 1u);
        EXPECT_EQ(error_stack(), c.stack);
    }
}

// ---- field widths ----------------------------------------------------------------------------

struct CallerBound {
    const char* name;
    std::function<void(CERT_EXTN_INFO&)> fill;
    std::vector<std::string> entries;  // innermost first; (313, 11) follows
};

TEST(ExtensionBounds, CallerValuesThatDoNotFitAreRefused) {
    const auto step = [](const char* u2l) { return entry(313, 2, u2l); };
    const CallerBound cases[] = {
        {"key identifier of 33 octets",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtSubjectKeyIdentifier] = 1;
             i.subjectKeyIdentifier.length = 33;
         },
         {entry(534, 4, "keyIdentifier length error"), step("u2l_XEXT_SubjectKeyIdentifier")}},
        {"notBefore of 31 characters",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtPrivateKeyUsagePeriod] = 1;
             i.privateKeyUsagePeriod.notBeforePresent = 1;
             std::memset(i.privateKeyUsagePeriod.notBefore, '1', 31);
         },
         {entry(539, 3, "time length error"), step("u2l_XEXT_PrivateKeyUsagePeriod")}},
        {"notAfter without a NUL",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtPrivateKeyUsagePeriod] = 1;
             i.privateKeyUsagePeriod.notAfterPresent = 1;
             std::memset(i.privateKeyUsagePeriod.notAfter, '1', kCallerTimeTextSize);
         },
         {entry(539, 3, "time length error"), step("u2l_XEXT_PrivateKeyUsagePeriod")}},
        {"17 policies",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtCertificatePolicies] = 1;
             i.certificatePolicies.count = 17;
         },
         {entry(313, 40, "policy count error")}},
        {"policy OID of 33 octets",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtCertificatePolicies] = 1;
             i.certificatePolicies.count = 2;
             i.certificatePolicies.policyOidLength[0] = 3;
             i.certificatePolicies.policyOidLength[1] = 33;
         },
         {entry(313, 41, "policy oid length error")}},
        {"qualifier without a NUL",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtCertificatePolicies] = 1;
             i.certificatePolicies.count = 1;
             i.certificatePolicies.policyOidLength[0] = 3;
             std::memset(i.certificatePolicies.qualifier[0], 'q', kQualifierSize);
         },
         {entry(313, 42, "qualifier length error")}},
        {"digest of 65 octets",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtSetHashedRootKey] = 1;
             i.setHashedRootKey.digestLength = 65;
         },
         {entry(563, 3, "digest length error"), step("u2l_SET_EXT_hashedRootKey")}},
        {"9 private extensions",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtPrivateExtensions] = 1;
             i.privateExtensions.count = 9;
         },
         {entry(556, 4, "private extension count error"), step("u2l_privateExt")}},
        {"private OID of 33 octets",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtPrivateExtensions] = 1;
             i.privateExtensions.count = 1;
             i.privateExtensions.oidLength[0] = 33;
             i.privateExtensions.valueLength[0] = 2;
         },
         {entry(556, 5, "private oid length error"), step("u2l_privateExt")}},
        {"private value of 1025 octets",
         [](CERT_EXTN_INFO& i) {
             i.present[kExtPrivateExtensions] = 1;
             i.privateExtensions.count = 1;
             i.privateExtensions.oidLength[0] = 3;
             i.privateExtensions.valueLength[0] = 1025;
         },
         {entry(556, 6, "private value length error"), step("u2l_privateExt")}},
    };
    for (const CallerBound& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        c.fill(*info);
        const Written written = write_extensions(*info);
        EXPECT_EQ(written.result, 1u);
        EXPECT_TRUE(written.der.empty());
        std::string expected;
        for (const std::string& line : c.entries) expected += line + "\n";
        EXPECT_EQ(error_stack(), expected + entry(313, 11, "u2l_CERT_EXTN_INFO") + "\n");
    }
}

// The largest values that fit are taken whole.
TEST(ExtensionBounds, CallerValuesAtTheirWidthsAreWritten) {
    auto info = empty_info();
    info->present[kExtSubjectKeyIdentifier] = 1;
    info->subjectKeyIdentifier.length = kKeyIdentifierSize;
    info->present[kExtPrivateKeyUsagePeriod] = 1;
    info->privateKeyUsagePeriod.notBeforePresent = 1;
    std::memset(info->privateKeyUsagePeriod.notBefore, '1', 30);
    info->present[kExtSetHashedRootKey] = 1;
    info->setHashedRootKey.digestLength = kHashedRootKeyDigestSize;
    EXPECT_EQ(write_extensions(*info).result, 0u) << error_stack();
}

Bytes repeated(u8 octet, size_t n) { return Bytes(n, octet); }

TEST(ExtensionBounds, DecodedValuesThatWouldNotFitAreRefused) {
    const auto policy = [](const Bytes& oidContent, const Bytes& text) {
        Bytes item = tlv(0x06, oidContent);
        if (!text.empty())
            item = cat(
                {item,
                 tlv(0x30, tlv(0x30, cat({tlv(0x06, hex("2b06010505070201")), tlv(0x16, text)})))});
        return tlv(0x30, item);
    };
    Bytes sevenTeenPolicies;
    for (int i = 0; i < 17; ++i)
        sevenTeenPolicies = cat({sevenTeenPolicies, policy(hex("2a03"), {})});
    Bytes ninePrivateDer;
    for (u8 i = 0; i < 9; ++i)
        ninePrivateDer = cat({ninePrivateDer, extension({"2a03" + to_hex(Bytes{i}), "0500"})});
    Bytes nineNames;
    for (int i = 0; i < 9; ++i) nineNames = cat({nineNames, directory_name(name("CN", "N"))});

    const auto l2u = [](const char* step) { return entry(523, 2, step); };
    const struct {
        const char* name;
        Bytes der;
        std::vector<std::string> entries;
    } cases[] = {
        {"subject key identifier of 33 octets",
         extensions_field({{oid::kSubjectKeyId, to_hex(tlv(0x04, repeated(1, 33)))}}),
         {entry(535, 2, "keyIdentifier length error"), l2u("l2u_XEXT_SubjectKeyIdentifier")}},
        {"authority key identifier of 33 octets",
         authority_key_id({tlv(0x80, repeated(1, 33))}),
         {entry(529, 3, "keyIdentifier length error"), l2u("l2u_XEXT_AuthorityKeyIdentifier")}},
        {"nine general names",
         authority_key_id({tlv(0xA1, nineNames), hex("820101")}),
         {entry(802, 3, "general names count error"), entry(529, 1, "DER_Decode_GeneralNames"),
          l2u("l2u_XEXT_AuthorityKeyIdentifier")}},
        {"time of 32 characters",
         extensions_field(
             {{oid::kKeyUsagePeriod, to_hex(tlv(0x30, tlv(0x80, repeated('1', 32))))}}),
         {entry(540, 4, "time length error"), entry(541, 1, "Decode_XEXT_PrivateKeyUsagePeriod"),
          l2u("l2u_XEXT_PrivateKeyUsagePeriod")}},
        {"17 policies",
         extensions_field({{oid::kPolicies, to_hex(tlv(0x30, sevenTeenPolicies))}}),
         {entry(547, 2, "policy count error"), l2u("l2u_XEXT_CertificatePolicies")}},
        {"policy OID of 33 octets",
         extensions_field({{oid::kPolicies, to_hex(tlv(0x30, policy(repeated(1, 33), {})))}}),
         {entry(547, 3, "policy oid length error"), l2u("l2u_XEXT_CertificatePolicies")}},
        {"qualifier of 256 characters",
         extensions_field(
             {{oid::kPolicies, to_hex(tlv(0x30, policy(hex("2a03"), repeated('q', 256))))}}),
         {entry(547, 4, "qualifier length error"), l2u("l2u_XEXT_CertificatePolicies")}},
        {"hashed root key of 28 octets",
         extensions_field({{oid::kSetHashedRootKey, to_hex(repeated(0, 28))}}),
         {entry(565, 2, "hashedRootKey length error"), l2u("l2u_SET_EXT_hashedRootKey")}},
        {"hashed root key digest of 65 octets",
         extensions_field({{oid::kSetHashedRootKey, to_hex(repeated(0, 29 + 65))}}),
         {entry(565, 3, "digest length error"), l2u("l2u_SET_EXT_hashedRootKey")}},
        {"nine private extensions",
         tlv(0xA3, tlv(0x30, ninePrivateDer)),
         {entry(557, 1, "private extension count error"), l2u("l2u_privateExt")}},
        {"private OID of 33 octets",
         extensions_field({{"2a" + to_hex(repeated(1, 32)), "0500"}}),
         {entry(557, 2, "private oid length error"), l2u("l2u_privateExt")}},
        {"private value of 1025 octets",
         extensions_field({{oid::kPrivate, to_hex(repeated(0, 1025))}}),
         {entry(557, 3, "private value length error"), l2u("l2u_privateExt")}},
        {"path length of five octets",
         extensions_field({{oid::kBasicConstraints, "300a 0101ff 02050100000000"}}),
         {entry(508, 4, "pathLenConstraint length error"),
          entry(509, 1, "Decode_XEXT_BasicConstraints"), l2u("l2u_XEXT_BasicConstraints")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        EXPECT_EQ(read_extensions(c.der, info.get()), 1u);
        std::string expected;
        for (const std::string& line : c.entries) expected += line + "\n";
        EXPECT_EQ(error_stack(), expected);
    }
}

TEST(ExtensionBounds, DecodedValuesAtTheirWidthsAreTaken) {
    Bytes eightPrivate;
    for (u8 i = 0; i < 8; ++i)
        eightPrivate =
            cat({eightPrivate, extension({"2a" + to_hex(repeated(1, 30)) + to_hex(Bytes{i}),
                                          to_hex(repeated(i, 1024))})});
    auto info = empty_info();
    ASSERT_EQ(read_extensions(tlv(0xA3, tlv(0x30, eightPrivate)), info.get()), 0u) << error_stack();
    EXPECT_EQ(info->privateExtensions.count, 8u);
    EXPECT_EQ(info->privateExtensions.oidLength[7], 32u);
    EXPECT_EQ(info->privateExtensions.valueLength[7], 1024u);

    const Bytes der =
        extensions_field({{oid::kSubjectKeyId, to_hex(tlv(0x04, repeated(1, 32)))},
                          {oid::kKeyUsagePeriod, to_hex(tlv(0x30, tlv(0x81, repeated('1', 31))))},
                          {oid::kSetHashedRootKey, to_hex(repeated(0, 29 + 64))}});
    ASSERT_EQ(read_extensions(der, info.get()), 0u) << error_stack();
    EXPECT_EQ(info->subjectKeyIdentifier.length, 32u);
    EXPECT_EQ(std::strlen(info->privateKeyUsagePeriod.notAfter), 31u);
    EXPECT_EQ(info->setHashedRootKey.digestLength, 64u);
}

}  // namespace
