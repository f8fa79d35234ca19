// The certificates of the system's store, /etc/ssl/certs: what real CAs
// issue, for the interop tests that read them beside OpenSSL.
#pragma once

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/bytes.h"

struct StoreCertificate {
    std::string name;
    Bytes der;
};

// Every PEM certificate file of the store, once: the store links its files
// under their names and again under hashed names. Empty without a store.
inline std::vector<StoreCertificate> system_store_certificates() {
    std::vector<StoreCertificate> out;
    const std::filesystem::path store = "/etc/ssl/certs";
    if (!std::filesystem::exists(store)) return out;
    std::set<std::filesystem::path> seen;
    for (const auto& entry : std::filesystem::directory_iterator(store)) {
        if (entry.path().extension() != ".pem") continue;
        std::error_code error;
        if (!seen.insert(std::filesystem::canonical(entry.path(), error)).second) continue;
        FILE* file = std::fopen(entry.path().c_str(), "r");
        if (!file) continue;
        X509* x = PEM_read_X509(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (!x) continue;
        unsigned char* der = nullptr;
        const int length = i2d_X509(x, &der);
        X509_free(x);
        if (length <= 0) continue;
        out.push_back({entry.path().filename().string(), Bytes(der, der + length)});
        OPENSSL_free(der);
    }
    return out;
}
