// Certificates read by OpenSSL (d2i_X509) and by Crypt_Decode_Cert. Where
// OpenSSL reads a DER certificate within the library's features, the library
// must read it too, with the same version, serial number, algorithm,
// parameters, names, times, public key, signature and the extensions it
// returns.
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "core/oid_text.h"
#include "diff_common.h"
#include "decoded_cert.h"
#include "pkinova.h"

namespace {

// Passed with every count and report, so findings name this target.
constexpr const char* kTarget = "diff_cert";

// Extension bits of the library's extension sets.
constexpr uint32_t kAki = 0x001, kKeyUsage = 0x002, kPkup = 0x004, kPolicies = 0x008;
// The two bits above these, 0x080 and 0x100, are cleared as kSetBits before the sets are compared.
constexpr uint32_t kBasicConstraints = 0x010, kNetscapeCertType = 0x040;

// Lets unique_ptr release the certificate with X509_free.
struct Freer {
    void operator()(X509* x) const { X509_free(x); }
};

// True when OpenSSL's DER encoding of what it read is the input itself.
bool is_der(X509* certificate, const uint8_t* data, size_t size) {
    // Re-encodes the body first: a body OpenSSL cannot encode again means the certificate is not
    // compared. The encoding is freed at once, since only success matters.
    unsigned char* tbs = nullptr;
    if (i2d_re_X509_tbs(certificate, &tbs) <= 0) return false;
    OPENSSL_free(tbs);
    return diff::encodes_to_input(certificate, i2d_X509, data, size);
}

// What the library should report, as read from OpenSSL. pathLength stays -1 when basicConstraints
// has no path length, so the library is then expected to report -1 too.
struct Expected {
    uint32_t extensions = 0, critical = 0;
    bool setExtensions = false;
    uint32_t keyUsage = 0, netscapeCertType = 0, cA = 0;
    int64_t pathLength = -1;
    std::string pkupNotBefore, pkupNotAfter;
    std::vector<diff::Bytes> policies;
    std::vector<std::string> cps;
    diff::Bytes akiSerial;
    // Only the first directory name of the authority key identifier is recorded, and only when one
    // exists.
    bool akiName = false;
    diff::NameFields akiFields;
    // One extension that the library returns raw, without interpreting it.
    struct Private {
        diff::Bytes oid, value;
        bool critical;
    };
    std::vector<Private> privates;
};

// Bit i of the mask is named bit i of the BIT STRING. For example, bits 0 and 5 set give 0x21.
uint32_t named_bits(const ASN1_BIT_STRING* bits, int count) {
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (ASN1_BIT_STRING_get_bit(bits, i)) mask |= 1u << i;
    return mask;
}

// Reads the extensions as the library returns them; false when one is
// outside its features.
// A DisplayText as UTF-8; false when OpenSSL cannot convert it (malformed
// UTF-8, a BMPString of odd length or with surrogates).
bool display_text(const ASN1_STRING* text, std::string& out) {
    unsigned char* utf8 = nullptr;
    // ASN1_STRING_to_UTF8 allocates the converted text, and a negative length means the conversion
    // failed.
    const int length = ASN1_STRING_to_UTF8(&utf8, text);
    if (length < 0) return false;
    out.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return true;
}

// The qualifier text the library reports for a policy: the first
// qualifier's when all are CPS pointers; with a user notice among them, the
// first CPS pointer's, else the first notice's explicitText. False for a
// qualifier of another kind, or a text that does not fit the caller's field.
bool policy_text(const POLICYINFO* policy, std::string& text) {
    // Looks at every qualifier, even after a CPS pointer is found. A user notice whose
    // explicitText cannot be converted, or a qualifier of another kind, rules out the whole
    // policy.
    text.clear();
    const int qualifiers = sk_POLICYQUALINFO_num(policy->qualifiers);
    const POLICYQUALINFO* cps = nullptr;
    const POLICYQUALINFO* notice = nullptr;
    for (int q = 0; q < qualifiers; ++q) {
        const POLICYQUALINFO* qualifier = sk_POLICYQUALINFO_value(policy->qualifiers, q);
        const int nid = OBJ_obj2nid(qualifier->pqualid);
        if (nid == NID_id_qt_cps) {
            if (!cps) cps = qualifier;
        } else if (nid == NID_id_qt_unotice) {
            const ASN1_STRING* explicitText = qualifier->d.usernotice->exptext;
            std::string ignored;
            if (explicitText && !display_text(explicitText, ignored)) return false;
            if (!notice) notice = qualifier;
        } else {
            return false;
        }
    }
    // A CPS pointer wins over any user notice, whatever their order.
    if (cps) {
        text.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(cps->d.cpsuri)),
                    ASN1_STRING_length(cps->d.cpsuri));
    } else if (notice && notice->d.usernotice->exptext) {
        display_text(notice->d.usernotice->exptext, text);
    }
    // A policy with no qualifiers yields empty text and true. Text of 256 characters or more
    // fails, and so does text with a zero octet.
    return text.size() < 256 && text.find('\0') == std::string::npos;
}

// True when the name text of the library can be compared with OpenSSL's:
// every attribute type is either one OpenSSL does not know (both print it
// dotted, with the value in hex) or one both call by the same short name.
bool name_text_comparable(const X509_NAME* name) {
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, i));
        const int nid = OBJ_obj2nid(object);
        // Types OpenSSL does not know are printed dotted by both sides, so they need no check.
        if (nid == NID_undef) continue;
        const diff::Bytes octets = diff::object_octets(object);
        if (Attribute_Short_Name(octets) != OBJ_nid2sn(nid)) return false;
    }
    return true;
}

// Prints the name RFC 2253 style with ESC_MSB cleared, so octets with the high bit set are not
// escaped. It first asks the library with no room: 2 is the expected answer, or 0 with nothing
// needed when OpenSSL printed an empty name. It then asks again with one octet more than reported,
// and compares the written text with OpenSSL's.
void compare_name_text(const uint8_t* data, size_t size, uint32_t which, const X509_NAME* name) {
    if (!name_text_comparable(name)) return;
    BIO* bio = BIO_new(BIO_s_mem());
    const int printed = X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio, &text);
    const std::string expected(text, static_cast<size_t>(length));
    BIO_free(bio);
    // The BIO is freed before this test, so neither path leaks it.
    if (printed < 0) return;
    uint32_t needed = 0;
    std::vector<char> none(1);
    const uint32_t measured = Crypt_Get_Name_Text_FromCert(data, static_cast<uint32_t>(size), which,
                                                           none.data(), 0, &needed);
    if (measured != 2 && !(measured == 0 && needed == 0 && expected.empty()))
        diff::disagree(kTarget, "name text not measured: " + std::to_string(measured));
    std::vector<char> room(needed + 1);
    uint32_t written = 0;
    if (Crypt_Get_Name_Text_FromCert(data, static_cast<uint32_t>(size), which, room.data(),
                                     needed + 1, &written) != 0 ||
        std::string(room.data(), written) != expected)
        diff::disagree(kTarget, std::string(which ? "subject" : "issuer") + " text: openssl \"" +
                                    expected + "\", library \"" +
                                    std::string(room.data(), written) + "\"");
}

// Every extension as identifier, critical flag and raw value.
void compare_extensions(const uint8_t* data, size_t size, const X509* x) {
    const int count = X509_get_ext_count(x);
    // Runs one index past the last extension, and there the library must answer 2.
    for (int i = 0; i <= count; ++i) {
        std::vector<char> oid(64);
        // Room as large as the whole input, since no extension value can be longer.
        std::vector<uint8_t> value(size);
        uint32_t critical = 0, valueLength = 0;
        const uint32_t result = Crypt_Get_Extension_FromCert(
            data, static_cast<uint32_t>(size), static_cast<uint32_t>(i), oid.data(),
            static_cast<uint32_t>(oid.size()), &critical, value.data(),
            static_cast<uint32_t>(value.size()), &valueLength);
        if (i == count) {
            diff::compare_number(kTarget, "extension past the last", 2, result);
            return;
        }
        X509_EXTENSION* extension = X509_get_ext(x, i);
        const std::string expected = diff::dotted(X509_EXTENSION_get_object(extension));
        // The library spells arcs up to 2^63 - 1 (at most 19 digits); larger
        // arcs, and texts longer than the room given here, are not compared.
        size_t digits = 0, longest = 0;
        for (char c : expected) longest = std::max(longest, digits = c == '.' ? 0 : digits + 1);
        // Skips identifiers of 64 characters or more, and any with an arc of 19 or more digits.
        if (expected.size() >= oid.size() || longest >= 19) continue;
        if (result != 0 || expected != oid.data())
            diff::disagree(kTarget, "extension " + std::to_string(i) + ": openssl " + expected +
                                        ", library result " + std::to_string(result) + " " +
                                        oid.data());
        diff::compare_number(kTarget, "extension critical",
                             X509_EXTENSION_get_critical(extension) ? 1 : 0, critical);
        // The raw value is the content of OpenSSL's extnValue octet string, compared octet for
        // octet.
        const ASN1_OCTET_STRING* raw = X509_EXTENSION_get_data(extension);
        diff::compare_bytes(kTarget, "extension value",
                            diff::Bytes(ASN1_STRING_get0_data(raw),
                                        ASN1_STRING_get0_data(raw) + ASN1_STRING_length(raw)),
                            value.data(), valueLength);
    }
}

// Walks every extension. A zero from registry_number sends it to the private list. The two SET
// identifiers only set a flag. Six kinds earn a bit. Subject key identifier and extended key usage
// are checked but earn no bit, and other registered kinds are skipped. For each kind checked, the
// decoded value must re-encode as DER and meet that kind's limits. A false result leaves the whole
// certificate uncompared.
bool read_extensions(const X509* certificate, Expected& expected) {
    const STACK_OF(X509_EXTENSION)* list = X509_get0_extensions(certificate);
    std::set<int> seen;
    for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
        X509_EXTENSION* extension = sk_X509_EXTENSION_value(list, i);
        const ASN1_OBJECT* object = X509_EXTENSION_get_object(extension);
        const diff::Bytes oid = diff::object_octets(object);
        const bool critical = X509_EXTENSION_get_critical(extension) != 0;
        const uint32_t number = diff::registry_number(oid);
        if (number == 0) {
            const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
            // More private extensions than PKINOVA_PRIVATE_EXTENSIONS, or an identifier or value
            // past its size limit, leaves the certificate out.
            if (oid.size() > PKINOVA_PRIVATE_OID_SIZE ||
                ASN1_STRING_length(value) > PKINOVA_PRIVATE_VALUE_SIZE ||
                expected.privates.size() == PKINOVA_PRIVATE_EXTENSIONS)
                return false;
            const uint8_t* bytes = ASN1_STRING_get0_data(value);
            expected.privates.push_back(
                {oid, diff::Bytes(bytes, bytes + ASN1_STRING_length(value)), critical});
            continue;
        }
        const int nid = OBJ_obj2nid(object);
        const std::string text = diff::dotted(object);
        // The SET extensions are read by the library and have no reader in
        // OpenSSL: the library may refuse a certificate that carries one,
        // and their bits are not compared.
        if (text == "2.23.42.7.0" || text == "2.23.42.7.1") {
            expected.setExtensions = true;
            continue;
        }
        uint32_t bit = 0;
        switch (nid) {
            case NID_authority_key_identifier:
                bit = kAki;
                break;
            case NID_key_usage:
                bit = kKeyUsage;
                break;
            case NID_private_key_usage_period:
                bit = kPkup;
                break;
            case NID_certificate_policies:
                bit = kPolicies;
                break;
            case NID_basic_constraints:
                bit = kBasicConstraints;
                break;
            case NID_netscape_cert_type:
                bit = kNetscapeCertType;
                break;
            case NID_subject_key_identifier:
            case NID_ext_key_usage:
                break;  // read by the library, not returned
            default:
                continue;  // registered, not read by the library
        }
        // The library reads only the first of each kind, OpenSSL none of a
        // repeated kind: left out.
        if (!seen.insert(nid).second) return false;
        void* decoded = X509V3_EXT_d2i(extension);
        if (decoded == nullptr) return false;
        // Each check by kind below is combined with this one, so any failure makes the extension
        // unusable.
        bool usable = diff::value_is_der(extension, decoded);
        switch (nid) {
            case NID_key_usage: {
                auto* bits = static_cast<ASN1_BIT_STRING*>(decoded);
                // At most two content octets, which hold all nine named bits.
                usable = usable && ASN1_STRING_length(bits) <= 2;
                expected.keyUsage = named_bits(bits, 9);
                break;
            }
            case NID_netscape_cert_type: {
                auto* bits = static_cast<ASN1_BIT_STRING*>(decoded);
                // One content octet holds the eight named bits.
                usable = usable && ASN1_STRING_length(bits) <= 1;
                expected.netscapeCertType = named_bits(bits, 8);
                break;
            }
            case NID_basic_constraints: {
                auto* constraints = static_cast<BASIC_CONSTRAINTS*>(decoded);
                expected.cA = constraints->ca ? 1 : 0;
                // The library reads the path length only after a cA BOOLEAN,
                // which DER leaves out when it is FALSE, and keeps the first
                // octet of the INTEGER's magnitude.
                if (constraints->pathlen != nullptr) {
                    diff::Bytes length;
                    usable =
                        usable && constraints->ca && diff::magnitude(constraints->pathlen, length);
                    // An empty magnitude counts as 0. A path length of 300 (octets 01 2c) is
                    // expected as 1, the first octet.
                    expected.pathLength = length.empty() ? 0 : length[0];
                }
                break;
            }
            case NID_private_key_usage_period: {
                auto* period = static_cast<PKEY_USAGE_PERIOD*>(decoded);
                // Gives the time's characters as stored, or empty text when that bound is absent.
                auto text = [](const ASN1_GENERALIZEDTIME* time) {
                    return time ? std::string(
                                      reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                                      ASN1_STRING_length(time))
                                : std::string();
                };
                expected.pkupNotBefore = text(period->notBefore);
                expected.pkupNotAfter = text(period->notAfter);
                // Each bound must be under 32 characters with no zero octet.
                usable = usable && expected.pkupNotBefore.size() < 32 &&
                         expected.pkupNotAfter.size() < 32 &&
                         expected.pkupNotBefore.find('\0') == std::string::npos &&
                         expected.pkupNotAfter.find('\0') == std::string::npos;
                break;
            }
            case NID_certificate_policies: {
                auto* policies = static_cast<CERTIFICATEPOLICIES*>(decoded);
                const int count = sk_POLICYINFO_num(policies);
                // Up to 16 policies may pass here, but only the first four are compared later.
                usable = usable && count <= 16;
                for (int p = 0; usable && p < count; ++p) {
                    const POLICYINFO* policy = sk_POLICYINFO_value(policies, p);
                    const diff::Bytes policyOid = diff::object_octets(policy->policyid);
                    // A policy OID over 32 octets would not fit the 32-octet block that
                    // DecodedCert gives each policy.
                    usable = policyOid.size() <= 32;
                    std::string cps;
                    usable = usable && policy_text(policy, cps);
                    expected.policies.push_back(policyOid);
                    expected.cps.push_back(cps);
                }
                break;
            }
            case NID_authority_key_identifier: {
                auto* aki = static_cast<AUTHORITY_KEYID*>(decoded);
                // authority_key_usable also fills akiSerial for the comparison later.
                if (!diff::authority_key_usable(aki, expected.akiSerial)) usable = false;
                if (aki->issuer != nullptr) {
                    const int names = sk_GENERAL_NAME_num(aki->issuer);
                    // At most 8 names, and every one must be a directory name. Names after the
                    // first must still pass name_fields, but their fields are thrown away.
                    if (names > 8) usable = false;
                    for (int n = 0; usable && n < names; ++n) {
                        const GENERAL_NAME* name = sk_GENERAL_NAME_value(aki->issuer, n);
                        if (name->type != GEN_DIRNAME) {
                            usable = false;
                        } else if (!expected.akiName) {
                            expected.akiName = true;
                            usable = diff::name_fields(name->d.directoryName, expected.akiFields);
                        } else {
                            diff::NameFields ignored;
                            usable = diff::name_fields(name->d.directoryName, ignored);
                        }
                    }
                }
                break;
            }
            case NID_subject_key_identifier:
                usable =
                    usable && ASN1_STRING_length(static_cast<ASN1_OCTET_STRING*>(decoded)) <= 32;
                break;
            default:
                break;
        }
        // Freed before the verdict, so an unusable extension does not leak its decoded value.
        diff::free_extension_value(extension, decoded);
        if (!usable) return false;
        // A kind's bit, and its critical bit, are added only after the extension passed.
        expected.extensions |= bit;
        if (critical) expected.critical |= bit;
    }
    return true;
}

}  // namespace

// Decodes with the library first, then with OpenSSL. When OpenSSL cannot read all of the input,
// only library acceptance is reported. Then come gates that quietly skip certificates outside the
// library's features, then the field-by-field comparison.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    DecodedCert decoded;
    const bool libraryAccepts = decoded.run(data, static_cast<uint32_t>(size)) == 0;

    ERR_clear_error();
    const unsigned char* cursor = data;
    std::unique_ptr<X509, Freer> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(size)));
    // Bytes left after the certificate count as not read, even though d2i_X509 succeeded.
    const bool opensslReads = certificate && cursor == data + size;
    diff::count(kTarget, libraryAccepts, opensslReads);
    if (!opensslReads) {
        if (libraryAccepts)
            diff::library_only(kTarget, certificate ? "bytes after the certificate"
                                                    : diff::openssl_refusal("no error"));
        ERR_clear_error();
        return 0;
    }
    ERR_clear_error();
    X509* x = certificate.get();

    // Within the library's features?
    if (!is_der(x, data, size)) return 0;
    const long version = X509_get_version(x);
    // Only versions 0 to 2 are compared.
    if (version < 0 || version > 2) return 0;
    diff::Bytes serial;
    // Serials from 1 to 128 octets, the size of the serial block.
    if (!diff::magnitude(X509_get0_serialNumber(x), serial) || serial.empty() ||
        serial.size() > 128)
        return 0;
    const X509_ALGOR* bodyAlgorithm = X509_get0_tbs_sigalg(x);
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* outerAlgorithm = nullptr;
    X509_get0_signature(&signature, &outerAlgorithm, x);
    diff::Bytes parameters, outerParameters, keyParameters;
    const uint32_t code = diff::algorithm_code(bodyAlgorithm->algorithm);
    if (code == 0 || !diff::parameters_der(bodyAlgorithm, parameters)) return 0;
    if (diff::algorithm_code(outerAlgorithm->algorithm) == 0 ||
        !diff::parameters_der(outerAlgorithm, outerParameters))
        return 0;
    // The signature must fit the library's signature block.
    if (ASN1_STRING_length(signature) > PKINOVA_CERT_SIGNATURE_SIZE) return 0;
    diff::NameFields issuer, subject;
    if (!diff::name_fields(X509_get_issuer_name(x), issuer) ||
        !diff::name_fields(X509_get_subject_name(x), subject))
        return 0;
    std::string notBefore, notAfter;
    if (!diff::caller_time(X509_get0_notBefore(x), notBefore) ||
        !diff::caller_time(X509_get0_notAfter(x), notAfter))
        return 0;
    X509_PUBKEY* publicKeyInfo = X509_get_X509_PUBKEY(x);
    ASN1_OBJECT* keyObject = nullptr;
    const unsigned char* keyBytes = nullptr;
    int keyLength = 0;
    X509_ALGOR* keyAlgorithm = nullptr;
    X509_PUBKEY_get0_param(&keyObject, &keyBytes, &keyLength, &keyAlgorithm, publicKeyInfo);
    // The key must fit the 1024-octet publicKey block.
    if (diff::algorithm_code(keyObject) == 0 || keyLength > 1024 ||
        !diff::parameters_der(keyAlgorithm, keyParameters))
        return 0;
    Expected expected;
    if (!read_extensions(x, expected)) return 0;

    // A refusal is a disagreement, unless the certificate carries a SET extension, which the
    // library may refuse.
    if (!libraryAccepts) {
        if (expected.setExtensions) return 0;
        diff::disagree(kTarget, "openssl reads it, the library refuses");
    }
    // Counted whether or not the library accepted, since the comparisons below go on either way.
    ++diff::counts().compared;
    diff::compare_number(kTarget, "version", version, decoded.version);
    // The library's serial goes through strip_zeros before it is compared with OpenSSL's
    // magnitude.
    diff::compare_bytes(kTarget, "serial", serial,
                        diff::strip_zeros(decoded.serial, decoded.serialLength).data(),
                        diff::strip_zeros(decoded.serial, decoded.serialLength).size());
    diff::compare_number(kTarget, "algorithm", code, decoded.algorithm);
    diff::compare_bytes(kTarget, "parameters", parameters, decoded.parameters,
                        decoded.parametersLength);
    diff::compare_name(kTarget, "issuer", issuer, decoded.issuer);
    diff::compare_name(kTarget, "subject", subject, decoded.subject);
    if (notBefore != decoded.notBefore || notAfter != decoded.notAfter)
        diff::disagree(kTarget, "validity: openssl " + notBefore + "-" + notAfter + ", library " +
                                    decoded.notBefore + "-" + decoded.notAfter);
    diff::compare_bytes(kTarget, "public key", diff::Bytes(keyBytes, keyBytes + keyLength),
                        decoded.publicKey, decoded.publicKeyLength);
    const uint8_t* signatureBytes = ASN1_STRING_get0_data(signature);
    diff::compare_bytes(kTarget, "signature",
                        diff::Bytes(signatureBytes, signatureBytes + ASN1_STRING_length(signature)),
                        decoded.signature, decoded.signatureLength);

    // Expected never sets these two bits, so they are cleared from the library's sets before
    // comparing.
    constexpr uint32_t kSetBits = 0x080 | 0x100;
    diff::compare_number(kTarget, "extension set", expected.extensions,
                         decoded.extensions & ~kSetBits);
    diff::compare_number(kTarget, "critical set", expected.critical, decoded.critical & ~kSetBits);
    if (expected.extensions & kKeyUsage)
        diff::compare_number(kTarget, "keyUsage", expected.keyUsage, decoded.keyUsage);
    if (expected.extensions & kNetscapeCertType)
        diff::compare_number(kTarget, "netscapeCertType", expected.netscapeCertType,
                             decoded.netscapeCertType);
    // The path length is compared here as well, so an absent one must come back as -1.
    if (expected.extensions & kBasicConstraints) {
        diff::compare_number(kTarget, "cA", expected.cA, decoded.cA);
        diff::compare_number(kTarget, "pathLength", expected.pathLength, decoded.pathLength);
    }
    if (expected.extensions & kPkup) {
        if (expected.pkupNotBefore != decoded.pkupNotBefore ||
            expected.pkupNotAfter != decoded.pkupNotAfter)
            diff::disagree(kTarget, "privateKeyUsagePeriod");
    }
    if (expected.extensions & kPolicies) {
        // All four slots are compared. A slot past the policies OpenSSL read must hold an empty
        // OID and empty text.
        for (size_t p = 0; p < 4; ++p) {
            const diff::Bytes none;
            const std::string noText;
            const bool given = p < expected.policies.size();
            diff::compare_bytes(kTarget, "policy OID", given ? expected.policies[p] : none,
                                decoded.policyOid[p], decoded.policyOidLength[p]);
            if ((given ? expected.cps[p] : noText) != decoded.policyCps[p])
                diff::disagree(kTarget, "policy CPS " + std::to_string(p));
        }
    }
    // Compared only when the certificate has an authority key identifier.
    if (expected.extensions & kAki) {
        diff::compare_bytes(kTarget, "authority serial", expected.akiSerial,
                            diff::strip_zeros(decoded.akiSerial, decoded.akiSerialLength).data(),
                            diff::strip_zeros(decoded.akiSerial, decoded.akiSerialLength).size());
        // The authority's name is compared only when a directory name was present.
        if (expected.akiName)
            diff::compare_name(kTarget, "authority issuer", expected.akiFields, decoded.aki);
    }
    // which is 0 for the issuer and 1 for the subject.
    compare_name_text(data, size, 0, X509_get_issuer_name(x));
    compare_name_text(data, size, 1, X509_get_subject_name(x));
    // Extensions are also compared by index, in raw form, whatever kinds they are.
    compare_extensions(data, size, x);
    // Read from the block that run reinterpreted, so the library's count and arrays can be
    // checked.
    const USER_PRIVATE_EXTENSIONS& privates = *decoded.privateExtensions;
    // Extensions are compared in the order OpenSSL lists them.
    diff::compare_number(kTarget, "private extensions", expected.privates.size(), privates.count);
    for (size_t p = 0; p < expected.privates.size(); ++p) {
        diff::compare_bytes(kTarget, "private OID", expected.privates[p].oid, privates.oid[p],
                            privates.oidLength[p]);
        diff::compare_bytes(kTarget, "private value", expected.privates[p].value, privates.value[p],
                            privates.valueLength[p]);
        diff::compare_number(kTarget, "private critical", expected.privates[p].critical,
                             privates.critical[p]);
    }
    return 0;
}
