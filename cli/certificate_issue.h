// What `pkinova cert` hands Crypt_Encode_Cert, and the options that fill
// its extensions.
#pragma once

#include <array>
#include <string>

#include "certificate.h"

namespace cli {

struct Issue {
    uint16_t algorithm = 3;
    Bytes serial;
    NameTexts issuer, subject, aki;
    std::string notBefore, notAfter;
    Bytes publicKey;
    uint32_t extensions = 0, critical = 0;
    Bytes akiSerial;
    std::array<Bytes, kPolicies> policyOid;
    std::array<std::string, kPolicies> policyCps;
    std::string pkupNotBefore, pkupNotAfter;
    uint8_t cA = 0;
    int32_t pathLength = -1;
    uint32_t keyUsage = 0, netscapeCertType = 0, setCertType = 0;
    Bytes hashedRootKey;
    std::string keyFile;
};

// Fills the extension part of `a` from the options; a problem is a usage error.
bool extension_options(const Arguments& args, Issue& a, std::string& problem);

}  // namespace cli
