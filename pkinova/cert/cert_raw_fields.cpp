// Parts of a certificate the flat records cannot carry, each with an explicit
// capacity: a whole name as RFC 4514 text (Crypt_Get_Name_Text_FromCert) and
// any extension as identifier, critical flag and raw value
// (Crypt_Get_Extension_FromCert). Both first decode the whole certificate as
// Crypt_Decode_Cert does, so they answer for exactly the certificates it
// accepts, and then read the part they need from the DER itself.
#include <cstdlib>
#include <cstring>

#include "cert/decoded_certificate.h"
#include "cert/scoped_packet.h"
#include "cert/x509_extensions.h"
#include "cert/x509_tbs_cert.h"
#include "core/element_list.h"
#include "core/name_text.h"
#include "core/oid_text.h"
#include "pkinova.h"

namespace {

constexpr u32 kOk = 0;
constexpr u32 kNotDecoded = 1;
constexpr u32 kNoSuchExtension = 2;
constexpr u32 kTooSmall = 3;

// Position of the issuer and the subject among the body's elements when no
// version comes first.
constexpr u32 kIssuerIndex = 2;
constexpr u32 kSubjectIndex = 4;

// The certificate's body split into its elements.
struct SplitBody {
    ScopedPacket split;
    SequenceList elements;
};

u32 split_body(const u8* certificate, u32 length, SplitBody* body) {
    if (Der_Decode_COMMON_SIGNED_PACKET(length, certificate, &body->split.packet) != 0) return 1;
    const DATA_BUFFER& tbs = body->split.packet.tbs;
    return ASN1_Decode_Sequence(tbs.length, tbs.data, body->elements.out());
}

// The chain of extensions in certificate order, found where the body decoder
// finds the [3] field.
struct ExtensionChain {
    X509_EXTN_LIST list{};
    ~ExtensionChain() { Cert_Free_X509_Extensions(&list); }
};

u32 read_extensions(const u8* certificate, u32 length, ExtensionChain* chain) {
    ScopedPacket split;
    if (Der_Decode_COMMON_SIGNED_PACKET(length, certificate, &split.packet) != 0) return 1;
    X509_TBS_CERT body;
    ini_X509_TBS_CERT(&body);
    if (Der_Decode_X509_Tbs_Cert(split.packet.tbs.length, split.packet.tbs.data, &body) != 0)
        return 1;
    u32 result = 0;
    if (body.extensionsPresent) {
        result = Cert_Decode_X509_Extensions_Begin(body.extensions.length, body.extensions.data,
                                                   &chain->list);
    }
    free_X509_TBS_CERT(&body);
    return result;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Get_Name_Text_FromCert(const uint8_t* certificate,
                                                             uint32_t certificateLength,
                                                             uint32_t which, char* text,
                                                             uint32_t capacity,
                                                             uint32_t* textLength) {
    if (which > 1 || !certificate_decodes(certificate, certificateLength)) return kNotDecoded;
    SplitBody body;
    if (split_body(certificate, certificateLength, &body) != 0) return kNotDecoded;
    // Counted as the body decoder counts them: a version comes first when any
    // element carries the [0] tag.
    X509_TBS_CERT flags;
    if (Scan_X509_Tbs_Cert(body.elements.head(), &flags) != 0) return kNotDecoded;
    const u32 skip = flags.versionPresent ? 1 : 0;
    const ASN1_SEQUENCE* name =
        body.elements.at((which == 0 ? kIssuerIndex : kSubjectIndex) + skip);
    if (!name) return kNotDecoded;

    return Name_Text_Into(name->element.length, name->element.data, text, capacity, textLength);
}

extern "C" PKINOVA_API uint32_t
Crypt_Get_Extension_FromCert(const uint8_t* certificate, uint32_t certificateLength, uint32_t index,
                             char* oidText, uint32_t oidCapacity, uint32_t* critical,
                             uint8_t* value, uint32_t valueCapacity, uint32_t* valueLength) {
    if (!certificate_decodes(certificate, certificateLength)) return kNotDecoded;
    ExtensionChain chain;
    if (read_extensions(certificate, certificateLength, &chain) != 0) return kNotDecoded;
    const X509_EXTN* node = chain.list.first;
    for (u32 i = 0; node && i < index; ++i) node = node->next;
    if (!node) return kNoSuchExtension;

    const DATA_BUFFER& oid = node->extnID.value;
    char* dotted = static_cast<char*>(std::malloc(Oid_Dotted_Room(oid.length)));
    if (!dotted) return kNotDecoded;
    u32 dottedLength = 0;
    const bool wellFormed = Oid_Dotted_Text({oid.data, oid.length}, dotted, &dottedLength);
    const DATA_BUFFER& extnValue = node->extnValue;
    u32 result = kOk;
    if (!wellFormed) {
        result = kNotDecoded;
    } else if (dottedLength >= oidCapacity || extnValue.length > valueCapacity) {
        *valueLength = extnValue.length;
        result = kTooSmall;
    } else {
        std::memcpy(oidText, dotted, dottedLength);
        oidText[dottedLength] = '\0';
        *critical = node->critical;
        if (extnValue.length != 0) std::memcpy(value, extnValue.data, extnValue.length);
        *valueLength = extnValue.length;
    }
    std::free(dotted);
    return result;
}
