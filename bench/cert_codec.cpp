// Certificates, each operation of the library beside OpenSSL's equivalent in
// the same run: decoding a typical 1024-bit leaf with four extensions
// (keyUsage, basicConstraints, certificatePolicies with a CPS, Netscape
// certificate type) into its fields, and issuing that leaf. After the runs
// the ratio of the medians is printed for each pair. Target: decoding at
// least as fast as OpenSSL (ratio 1.0 or more).
//
// Decoding: Crypt_Decode_Cert hands out every field as flat results; OpenSSL
// does d2i_X509 and then reads the same fields (version, serial, signature
// algorithm, both names as X509_NAME_oneline text, both times, the public
// key and signature bits, and each extension through X509_get_ext_d2i).
// Items: all 21 items of the leaf read one by one with
// Crypt_Get_Char_Info_FromCert, as a caller showing a certificate does;
// OpenSSL does one d2i_X509 and the same reads (version, serial as decimal,
// signature algorithm name, the seven name fields of issuer and subject, both
// times as text, the public key bits and the SHA-1 fingerprint). Target: at
// least twice OpenSSL's rate.
// Issuing: Crypt_Encode_Cert builds, encodes and signs the body with the
// key file named in its arguments, which it reads on every call, as its
// interface requires; OpenSSL builds the X509 from the same values, adds the
// same four extensions and signs with X509_sign under a key parsed once.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <vector>

#include "leaf_certificate.h"
#include "pkinova.h"
#include "ratio_reporter.h"

namespace {

// The leaf with its key also parsed by OpenSSL, once.
struct Setup : LeafCertificate {
    EVP_PKEY* privateKey = nullptr;
    EVP_PKEY* publicKey = nullptr;

    Setup() {
        const unsigned char* p = privateDer.data();
        privateKey =
            d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(privateDer.size()));
        p = publicDer.data();
        publicKey = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(publicDer.size()));
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void pkinova_decode(benchmark::State& state) {
    const Bytes& leaf = setup().leaf;
    auto fields = std::make_unique<Fields>();
    for (auto _ : state) {
        if (decode(leaf, *fields) != 0) {
            state.SkipWithError("Crypt_Decode_Cert failed");
            break;
        }
        benchmark::DoNotOptimize(fields.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void openssl_decode(benchmark::State& state) {
    const Bytes& leaf = setup().leaf;
    char issuer[256], subject[256];
    for (auto _ : state) {
        const unsigned char* p = leaf.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(leaf.size()));
        if (!x) {
            state.SkipWithError("d2i_X509 failed");
            break;
        }
        long version = X509_get_version(x);
        const ASN1_INTEGER* serial = X509_get0_serialNumber(x);
        const X509_ALGOR* algorithm = X509_get0_tbs_sigalg(x);
        X509_NAME_oneline(X509_get_issuer_name(x), issuer, sizeof issuer);
        X509_NAME_oneline(X509_get_subject_name(x), subject, sizeof subject);
        std::tm notBefore{}, notAfter{};
        ASN1_TIME_to_tm(X509_get0_notBefore(x), &notBefore);
        ASN1_TIME_to_tm(X509_get0_notAfter(x), &notAfter);
        const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x);
        const ASN1_BIT_STRING* signature = nullptr;
        X509_get0_signature(&signature, nullptr, x);
        auto* usage =
            static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(x, NID_key_usage, nullptr, nullptr));
        auto* basic = static_cast<BASIC_CONSTRAINTS*>(
            X509_get_ext_d2i(x, NID_basic_constraints, nullptr, nullptr));
        auto* policies = static_cast<CERTIFICATEPOLICIES*>(
            X509_get_ext_d2i(x, NID_certificate_policies, nullptr, nullptr));
        auto* netscape = static_cast<ASN1_BIT_STRING*>(
            X509_get_ext_d2i(x, NID_netscape_cert_type, nullptr, nullptr));
        benchmark::DoNotOptimize(version);
        benchmark::DoNotOptimize(serial);
        benchmark::DoNotOptimize(algorithm);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(signature);
        benchmark::DoNotOptimize(issuer);
        ASN1_BIT_STRING_free(usage);
        BASIC_CONSTRAINTS_free(basic);
        CERTIFICATEPOLICIES_free(policies);
        ASN1_BIT_STRING_free(netscape);
        X509_free(x);
    }
    state.SetItemsProcessed(state.iterations());
}

void pkinova_items(benchmark::State& state) {
    const Bytes& leaf = setup().leaf;
    char text[PKINOVA_CERT_ITEM_SIZE];
    for (auto _ : state) {
        for (uint32_t item = 1; item <= 21; ++item) {
            uint32_t length = 0;
            if (Crypt_Get_Char_Info_FromCert(leaf.data(), static_cast<uint32_t>(leaf.size()), item,
                                             text, &length) != 0) {
                state.SkipWithError("Crypt_Get_Char_Info_FromCert failed");
                break;
            }
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The time as text, as the library gives it.
void time_text(const ASN1_TIME* time, char* text, std::size_t room) {
    std::tm t{};
    ASN1_TIME_to_tm(time, &t);
    std::strftime(text, room, "%Y%m%d%H%M%S", &t);
}

void openssl_items(benchmark::State& state) {
    const Bytes& leaf = setup().leaf;
    constexpr int kNameNids[] = {
        NID_countryName, NID_organizationName, NID_organizationalUnitName, NID_stateOrProvinceName,
        NID_commonName,  NID_localityName,     NID_pkcs9_emailAddress};
    char text[PKINOVA_CERT_ITEM_SIZE];
    for (auto _ : state) {
        const unsigned char* p = leaf.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(leaf.size()));
        if (!x) {
            state.SkipWithError("d2i_X509 failed");
            break;
        }
        benchmark::DoNotOptimize(X509_get_version(x));
        BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
        char* decimal = BN_bn2dec(serial);
        benchmark::DoNotOptimize(decimal);
        OPENSSL_free(decimal);
        BN_free(serial);
        benchmark::DoNotOptimize(OBJ_nid2ln(X509_get_signature_nid(x)));
        for (X509_NAME* name : {X509_get_issuer_name(x), X509_get_subject_name(x)}) {
            for (int nid : kNameNids) {
                X509_NAME_get_text_by_NID(name, nid, text, sizeof text);
                benchmark::DoNotOptimize(text);
            }
        }
        time_text(X509_get0_notBefore(x), text, sizeof text);
        time_text(X509_get0_notAfter(x), text, sizeof text);
        benchmark::DoNotOptimize(X509_get0_pubkey_bitstr(x));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        X509_digest(x, EVP_sha1(), digest, &digestLength);
        benchmark::DoNotOptimize(digest);
        X509_free(x);
    }
    state.SetItemsProcessed(state.iterations());
}

void pkinova_encode(benchmark::State& state) {
    const Setup& s = setup();
    Bytes out(PKINOVA_CERT_SIZE);
    for (auto _ : state) {
        uint32_t length = 0;
        if (s.encode(out.data(), &length) != 0) {
            state.SkipWithError("Crypt_Encode_Cert failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void add_name_entry(X509_NAME* name, const char* field, const char* value) {
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
}

void add_extension(X509* x, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(x, extension, -1);
    X509_EXTENSION_free(extension);
}

void openssl_encode(benchmark::State& state) {
    const Setup& s = setup();
    std::vector<unsigned char> out(PKINOVA_CERT_SIZE);
    for (auto _ : state) {
        X509* x = X509_new();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 0x01234567);
        X509_NAME* issuer = X509_get_issuer_name(x);
        add_name_entry(issuer, "C", "CN");
        add_name_entry(issuer, "O", "Quorvane");
        add_name_entry(issuer, "CN", "Quorvane CA");
        X509_NAME* subject = X509_get_subject_name(x);
        for (const auto& [field, value] : {std::pair{"C", "CN"},
                                           {"O", "Quorvane"},
                                           {"OU", "Sales"},
                                           {"ST", "Zhejiang"},
                                           {"CN", "Alice"},
                                           {"L", "Hangzhou"},
                                           {"emailAddress", "alice@quorvane.example"}}) {
            add_name_entry(subject, field, value);
        }
        ASN1_TIME_set_string(X509_getm_notBefore(x), "250101000000Z");
        ASN1_TIME_set_string(X509_getm_notAfter(x), "350101000000Z");
        X509_set_pubkey(x, s.publicKey);
        add_extension(x, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        add_extension(x, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(x, NID_certificate_policies, "1.2.3.4");
        add_extension(x, NID_netscape_cert_type, "client,server");
        if (X509_sign(x, s.privateKey, EVP_sha1()) == 0) {
            state.SkipWithError("X509_sign failed");
            X509_free(x);
            break;
        }
        unsigned char* p = out.data();
        benchmark::DoNotOptimize(i2d_X509(x, &p));
        X509_free(x);
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kRepetitions = 9;
BENCHMARK(pkinova_decode)->Name("decode_leaf/pkinova")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(openssl_decode)->Name("decode_leaf/openssl")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(pkinova_items)->Name("leaf_items/pkinova")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(openssl_items)->Name("leaf_items/openssl")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(pkinova_encode)->Name("issue_leaf/pkinova")->Repetitions(kRepetitions)->MinTime(0.3);
BENCHMARK(openssl_encode)->Name("issue_leaf/openssl")->Repetitions(kRepetitions)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_with_ratios(argc, argv); }
