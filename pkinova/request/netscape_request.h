// Netscape SignedPublicKeyAndChallenge requests: a public key and a
// challenge text signed with the matching private key. They are only read;
// the signature is taken apart but neither checked nor handed out.
#pragma once

#include "cert/x509_tbs_cert.h"
#include "core/oid_registry.h"
#include "core/types.h"
#include "core/x509_fields.h"
#include "request/signed_request.h"

// The caller-side challenge field: at most 33 characters and the NUL.
inline constexpr u32 kChallengeSize = 34;

// Caller-side request body.
struct USER_NETSCAPE_CERT_REQ_INFO {
    USER_X509_PUBLIC_KEY subjectPublicKeyInfo;
    char challenge[kChallengeSize];
};

// Internal request body.
struct NETSCAPE_CERT_REQ_INFO {
    X509_PUBLIC_KEY subjectPublicKeyInfo;
    DATA_BUFFER challenge;  // content octets of the IA5String
};

u32 Der_Decode_NETSCAPE_CERT_REQ_INFO(u32 length, const u8* encoding, NETSCAPE_CERT_REQ_INFO* body);
u32 l2u_USER_NETSCAPE_CERT_REQ_INFO(const NETSCAPE_CERT_REQ_INFO* body,
                                    USER_NETSCAPE_CERT_REQ_INFO* user);
void l2u_challenge(u32 length, const u8* octets, char* challenge);
u32 d2c_USER_NETSCAPE_CERT_REQ_INFO(const u8* der, u32 derLength,
                                    USER_NETSCAPE_CERT_REQ_INFO* user);
// signature must hold kRequestSignatureSize octets; a longer one is refused.
u32 d2c_USER_NETSCAPE_CERT_REQ(const u8* der, u32 derLength, USER_NETSCAPE_CERT_REQ_INFO* user,
                               USER_X509_ALG_ID* signatureAlgorithm, u8* signature,
                               u32* signatureLength);

u32 ini_NETSCAPE_CERT_REQ_INFO(NETSCAPE_CERT_REQ_INFO* body);
u32 free_NETSCAPE_CERT_REQ_INFO(NETSCAPE_CERT_REQ_INFO* body);
void ini_USER_NETSCAPE_CERT_REQ_INFO(USER_NETSCAPE_CERT_REQ_INFO* user);
