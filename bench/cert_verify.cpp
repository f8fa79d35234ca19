// Verification of a certificate's signature under its root, from DER on both
// sides: `Crypt_Ver_Cert_ByRootCert` on the two certificates beside OpenSSL's
// `d2i_X509` of both, `X509_get0_pubkey` of the root and `X509_verify` of the
// leaf. The leaf (a 2048-bit key, UTF8String names, SHA-256 with RSA) is
// signed by a 2048-bit and by a 4096-bit root; all of them are made with
// OpenSSL before the runs. After the runs the ratio of the library's rate to
// OpenSSL's is printed for each pair. Target: at least 1.0 for both roots.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pkinova.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

EVP_PKEY* rsa_key(int bits) { return EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(bits)); }

X509_NAME* name(const char* commonName) {
    X509_NAME* n = X509_NAME_new();
    X509_NAME_add_entry_by_txt(n, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("CN"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Quorvane"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return n;
}

// A certificate for `subjectKey` named `subject`, signed with SHA-256 by
// `issuerKey` under the name `issuer`, as DER.
Bytes certificate(EVP_PKEY* subjectKey, const char* subject, EVP_PKEY* issuerKey,
                  const char* issuer, long serial) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME* subjectName = name(subject);
    X509_NAME* issuerName = name(issuer);
    X509_set_subject_name(cert, subjectName);
    X509_set_issuer_name(cert, issuerName);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600);
    X509_set_pubkey(cert, subjectKey);
    Bytes der;
    if (X509_sign(cert, issuerKey, EVP_sha256()) > 0) {
        unsigned char* out = nullptr;
        const int length = i2d_X509(cert, &out);
        if (length > 0) der.assign(out, out + length);
        OPENSSL_free(out);
    }
    X509_NAME_free(subjectName);
    X509_NAME_free(issuerName);
    X509_free(cert);
    return der;
}

// A root of the given size and the leaf it signed.
struct Chain {
    Bytes root;
    Bytes leaf;
};

Chain make_chain(int rootBits) {
    EVP_PKEY* rootKey = rsa_key(rootBits);
    EVP_PKEY* leafKey = rsa_key(2048);
    Chain chain{certificate(rootKey, "Bench Root", rootKey, "Bench Root", 1),
                certificate(leafKey, "Bench Leaf", rootKey, "Bench Root", 2)};
    EVP_PKEY_free(rootKey);
    EVP_PKEY_free(leafKey);
    if (chain.root.empty() || chain.leaf.empty()) {
        std::fprintf(stderr, "making the %d-bit chain failed\n", rootBits);
        std::exit(1);
    }
    return chain;
}

const Chain& chain(int rootBits) {
    static const Chain chain2048 = make_chain(2048);
    static const Chain chain4096 = make_chain(4096);
    return rootBits == 2048 ? chain2048 : chain4096;
}

void pkinova_verify_cert(benchmark::State& state) {
    const Chain& c = chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (Crypt_Ver_Cert_ByRootCert(c.leaf.data(), static_cast<uint32_t>(c.leaf.size()),
                                      c.root.data(), static_cast<uint32_t>(c.root.size())) != 0) {
            state.SkipWithError("Crypt_Ver_Cert_ByRootCert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_verify_cert(benchmark::State& state) {
    const Chain& c = chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const unsigned char* p = c.leaf.data();
        X509* leaf = d2i_X509(nullptr, &p, static_cast<long>(c.leaf.size()));
        p = c.root.data();
        X509* root = d2i_X509(nullptr, &p, static_cast<long>(c.root.size()));
        const int ok = leaf && root ? X509_verify(leaf, X509_get0_pubkey(root)) : 0;
        X509_free(leaf);
        X509_free(root);
        if (ok != 1) {
            state.SkipWithError("X509_verify failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kRepetitions = 9;
BENCHMARK(pkinova_verify_cert)
    ->Name("verify_cert_2048/pkinova")
    ->Arg(2048)
    ->Repetitions(kRepetitions)
    ->MinTime(0.3);
BENCHMARK(openssl_verify_cert)
    ->Name("verify_cert_2048/openssl")
    ->Arg(2048)
    ->Repetitions(kRepetitions)
    ->MinTime(0.3);
BENCHMARK(pkinova_verify_cert)
    ->Name("verify_cert_4096/pkinova")
    ->Arg(4096)
    ->Repetitions(kRepetitions)
    ->MinTime(0.3);
BENCHMARK(openssl_verify_cert)
    ->Name("verify_cert_4096/openssl")
    ->Arg(4096)
    ->Repetitions(kRepetitions)
    ->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_with_ratios(argc, argv); }
