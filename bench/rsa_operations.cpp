// RSA with 1024-bit keys, each operation of the library beside OpenSSL's
// equivalent in the same run: signing with SHA-1, verifying, generating a key
// pair. After the runs the ratio of the library's rate to OpenSSL's is
// printed for each pair. Targets: signing at least 1.0, verifying at least
// 0.8, key generation at least 1.0 (no slower on average).
//
// OpenSSL works on a key it has already parsed (EVP_PKEY), while the library
// decodes the key DER on every call, as its interface requires; the
// comparison charges that decoding to the library.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "openssl_rsa.h"
#include "pkinova.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kMessage(100, 0x61);

struct KeyPair {
    Bytes publicDer = Bytes(140);
    Bytes privateDer = Bytes(611);
    EVP_PKEY* privateKey = nullptr;  // the same pair, parsed by OpenSSL
    EVP_PKEY* publicKey = nullptr;

    KeyPair() {
        uint32_t publicLength = 0, privateLength = 0;
        Crypt_GenRSAKeyPair("keypair.out", "", publicDer.data(), &publicLength, privateDer.data(),
                            &privateLength);
        publicDer.resize(publicLength);
        privateDer.resize(privateLength);
        const unsigned char* p = privateDer.data();
        privateKey =
            d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(privateDer.size()));
        p = publicDer.data();
        publicKey = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(publicDer.size()));
    }
};

const KeyPair& key_pair() {
    static const KeyPair pair;
    return pair;
}

void pkinova_sign(benchmark::State& state) {
    const KeyPair& pair = key_pair();
    uint8_t signature[128];
    for (auto _ : state) {
        uint32_t length = 0;
        if (Crypt_Gen_Signature_By_Prikey(
                3, pair.privateDer.data(), static_cast<uint32_t>(pair.privateDer.size()),
                kMessage.data(), static_cast<uint32_t>(kMessage.size()), signature, &length) != 0) {
            state.SkipWithError("Crypt_Gen_Signature_By_Prikey failed");
            break;
        }
        benchmark::DoNotOptimize(signature);
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_sign(benchmark::State& state) {
    openssl_sign_loop(state, key_pair().privateKey, EVP_sha1(), kMessage);
}

void pkinova_verify(benchmark::State& state) {
    const KeyPair& pair = key_pair();
    const Bytes signature = openssl_signature(pair.privateKey, EVP_sha1(), kMessage);
    for (auto _ : state) {
        if (Crypt_Ver_Signature(3, pair.publicDer.data(),
                                static_cast<uint32_t>(pair.publicDer.size()), kMessage.data(),
                                static_cast<uint32_t>(kMessage.size()), signature.data(),
                                static_cast<uint32_t>(signature.size())) != 0) {
            state.SkipWithError("Crypt_Ver_Signature failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_verify(benchmark::State& state) {
    const KeyPair& pair = key_pair();
    openssl_verify_loop(state, pair.publicKey, EVP_sha1(),
                        openssl_signature(pair.privateKey, EVP_sha1(), kMessage), kMessage);
}

void pkinova_keygen(benchmark::State& state) {
    uint8_t publicDer[140], privateDer[611];
    for (auto _ : state) {
        uint32_t publicLength = 0, privateLength = 0;
        if (Crypt_GenRSAKeyPair("keypair.out", "", publicDer, &publicLength, privateDer,
                                &privateLength) != 0) {
            state.SkipWithError("Crypt_GenRSAKeyPair failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_keygen(benchmark::State& state) { openssl_keygen_loop(state, size_t{1024}); }

// Key generation time varies with the distance to the next prime: it gets a
// long minimum time so that the averages settle.
constexpr int kRepetitions = 9;
BENCHMARK(pkinova_sign)->Name("sign_sha1/pkinova")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(openssl_sign)->Name("sign_sha1/openssl")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(pkinova_verify)->Name("verify_sha1/pkinova")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(openssl_verify)->Name("verify_sha1/openssl")->Repetitions(kRepetitions)->MinTime(0.3);
// Key generation time varies with the distance to the next prime: long runs
// let the averages settle.
BENCHMARK(pkinova_keygen)
    ->Name("keygen_1024/pkinova")
    ->Repetitions(kRepetitions)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(openssl_keygen)
    ->Name("keygen_1024/openssl")
    ->Repetitions(kRepetitions)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_with_ratios(argc, argv); }
