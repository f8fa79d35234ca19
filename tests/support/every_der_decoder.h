// Runs one input through every DER decoder of the library, as the robustness
// tests and the fuzz target do. Each decoder must return a result without
// reading outside the input; what the successful ones return is released
// again, and the largest amount of value bytes any of them handed back is
// reported, which can never exceed the input's own size.
#pragma once

#include <algorithm>
#include <memory>
#include <span>

#include "cert/x509_extensions.h"
#include "cert/x509_tbs_cert.h"
#include "core/der_primitives.h"
#include "core/element_list.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"
#include "crl/crl_model.h"
#include "request/netscape_request.h"
#include "request/pkcs10_request.h"

// Adds up the value lengths of a decoded list by following the next links from its head, so an
// empty list counts 0; this is the figure compared with the input's size.
template <class Node>
inline u32 element_bytes(const ElementList<Node>& list) {
    u32 total = 0;
    for (const Node* node = list.head(); node; node = node->next) total += node->element.length;
    return total;
}

// The decoders of names, common fields, extensions, certificate bodies,
// revocation lists and requests. Caller records are heap blocks of their own
// size, so a write past one is seen by the address sanitizer.
inline u32 run_every_structure_decoder(std::span<const u8> input) {
    // The span's size is narrowed to 32 bits because every exported decoder takes a u32 length.
    const u32 n = static_cast<u32>(input.size());
    const u8* in = input.data();
    u32 largest = 0;

    // The name starts null and is released whether or not the decode succeeded; only a successful
    // decode is also converted into a caller record on the heap.
    X500_NAME* name = nullptr;
    if (Der_Decode_X500_Name(n, in, &name) == 0) {
        auto user = std::make_unique<USER_X500_NAME>();
        l2u_X500_NAME(name, user.get());
    }
    free_X500_NAME(name);

    // These records start zeroed and each is released on both paths, so a refused decode is
    // cleaned up the same way as an accepted one.
    X509_ALG_ID algorithm{};
    if (Der_Decode_X509_Alg_Id(n, in, &algorithm) == 0)
        largest = std::max(largest, algorithm.parameters.length);
    free_X509_ALG_ID(&algorithm);

    // The validity adds nothing to the largest count; the call is only run.
    X509_VALIDITY validity{};
    Der_Decode_Validity(n, in, &validity);

    X509_PUBLIC_KEY key{};
    if (Der_Decode_X509_Public_Key(n, in, &key) == 0)
        largest = std::max(largest, key.subjectPublicKey.length);
    free_X509_PUBLIC_KEY(&key);

    // The unique identifier decoders take a writable pointer but only read.
    for (auto decoder : {Der_Decode_X509_issuerUniqueID, Der_Decode_X509_subjectUniqueID}) {
        BIT_DATA_BUFFER id{};
        if (decoder(n, const_cast<u8*>(in), &id) == 0) largest = std::max(largest, id.length);
        free_BIT_DATA_BUFFER(&id);
    }

    // A signed packet hands back two byte strings, and both count toward the largest.
    COMMON_SIGNED_PACKET packet{};
    if (Der_Decode_COMMON_SIGNED_PACKET(n, in, &packet) == 0)
        largest = std::max({largest, packet.tbs.length, packet.signature.length});
    free_COMMON_SIGNED_PACKET(&packet);

    // Extensions go through two decoders: the linked form, released at once, and l2u_extensions,
    // which fills a heap record of its own size.
    X509_EXTN* extensions = nullptr;
    Der_Decode_X509_Extn(n, in, &extensions);
    free_X509_EXTN(extensions);
    auto extensionInfo = std::make_unique<CERT_EXTN_INFO>();
    l2u_extensions(n, in, extensionInfo.get());

    // The certificate body is prepared with its init call before decoding rather than zeroed.
    X509_TBS_CERT body;
    ini_X509_TBS_CERT(&body);
    if (Der_Decode_X509_Tbs_Cert(n, in, &body) == 0)
        largest = std::max(largest, body.extensions.length);
    free_X509_TBS_CERT(&body);
    auto cert = std::make_unique<USER_X509_TBS_CERT>();
    // The d2c_ decoders take the input pointer before its length, the reverse of the Der_ ones.
    d2c_USER_X509_TBS_CERT(in, n, cert.get());
    USER_X509_ALG_ID signatureAlgorithm{};
    // The signature goes into a heap block of exactly kCertSignatureSize, so an overlong write is
    // caught.
    auto signature = std::make_unique<u8[]>(kCertSignatureSize);
    u32 signatureLength = 0;
    if (d2c_USER_X509_CERT(in, n, cert.get(), &signatureAlgorithm, signature.get(),
                           &signatureLength) == 0)
        largest = std::max(largest, signatureLength);

    auto crl = std::make_unique<USER_crlTbsCertList_INFO>();
    // Only an accepted list has revoked entries to release.
    if (d2c_USER_crlTbsCertList(n, in, crl.get()) == 0)
        free_USER_revokedCert_INFO(crl->revokedCertificates);

    PKCS10_CERT_REQ_INFO request;
    ini_PKCS10_CERT_REQ_INFO(&request);
    Der_Decode_PKCS10_CERT_REQ_INFO(n, in, &request);
    free_PKCS10_CERT_REQ_INFO(&request);
    auto pkcs10 = std::make_unique<USER_PKCS10_CERT_REQ_INFO>();
    // This one request signature block, together with signatureAlgorithm and signatureLength, is
    // shared by the PKCS#10 and Netscape decoders, and each success overwrites the length before
    // it is counted.
    auto requestSignature = std::make_unique<u8[]>(kRequestSignatureSize);
    if (d2c_USER_PKCS10_CERT_REQ(in, n, pkcs10.get(), &signatureAlgorithm, requestSignature.get(),
                                 &signatureLength) == 0)
        largest = std::max(largest, signatureLength);

    NETSCAPE_CERT_REQ_INFO netscape;
    ini_NETSCAPE_CERT_REQ_INFO(&netscape);
    Der_Decode_NETSCAPE_CERT_REQ_INFO(n, in, &netscape);
    free_NETSCAPE_CERT_REQ_INFO(&netscape);
    auto spkac = std::make_unique<USER_NETSCAPE_CERT_REQ_INFO>();
    if (d2c_USER_NETSCAPE_CERT_REQ(in, n, spkac.get(), &signatureAlgorithm, requestSignature.get(),
                                   &signatureLength) == 0)
        largest = std::max(largest, signatureLength);
    // The largest value length among the structure decoders that succeeded, or 0 when none did.
    return largest;
}

// The primitive decoders run first and the structure decoders last, and the larger of their two
// counts is returned.
inline u32 run_every_der_decoder(std::span<const u8> input) {
    const u32 n = static_cast<u32>(input.size());
    const u8* in = input.data();
    u32 largest = 0;

    using ByteDecoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
    // All eleven share one signature, taking a length, an input and a DATA_BUFFER, and each gets a
    // fresh ScopedBuffer on every pass.
    for (ByteDecoder decoder :
         {ASN1_Decode_Integer, ASN1_Decode_PrintableString, ASN1_Decode_IA5String,
          ASN1_Decode_T61String, ASN1_Decode_Octet_String, ASN1_Decode_UTCTime,
          ASN1_Decode_GeneralizedTime, ASN1_Decode_BMPString, Der_Decode_Version,
          Der_Decode_serialNumber, Der_Decode_PKCS10_Version}) {
        ScopedBuffer out;
        if (decoder(n, in, out.get()) == 0) largest = std::max(largest, out.length());
    }
    ASN1_OBJECT_ID oid{};
    if (ASN1_Decode_Object(n, in, &oid) == 0) largest = std::max(largest, oid.value.length);
    free_ASN1_OBJECT_ID(&oid);
    BIT_DATA_BUFFER bits{};
    if (ASN1_Decode_Bit_String(n, in, &bits) == 0) largest = std::max(largest, bits.length);
    free_BIT_DATA_BUFFER(&bits);
    u8 flag = 0;
    // The boolean has no length to count; the call is only run.
    ASN1_Decode_Boolean(n, in, &flag);

    SequenceList sequence;
    if (ASN1_Decode_Sequence(n, in, sequence.out()) == 0) {
        largest = std::max(largest, element_bytes(sequence));
        // One level deeper, as the structure decoders walk.
        for (const ASN1_SEQUENCE* node = sequence.head(); node; node = node->next) {
            SequenceList inner;
            // Each element of an accepted sequence is decoded again as a sequence of its own,
            // using only that element's bytes.
            if (ASN1_Decode_Sequence(node->element.length, node->element.data, inner.out()) == 0) {
                largest = std::max(largest, element_bytes(inner));
            }
        }
    }
    SetList set;
    if (ASN1_Decode_Set(n, in, set.out()) == 0) largest = std::max(largest, element_bytes(set));
    ScopedBuffer inner;
    u8 tag = 0;
    // The explicit tag decoder writes the tag number to tag and the enclosed content to inner;
    // only the content's length counts.
    if (ASN1_Decode_Explicit_Tag(n, in, inner.get(), &tag) == 0)
        largest = std::max(largest, inner.length());
    return std::max(largest, run_every_structure_decoder(input));
}
