// Revocation lists read by OpenSSL (d2i_X509_CRL) and by the staged reader
// (Crypt_Decode_Crl_Init, every Crypt_Decode_Crl_Update, Crypt_Decode_Crl_Final).
// Where OpenSSL reads a DER list within the library's features, the library
// must read it too, with the same version, algorithm, parameters, issuer,
// times, entries (serial, date, reason, invalidity date) and list extensions.
//
// The library writes and reads the reason of an entry as a BIT STRING of
// reason flags, where OpenSSL has an ENUMERATED code: an entry reason in
// OpenSSL's form is outside the library's features, one in the library's
// form is compared flag by flag.
#include <openssl/x509v3.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "diff_common.h"
#include "exact_room.h"
#include "pkinova.h"

namespace {

constexpr const char* kTarget = "diff_crl";

struct Entry {
    diff::Bytes serial;
    std::string date;
    uint32_t selector = 0, critical = 0, reason = 0;
    std::string invalidity;
};

struct Decoded {
    ExactRoom room;
    uint32_t version = 0, algorithm = 0, parametersLength = 0;
    uint8_t* parameters = nullptr;
    char *issuer[16], *thisUpdate, *nextUpdate;
    std::vector<Entry> entries;
    uint32_t selector = 0, critical = 0, akiSerialLength = 0, numberLength = 0;
    char* aki[16];
    uint8_t *akiSerial, *number;
    bool finalRead = false;

    bool run(const uint8_t* data, size_t size) {
        parameters = room.bytes(1024);
        for (auto& text : issuer) text = room.text(256);
        thisUpdate = room.text(15);
        nextUpdate = room.text(15);
        uint32_t handle = 0;
        if (Crypt_Decode_Crl_Init(&handle, data, static_cast<int32_t>(size), &version, &algorithm,
                                  parameters, &parametersLength, issuer[0], issuer[1], issuer[2],
                                  issuer[3], issuer[4], issuer[5], issuer[6], issuer[7], issuer[8],
                                  issuer[9], issuer[10], issuer[11], issuer[12], issuer[13],
                                  issuer[14], issuer[15], thisUpdate, nextUpdate) != 0)
            return false;
        for (;;) {
            uint8_t* serial = room.bytes(128);
            char* date = room.text(15);
            char* invalidity = room.text(64);
            uint32_t serialLength = 0;
            Entry entry;
            if (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &entry.selector,
                                        &entry.critical, &entry.reason, invalidity) != 0)
                break;
            entry.serial = diff::strip_zeros(serial, serialLength);
            entry.date = date;
            if (entry.selector & PKINOVA_CRL_INVALIDITY_DATE) entry.invalidity = invalidity;
            entries.push_back(entry);
        }
        for (auto& text : aki) text = room.text(256);
        akiSerial = room.bytes(128);
        number = room.bytes(128);
        finalRead = Crypt_Decode_Crl_Final(handle, &selector, &critical, aki[0], aki[1], aki[2],
                                           aki[3], aki[4], aki[5], aki[6], aki[7], aki[8], aki[9],
                                           aki[10], aki[11], aki[12], aki[13], aki[14], aki[15],
                                           akiSerial, &akiSerialLength, number, &numberLength) == 0;
        return true;
    }
};

struct Freer {
    void operator()(X509_CRL* x) const { X509_CRL_free(x); }
};

bool is_der(X509_CRL* crl, const uint8_t* data, size_t size, diff::Bytes& tbs) {
    unsigned char* body = nullptr;
    const int bodyLength = i2d_re_X509_CRL_tbs(crl, &body);
    if (bodyLength <= 0) return false;
    tbs.assign(body, body + bodyLength);
    OPENSSL_free(body);
    return diff::encodes_to_input(crl, i2d_X509_CRL, data, size);
}

// The body's own signature field: the element after the optional version.
X509_ALGOR* body_algorithm(const diff::Bytes& tbs) {
    const unsigned char* cursor = tbs.data();
    long length = 0;
    int tag = 0, xclass = 0;
    if (ASN1_get_object(&cursor, &length, &tag, &xclass, static_cast<long>(tbs.size())) & 0x80)
        return nullptr;
    const unsigned char* element = cursor;
    if (ASN1_get_object(&cursor, &length, &tag, &xclass, tbs.data() + tbs.size() - element) & 0x80)
        return nullptr;
    if (tag == V_ASN1_INTEGER) {
        element = cursor + length;
    }
    return d2i_X509_ALGOR(nullptr, &element, tbs.data() + tbs.size() - element);
}

// The reason flags of a reason extension in the library's form: named bits 0
// to 6 give the flags 1 to 64, named bit 8 the flag 128. False when the value
// is not a BIT STRING of at most two octets.
bool reason_flags(const ASN1_OCTET_STRING* value, uint32_t& flags) {
    const unsigned char* cursor = ASN1_STRING_get0_data(value);
    const unsigned char* end = cursor + ASN1_STRING_length(value);
    ASN1_BIT_STRING* bits = d2i_ASN1_BIT_STRING(nullptr, &cursor, end - cursor);
    if (bits == nullptr) return false;
    unsigned char* der = nullptr;
    const int derLength = i2d_ASN1_BIT_STRING(bits, &der);
    const bool usable = cursor == end && ASN1_STRING_length(bits) <= 2 &&
                        derLength == ASN1_STRING_length(value) &&
                        std::memcmp(der, ASN1_STRING_get0_data(value), derLength) == 0;
    OPENSSL_free(der);
    flags = 0;
    for (int n = 0; n < 7; ++n)
        if (ASN1_BIT_STRING_get_bit(bits, n)) flags |= 1u << n;
    if (ASN1_BIT_STRING_get_bit(bits, 8)) flags |= 128;
    ASN1_BIT_STRING_free(bits);
    return usable;
}

bool generalized_text(const ASN1_OCTET_STRING* value, std::string& text) {
    const unsigned char* cursor = ASN1_STRING_get0_data(value);
    const unsigned char* end = cursor + ASN1_STRING_length(value);
    ASN1_GENERALIZEDTIME* time = d2i_ASN1_GENERALIZEDTIME(nullptr, &cursor, end - cursor);
    if (time == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                ASN1_STRING_length(time));
    unsigned char* der = nullptr;
    const int derLength = i2d_ASN1_GENERALIZEDTIME(time, &der);
    const bool same = derLength == ASN1_STRING_length(value) &&
                      std::memcmp(der, ASN1_STRING_get0_data(value), derLength) == 0;
    OPENSSL_free(der);
    ASN1_GENERALIZEDTIME_free(time);
    return same && cursor == end && text.size() < 64 && text.find('\0') == std::string::npos;
}

// A non-critical extension of a type the registry does not know, which the
// library passes over in entry and list extensions alike.
bool passed_over(X509_EXTENSION* extension) {
    return !X509_EXTENSION_get_critical(extension) &&
           diff::registry_number(diff::object_octets(X509_EXTENSION_get_object(extension))) == 0;
}

bool read_entry(const X509_REVOKED* revoked, Entry& entry) {
    if (!diff::magnitude(X509_REVOKED_get0_serialNumber(revoked), entry.serial) ||
        entry.serial.empty() || entry.serial.size() > 128 ||
        !diff::caller_time(X509_REVOKED_get0_revocationDate(revoked), entry.date))
        return false;
    const STACK_OF(X509_EXTENSION)* list = X509_REVOKED_get0_extensions(revoked);
    for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
        X509_EXTENSION* extension = sk_X509_EXTENSION_value(list, i);
        if (passed_over(extension)) continue;
        const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
        const uint32_t bit = nid == NID_crl_reason        ? PKINOVA_CRL_REASON
                             : nid == NID_invalidity_date ? PKINOVA_CRL_INVALIDITY_DATE
                                                          : 0;
        if (bit == 0 || (entry.selector & bit)) return false;
        entry.selector |= bit;
        if (X509_EXTENSION_get_critical(extension)) entry.critical |= bit;
        const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
        if (bit == PKINOVA_CRL_REASON ? !reason_flags(value, entry.reason)
                                      : !generalized_text(value, entry.invalidity))
            return false;
    }
    return true;
}

struct ListExtensions {
    uint32_t selector = 0, critical = 0;
    diff::Bytes number, akiSerial;
    bool akiName = false;
    diff::NameFields akiFields;
};

bool read_list_extensions(const X509_CRL* crl, ListExtensions& expected) {
    const STACK_OF(X509_EXTENSION)* list = X509_CRL_get0_extensions(crl);
    for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
        X509_EXTENSION* extension = sk_X509_EXTENSION_value(list, i);
        if (passed_over(extension)) continue;
        const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
        const uint32_t bit = nid == NID_crl_number ? PKINOVA_CRL_NUMBER
                             : nid == NID_authority_key_identifier
                                 ? PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER
                                 : 0;
        if (bit == 0 || (expected.selector & bit)) return false;
        expected.selector |= bit;
        if (X509_EXTENSION_get_critical(extension)) expected.critical |= bit;
        void* decoded = X509V3_EXT_d2i(extension);
        if (decoded == nullptr) return false;
        bool usable = diff::value_is_der(extension, decoded);
        if (bit == PKINOVA_CRL_NUMBER) {
            usable = usable &&
                     diff::magnitude(static_cast<ASN1_INTEGER*>(decoded), expected.number) &&
                     !expected.number.empty() && expected.number.size() <= 128;
        } else {
            auto* aki = static_cast<AUTHORITY_KEYID*>(decoded);
            if (!diff::authority_key_usable(aki, expected.akiSerial)) usable = false;
            const int names = aki->issuer ? sk_GENERAL_NAME_num(aki->issuer) : 0;
            if (names > 8) usable = false;
            for (int n = 0; usable && n < names; ++n) {
                const GENERAL_NAME* name = sk_GENERAL_NAME_value(aki->issuer, n);
                diff::NameFields fields;
                usable =
                    name->type == GEN_DIRNAME && diff::name_fields(name->d.directoryName, fields);
                if (usable && !expected.akiName) {
                    expected.akiName = true;
                    expected.akiFields = fields;
                }
            }
        }
        diff::free_extension_value(extension, decoded);
        if (!usable) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Decoded decoded;
    const bool libraryAccepts = decoded.run(data, size);

    ERR_clear_error();
    const unsigned char* cursor = data;
    std::unique_ptr<X509_CRL, Freer> crl(d2i_X509_CRL(nullptr, &cursor, static_cast<long>(size)));
    const bool opensslReads = crl && cursor == data + size;
    diff::count(kTarget, libraryAccepts, opensslReads);
    if (!opensslReads) {
        if (libraryAccepts)
            diff::library_only(kTarget,
                               crl ? "bytes after the list" : diff::openssl_refusal("no error"));
        ERR_clear_error();
        return 0;
    }
    ERR_clear_error();
    X509_CRL* x = crl.get();

    diff::Bytes tbs;
    if (!is_der(x, data, size, tbs)) return 0;
    const long version = X509_CRL_get_version(x);
    if (version < 0 || version > 1) return 0;
    std::unique_ptr<X509_ALGOR, void (*)(X509_ALGOR*)> bodyAlgorithm(body_algorithm(tbs),
                                                                     X509_ALGOR_free);
    if (!bodyAlgorithm) return 0;
    const uint32_t code = diff::algorithm_code(bodyAlgorithm->algorithm);
    diff::Bytes parameters, outerParameters;
    if (code == 0 || !diff::parameters_der(bodyAlgorithm.get(), parameters)) return 0;
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* outerAlgorithm = nullptr;
    X509_CRL_get0_signature(x, &signature, &outerAlgorithm);
    if (diff::algorithm_code(outerAlgorithm->algorithm) == 0 ||
        !diff::parameters_der(outerAlgorithm, outerParameters) ||
        ASN1_STRING_length(signature) > PKINOVA_CERT_SIGNATURE_SIZE)
        return 0;
    diff::NameFields issuer;
    if (!diff::name_fields(X509_CRL_get_issuer(x), issuer)) return 0;
    std::string thisUpdate, nextUpdate;
    if (!diff::caller_time(X509_CRL_get0_lastUpdate(x), thisUpdate)) return 0;
    if (X509_CRL_get0_nextUpdate(x) != nullptr &&
        !diff::caller_time(X509_CRL_get0_nextUpdate(x), nextUpdate))
        return 0;
    std::vector<Entry> entries;
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(x);
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
        Entry entry;
        if (!read_entry(sk_X509_REVOKED_value(revoked, i), entry)) return 0;
        entries.push_back(entry);
    }
    ListExtensions listExtensions;
    if (!read_list_extensions(x, listExtensions)) return 0;

    if (!libraryAccepts) diff::disagree(kTarget, "openssl reads it, the library refuses");
    ++diff::counts().compared;
    if (!decoded.finalRead) diff::disagree(kTarget, "the library's final step fails");
    diff::compare_number(kTarget, "version", version, decoded.version);
    diff::compare_number(kTarget, "algorithm", code, decoded.algorithm);
    diff::compare_bytes(kTarget, "parameters", parameters, decoded.parameters,
                        decoded.parametersLength);
    diff::compare_name(kTarget, "issuer", issuer, decoded.issuer);
    if (thisUpdate != decoded.thisUpdate || nextUpdate != decoded.nextUpdate)
        diff::disagree(kTarget, "updates: openssl " + thisUpdate + "/" + nextUpdate + ", library " +
                                    decoded.thisUpdate + "/" + decoded.nextUpdate);
    diff::compare_number(kTarget, "entries", entries.size(), decoded.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& want = entries[i];
        const Entry& got = decoded.entries[i];
        diff::compare_bytes(kTarget, "entry serial", want.serial, got.serial.data(),
                            got.serial.size());
        if (want.date != got.date)
            diff::disagree(kTarget, "entry date: openssl " + want.date + ", library " + got.date);
        diff::compare_number(kTarget, "entry extensions", want.selector, got.selector);
        diff::compare_number(kTarget, "entry critical", want.critical, got.critical);
        if (want.selector & PKINOVA_CRL_REASON)
            diff::compare_number(kTarget, "entry reason", want.reason, got.reason);
        if (want.invalidity != got.invalidity)
            diff::disagree(kTarget, "invalidity date: openssl " + want.invalidity + ", library " +
                                        got.invalidity);
    }
    diff::compare_number(kTarget, "list extensions", listExtensions.selector, decoded.selector);
    diff::compare_number(kTarget, "list critical", listExtensions.critical, decoded.critical);
    if (listExtensions.selector & PKINOVA_CRL_NUMBER)
        diff::compare_bytes(kTarget, "CRL number", listExtensions.number,
                            diff::strip_zeros(decoded.number, decoded.numberLength).data(),
                            diff::strip_zeros(decoded.number, decoded.numberLength).size());
    if (listExtensions.selector & PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER) {
        diff::compare_bytes(kTarget, "authority serial", listExtensions.akiSerial,
                            diff::strip_zeros(decoded.akiSerial, decoded.akiSerialLength).data(),
                            diff::strip_zeros(decoded.akiSerial, decoded.akiSerialLength).size());
        if (listExtensions.akiName)
            diff::compare_name(kTarget, "authority issuer", listExtensions.akiFields, decoded.aki);
    }
    return 0;
}
