// RSA with 2048- and 4096-bit keys, each operation of the library beside
// OpenSSL's equivalent in the same run: signing with SHA-256
// (`Crypt_Gen_Signature_By_Prikey_Ex` beside `EVP_DigestSign`), verifying
// (`Crypt_Ver_Signature` beside `EVP_DigestVerify`) and generating a 2048-bit
// pair (`Crypt_GenRSAKeyPair_Ex` with "keypair.out" beside
// `EVP_PKEY_Q_keygen`). After the runs the ratio of the library's rate to
// OpenSSL's is printed for each pair. Targets for 2048 bits: at least 1.0
// for each.
//
// As in the 1024-bit program, OpenSSL works on a key it has already parsed,
// while the library decodes the key DER on every call.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "openssl_rsa.h"
#include "pkinova.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kMessage(100, 0x61);

struct KeyPair {
    Bytes publicDer = Bytes(600);
    Bytes privateDer = Bytes(2400);
    EVP_PKEY* privateKey = nullptr;  // the same pair, parsed by OpenSSL
    EVP_PKEY* publicKey = nullptr;

    explicit KeyPair(uint32_t bits) {
        uint32_t publicLength = 0, privateLength = 0;
        Crypt_GenRSAKeyPair_Ex(bits, "keypair.out", "", publicDer.data(), 600, &publicLength,
                               privateDer.data(), 2400, &privateLength);
        publicDer.resize(publicLength);
        privateDer.resize(privateLength);
        const unsigned char* p = privateDer.data();
        privateKey =
            d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(privateDer.size()));
        p = publicDer.data();
        publicKey = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(publicDer.size()));
    }
};

const KeyPair& key_pair(int64_t bits) {
    static const KeyPair pair2048(2048), pair4096(4096);
    return bits == 2048 ? pair2048 : pair4096;
}

void pkinova_sign(benchmark::State& state) {
    const KeyPair& pair = key_pair(state.range(0));
    uint8_t signature[512];
    for (auto _ : state) {
        uint32_t length = 0;
        if (Crypt_Gen_Signature_By_Prikey_Ex(
                11, pair.privateDer.data(), static_cast<uint32_t>(pair.privateDer.size()),
                kMessage.data(), static_cast<uint32_t>(kMessage.size()), signature,
                sizeof signature, &length) != 0) {
            state.SkipWithError("Crypt_Gen_Signature_By_Prikey_Ex failed");
            break;
        }
        benchmark::DoNotOptimize(signature);
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_sign(benchmark::State& state) {
    openssl_sign_loop(state, key_pair(state.range(0)).privateKey, EVP_sha256(), kMessage);
}

void pkinova_verify(benchmark::State& state) {
    const KeyPair& pair = key_pair(state.range(0));
    const Bytes signature = openssl_signature(pair.privateKey, EVP_sha256(), kMessage);
    for (auto _ : state) {
        if (Crypt_Ver_Signature(11, pair.publicDer.data(),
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
    const KeyPair& pair = key_pair(state.range(0));
    openssl_verify_loop(state, pair.publicKey, EVP_sha256(),
                        openssl_signature(pair.privateKey, EVP_sha256(), kMessage), kMessage);
}

void pkinova_keygen(benchmark::State& state) {
    uint8_t publicDer[600], privateDer[2400];
    const auto bits = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        uint32_t publicLength = 0, privateLength = 0;
        if (Crypt_GenRSAKeyPair_Ex(bits, "keypair.out", "", publicDer, sizeof publicDer,
                                   &publicLength, privateDer, sizeof privateDer,
                                   &privateLength) != 0) {
            state.SkipWithError("Crypt_GenRSAKeyPair_Ex failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_keygen(benchmark::State& state) {
    openssl_keygen_loop(state, static_cast<size_t>(state.range(0)));
}

// Each size under its own operation name, so that the ratios pair the runs
// of one size.
constexpr int kRepetitions = 9;
void register_operations() {
    for (int64_t bits : {2048, 4096}) {
        const std::string size = std::to_string(bits);
        const struct {
            const char* operation;
            void (*pkinova)(benchmark::State&);
            void (*openssl)(benchmark::State&);
        } pairs[] = {
            {"sign_sha256_", pkinova_sign, openssl_sign},
            {"verify_sha256_", pkinova_verify, openssl_verify},
        };
        for (const auto& p : pairs) {
            const std::string name = p.operation + size;
            benchmark::RegisterBenchmark((name + "/pkinova").c_str(), p.pkinova)
                ->Arg(bits)
                ->Repetitions(kRepetitions)
                ->MinTime(0.3)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/openssl").c_str(), p.openssl)
                ->Arg(bits)
                ->Repetitions(kRepetitions)
                ->MinTime(0.3)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // Key generation time varies with the distance to the next prime: long
    // runs and the median of many repetitions let the figures settle.
    benchmark::RegisterBenchmark("keygen_2048/pkinova", pkinova_keygen)
        ->Arg(2048)
        ->Repetitions(15)
        ->MinTime(3.0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("keygen_2048/openssl", openssl_keygen)
        ->Arg(2048)
        ->Repetitions(15)
        ->MinTime(3.0)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    register_operations();
    return run_benchmarks_with_ratios(argc, argv);
}
