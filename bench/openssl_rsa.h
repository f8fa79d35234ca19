// OpenSSL's side of the RSA benchmarks, written once for every key size:
// signing and verifying through EVP_DigestSign / EVP_DigestVerify with a key
// parsed beforehand, and key generation through EVP_PKEY_Q_keygen.
#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A PKCS #1 v1.5 signature of data under key with the digest md.
inline std::vector<uint8_t> openssl_signature(EVP_PKEY* key, const EVP_MD* md,
                                              const std::vector<uint8_t>& data) {
    // The buffer starts at EVP_PKEY_get_size, the largest signature the key can make;
    // EVP_DigestSign lowers length to what it wrote, and the vector is cut to that.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::vector<uint8_t> signature(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
    std::size_t length = signature.size();
    EVP_DigestSignInit(ctx, nullptr, md, nullptr, key);
    EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signature;
}

inline void openssl_sign_loop(benchmark::State& state, EVP_PKEY* key, const EVP_MD* md,
                              const std::vector<uint8_t>& message) {
    for (auto _ : state) {
        // Each iteration pays for a new context and its initialisation as well as the signature,
        // since openssl_signature sets everything up from scratch.
        std::vector<uint8_t> signature = openssl_signature(key, md, message);
        benchmark::DoNotOptimize(signature.data());
    }
    state.SetItemsProcessed(state.iterations());
}

inline void openssl_verify_loop(benchmark::State& state, EVP_PKEY* key, const EVP_MD* md,
                                const std::vector<uint8_t>& signature,
                                const std::vector<uint8_t>& message) {
    for (auto _ : state) {
        // A fresh context for every iteration, so its set-up is timed together with the
        // verification; any result other than 1 stops the run.
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key);
        const int ok = EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(),
                                        message.size());
        EVP_MD_CTX_free(ctx);
        if (ok != 1) {
            state.SkipWithError("EVP_DigestVerify failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// bits goes straight to EVP_PKEY_Q_keygen as the RSA modulus size.
inline void openssl_keygen_loop(benchmark::State& state, std::size_t bits) {
    for (auto _ : state) {
        // Each key is freed in the same iteration that made it; a null key stops the run.
        EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits);
        if (!key) {
            state.SkipWithError("EVP_PKEY_Q_keygen failed");
            break;
        }
        EVP_PKEY_free(key);
    }
    state.SetItemsProcessed(state.iterations());
}
