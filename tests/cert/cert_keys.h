// Key files for the certificate tests: a root key and a leaf key, generated
// once for a whole suite in a folder of their own, and a helper that issues
// a certificate through Crypt_Encode_Cert.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "cert/cert_calls.h"
#include "pkinova.h"
#include "support/key_pair.h"

class CertKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/pkinova-cert-keys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        rootKey_ = dir_ + "/root.key";
        leafKey_ = dir_ + "/leaf.key";
        rootPublic_ = generate(rootKey_);
        leafPublic_ = generate(leafKey_);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A self-signed root's arguments: issuer and subject the same name.
    static CertArgs root_args() {
        CertArgs a;
        a.subject = a.issuer;
        a.publicKey = rootPublic_;
        a.keyReference = rootKey_;
        return a;
    }
    // A leaf's arguments, signed with the root key.
    static CertArgs leaf_args() {
        CertArgs a;
        a.publicKey = leafPublic_;
        a.keyReference = rootKey_;
        return a;
    }

    // The certificate, or empty bytes (with a test failure) when refused.
    static Bytes issue(const CertArgs& a) {
        Bytes out(PKINOVA_CERT_SIZE);
        uint32_t length = 0;
        const uint32_t result = encode_cert(a, out.data(), &length);
        EXPECT_EQ(result, 0u) << error_stack();
        if (result != 0) return {};
        out.resize(length);
        return out;
    }

    static inline std::string dir_, rootKey_, leafKey_;
    static inline Bytes rootPublic_, leafPublic_;

private:
    static Bytes generate(const std::string& path) {
        KeyPair pair;
        generate_key_pair(pair, path);
        return pair.public_der;
    }
};
