// Certificates as today's CAs issue them, read by the library and by OpenSSL:
// a corpus that make_current_corpus.sh makes with openssl and certtool, and
// every certificate in /etc/ssl/certs. Each must decode with
// Crypt_Decode_Cert, and every field the library returns must agree with
// OpenSSL's reading of the same DER: version, serial, validity, signature
// algorithm name, public key, the sixteen name fields and the whole names
// (against X509_NAME_print_ex in the RFC 2253 mode of openssl x509
// -nameopt RFC2253, with UTF-8 output), every extension raw, and the key
// usage, basic constraints, policies and authority key identifier it decodes.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cert/cert_calls.h"
#include "openssl_workspace.h"
#include "system_store.h"

namespace {

struct Certificate {
    std::string name;
    Bytes der;
};

class CurrentCertificates : public OpensslWorkspace {
protected:
    CurrentCertificates() : OpensslWorkspace("pkinova-current-certs") {}
};

std::vector<Certificate> corpus_certificates(const std::filesystem::path& folder) {
    std::vector<Certificate> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.push_back(
            {entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
    }
    return out;
}

std::vector<Certificate> system_certificates() {
    std::vector<Certificate> out;
    for (StoreCertificate& certificate : system_store_certificates())
        out.push_back({std::move(certificate.name), std::move(certificate.der)});
    return out;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

// The name as openssl x509 -nameopt RFC2253 prints it, with UTF-8 output.
std::string openssl_name_text(const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    std::string text = bio_text(bio);
    BIO_free(bio);
    return text;
}

std::string library_name_text(const Bytes& der, uint32_t which) {
    std::vector<char> text(8192);
    uint32_t length = 0;
    const uint32_t result = Crypt_Get_Name_Text_FromCert(
        der.data(), size32(der), which, text.data(), static_cast<uint32_t>(text.size()), &length);
    return result == 0 ? std::string(text.data(), length)
                       : "<result " + std::to_string(result) + ">";
}

std::string time_text(const ASN1_TIME* time) {
    std::tm tm{};
    if (ASN1_TIME_to_tm(time, &tm) != 1) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

Bytes string_bytes(const ASN1_STRING* s) {
    return Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
}

// What a caller field holds for a name attribute: the attribute of the
// first place in its RDN, the last one of the name under 256 octets; a
// UniversalString as UTF-8, a BMPString empty (no national table is set
// here), every other string's octets as they stand.
std::string expected_field(const X509_NAME* name, int nid) {
    std::string field;
    int previousSet = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const int set = X509_NAME_ENTRY_set(entry);
        const bool firstOfRdn = set != previousSet;
        previousSet = set;
        if (!firstOfRdn || OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)) != nid) continue;
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
        std::string text;
        if (ASN1_STRING_type(value) == V_ASN1_UNIVERSALSTRING) {
            unsigned char* utf8 = nullptr;
            const int n = ASN1_STRING_to_UTF8(&utf8, value);
            text.assign(reinterpret_cast<char*>(utf8), n > 0 ? static_cast<size_t>(n) : 0);
            OPENSSL_free(utf8);
        } else if (ASN1_STRING_type(value) != V_ASN1_BMPSTRING) {
            const Bytes octets = string_bytes(value);
            text.assign(octets.begin(), octets.end());
        }
        if (text.size() < 256) field = text;
    }
    return field;
}

std::string utf8_of(const ASN1_STRING* s) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    std::string text(reinterpret_cast<char*>(utf8), n > 0 ? static_cast<size_t>(n) : 0);
    OPENSSL_free(utf8);
    return text;
}

// The qualifier text the library reports for a policy.
std::string expected_qualifier(const POLICYINFO* policy) {
    const STACK_OF(POLICYQUALINFO)* qualifiers = policy->qualifiers;
    if (!qualifiers || sk_POLICYQUALINFO_num(qualifiers) == 0) return "";
    const POLICYQUALINFO* notice = nullptr;
    for (int i = 0; i < sk_POLICYQUALINFO_num(qualifiers); ++i) {
        const POLICYQUALINFO* q = sk_POLICYQUALINFO_value(qualifiers, i);
        if (OBJ_obj2nid(q->pqualid) == NID_id_qt_unotice && !notice) notice = q;
    }
    if (!notice) return utf8_of(sk_POLICYQUALINFO_value(qualifiers, 0)->d.cpsuri);
    for (int i = 0; i < sk_POLICYQUALINFO_num(qualifiers); ++i) {
        const POLICYQUALINFO* q = sk_POLICYQUALINFO_value(qualifiers, i);
        if (OBJ_obj2nid(q->pqualid) == NID_id_qt_cps) return utf8_of(q->d.cpsuri);
    }
    const USERNOTICE* text = notice->d.usernotice;
    return text->exptext ? utf8_of(text->exptext) : "";
}

// Field-by-field agreement of one certificate; returns the disagreements.
std::vector<std::string> compare(const Bytes& der, X509* x) {
    std::vector<std::string> out;
    const auto check = [&](const std::string& what, const auto& ours, const auto& theirs) {
        if (!(ours == theirs)) {
            std::ostringstream line;
            line << what << ": library " << testing::PrintToString(ours) << ", OpenSSL "
                 << testing::PrintToString(theirs);
            out.push_back(line.str());
        }
    };
    DecodedCert d;
    if (decode_cert(der, d) != 0) return {"does not decode"};

    check("version", d.version, static_cast<uint32_t>(X509_get_version(x)));
    check("serial", d.serial.prefix(d.serialLength), string_bytes(X509_get0_serialNumber(x)));
    check("notBefore", d.notBefore.str(), time_text(X509_get0_notBefore(x)));
    check("notAfter", d.notAfter.str(), time_text(X509_get0_notAfter(x)));
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x);
    check("public key", d.publicKey.prefix(d.publicKeyLength), string_bytes(key));

    Guarded<PKINOVA_CERT_ITEM_SIZE> algorithm;
    uint32_t algorithmLength = 0;
    Crypt_Get_Char_Info_FromCert(der.data(), size32(der), 3, algorithm.text(), &algorithmLength);
    const X509_ALGOR* tbsAlgorithm = X509_get0_tbs_sigalg(x);
    const ASN1_OBJECT* algorithmOid = nullptr;
    X509_ALGOR_get0(&algorithmOid, nullptr, nullptr, tbsAlgorithm);
    check("signature algorithm", std::string(algorithm.text(), algorithmLength),
          std::string(OBJ_nid2ln(OBJ_obj2nid(algorithmOid))));

    check("issuer text", library_name_text(der, 0), openssl_name_text(X509_get_issuer_name(x)));
    check("subject text", library_name_text(der, 1), openssl_name_text(X509_get_subject_name(x)));
    const int fieldNids[16] = {NID_countryName,
                               NID_organizationName,
                               NID_organizationalUnitName,
                               NID_stateOrProvinceName,
                               NID_commonName,
                               NID_localityName,
                               NID_title,
                               NID_surname,
                               NID_givenName,
                               NID_initials,
                               NID_pkcs9_emailAddress,
                               NID_postalAddress,
                               NID_postalCode,
                               NID_postOfficeBox,
                               NID_telephoneNumber,
                               NID_telexNumber};
    for (int i = 0; i < 16; ++i) {
        check("issuer field " + std::to_string(i), d.issuer[i].str(),
              expected_field(X509_get_issuer_name(x), fieldNids[i]));
        check("subject field " + std::to_string(i), d.subject[i].str(),
              expected_field(X509_get_subject_name(x), fieldNids[i]));
    }

    // Every extension, raw and in order.
    const int count = X509_get_ext_count(x);
    for (int i = 0; i <= count; ++i) {
        char oid[128];
        uint32_t critical = 0, valueLength = 0;
        std::vector<uint8_t> value(65536);
        const uint32_t result = Crypt_Get_Extension_FromCert(
            der.data(), size32(der), static_cast<uint32_t>(i), oid, sizeof oid, &critical,
            value.data(), size32(value), &valueLength);
        if (i == count) {
            check("extension past the last", result, 2u);
            break;
        }
        X509_EXTENSION* extension = X509_get_ext(x, i);
        char theirs[128];
        OBJ_obj2txt(theirs, sizeof theirs, X509_EXTENSION_get_object(extension), 1);
        check("extension " + std::to_string(i) + " result", result, 0u);
        check("extension " + std::to_string(i) + " oid", std::string(oid), std::string(theirs));
        check("extension " + std::to_string(i) + " critical", critical,
              static_cast<uint32_t>(X509_EXTENSION_get_critical(extension)));
        value.resize(valueLength);
        check("extension " + std::to_string(i) + " value", Bytes(value.begin(), value.end()),
              string_bytes(X509_EXTENSION_get_data(extension)));
    }

    // The extensions the record carries.
    const auto has = [&](int nid) { return X509_get_ext_by_NID(x, nid, -1) >= 0; };
    check("keyUsage present", (d.extensions & 0x002) != 0, has(NID_key_usage));
    if (has(NID_key_usage)) {
        const uint32_t usage = X509_get_key_usage(x);
        uint32_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= (usage & (0x80u >> i)) ? 1u << i : 0;
        if (usage & KU_DECIPHER_ONLY) bits |= 0x100;
        check("keyUsage", d.keyUsage, bits);
    }
    check("basicConstraints present", (d.extensions & 0x010) != 0, has(NID_basic_constraints));
    if (auto* bc = static_cast<BASIC_CONSTRAINTS*>(
            X509_get_ext_d2i(x, NID_basic_constraints, nullptr, nullptr))) {
        check("cA", d.cA, bc->ca ? 1u : 0u);
        check("pathLength", d.pathLength,
              bc->pathlen ? static_cast<int32_t>(ASN1_INTEGER_get(bc->pathlen)) : -1);
        BASIC_CONSTRAINTS_free(bc);
    }
    check("policies present", (d.extensions & 0x008) != 0, has(NID_certificate_policies));
    if (auto* policies = static_cast<CERTIFICATEPOLICIES*>(
            X509_get_ext_d2i(x, NID_certificate_policies, nullptr, nullptr))) {
        for (int i = 0; i < sk_POLICYINFO_num(policies) && i < 4; ++i) {
            const POLICYINFO* policy = sk_POLICYINFO_value(policies, i);
            const Bytes oid(OBJ_get0_data(policy->policyid),
                            OBJ_get0_data(policy->policyid) + OBJ_length(policy->policyid));
            check("policy " + std::to_string(i), d.policies[i].oid.prefix(d.policies[i].oidLength),
                  oid);
            check("policy qualifier " + std::to_string(i), d.policies[i].cps.str(),
                  expected_qualifier(policy));
        }
        CERTIFICATEPOLICIES_free(policies);
    }
    check("authorityKeyIdentifier present", (d.extensions & 0x001) != 0,
          has(NID_authority_key_identifier));
    if (auto* aki = static_cast<AUTHORITY_KEYID*>(
            X509_get_ext_d2i(x, NID_authority_key_identifier, nullptr, nullptr))) {
        check("aki serial", d.akiSerial.prefix(d.akiSerialLength),
              aki->serial ? string_bytes(aki->serial) : Bytes{});
        AUTHORITY_KEYID_free(aki);
    }
    return out;
}

TEST_F(CurrentCertificates, EveryCertificateDecodesAndAgreesWithOpenSsl) {
    const std::string script =
        std::string(KIT_SOURCE_DIR) + "/tests/interop/make_current_corpus.sh";
    const std::string corpus = path("corpus");
    const std::string command = "bash '" + script + "' '" + corpus + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<Certificate> certificates = corpus_certificates(corpus + "/certs");
    const size_t made = certificates.size();
    ASSERT_GE(made, 15u);
    for (Certificate& c : system_certificates()) certificates.push_back(std::move(c));

    size_t decoded = 0, agreeing = 0;
    std::map<std::string, size_t> refused;
    for (const Certificate& c : certificates) {
        SCOPED_TRACE(c.name);
        const unsigned char* p = c.der.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(c.der.size()));
        ASSERT_NE(x, nullptr);
        const std::vector<std::string> disagreements = compare(c.der, x);
        X509_free(x);
        if (disagreements.size() == 1 && disagreements[0] == "does not decode") {
            DecodedCert d;
            decode_cert(c.der, d);
            const std::string reason = error_stack().substr(0, error_stack().find('\n'));
            ++refused[reason];
            ADD_FAILURE() << "refused: " << reason;
            continue;
        }
        ++decoded;
        if (disagreements.empty()) ++agreeing;
        for (const std::string& line : disagreements) ADD_FAILURE() << line;
    }
    std::cout << "current certificates: " << certificates.size() << " (" << made << " made, "
              << certificates.size() - made << " from /etc/ssl/certs); " << decoded << " decoded, "
              << agreeing << " agreeing with OpenSSL in every field\n";
    for (const auto& [reason, n] : refused)
        std::cout << "  refused " << n << ": " << reason << "\n";
}

}  // namespace
