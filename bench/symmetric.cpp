// Bulk symmetric encryption: Crypt_Enc_Data_S (IDEA, electronic codebook,
// 4096-byte chunks) on 1 MiB, beside the bare IDEA block routine on each of
// its paths (scalar, SSE2, AVX2) and OpenSSL's ECB ciphers on the same
// buffer. Compare bytes_per_second across the rows; the targets for
// Crypt_Enc_Data_S are 60 MB/s or more and three times the scalar path.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <vector>

#include "crypto/idea.h"
#include "crypto/idea_chunks.h"
#include "pkinova.h"

namespace {

constexpr uint32_t kMessage = 1u << 20;
const uint8_t kKey[16] = {0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                          0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};

std::vector<uint8_t> message() {
    std::vector<uint8_t> data(kMessage);
    for (uint32_t i = 0; i < kMessage; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    return data;
}

void BM_Crypt_Enc_Data_S(benchmark::State& state) {
    const auto input = message();
    std::vector<uint8_t> output(padded_length(kMessage));
    for (auto _ : state) {
        uint32_t length = 0;
        if (Crypt_Enc_Data_S(input.data(), kMessage, output.data(), &length, kKey) != 0) {
            state.SkipWithError("Crypt_Enc_Data_S failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}

void BM_Crypt_Dec_Data_S(benchmark::State& state) {
    const auto plain = message();
    std::vector<uint8_t> cipher(padded_length(kMessage));
    uint32_t cipher_length = 0;
    Crypt_Enc_Data_S(plain.data(), kMessage, cipher.data(), &cipher_length, kKey);
    std::vector<uint8_t> output(cipher_length);
    for (auto _ : state) {
        uint32_t length = 0;
        if (Crypt_Dec_Data_S(cipher.data(), cipher_length, output.data(), &length, kKey) != 0) {
            state.SkipWithError("Crypt_Dec_Data_S failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}

// The block routine alone on one path, key expansion included, as
// Crypt_Enc_Data_S does per call: the scalar row is the figure the vector
// paths are measured against.
void idea_blocks(benchmark::State& state, IdeaPath path) {
    if (!idea_path_available(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    const auto input = message();
    std::vector<uint8_t> output(kMessage);
    for (auto _ : state) {
        IdeaSchedule schedule;
        idea_encrypt_schedule(kKey, schedule);
        idea_crypt_blocks_on(path, schedule, input.data(), output.data(),
                             kMessage / kIdeaBlockLength);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}

void BM_idea_blocks_scalar(benchmark::State& state) { idea_blocks(state, IdeaPath::Scalar); }
void BM_idea_blocks_sse2(benchmark::State& state) { idea_blocks(state, IdeaPath::Sse2); }
void BM_idea_blocks_avx2(benchmark::State& state) { idea_blocks(state, IdeaPath::Avx2); }

// OpenSSL's ECB encryption of the same 1 MiB with its own padding, a new
// context per run as Crypt_Enc_Data_S expands its key per call.
void openssl_ecb(benchmark::State& state, const EVP_CIPHER* cipher) {
    const auto input = message();
    std::vector<uint8_t> output(kMessage + 32);
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int length = 0;
        int final_length = 0;
        const bool ok =
            ctx != nullptr && EVP_EncryptInit_ex(ctx, cipher, nullptr, kKey, nullptr) == 1 &&
            EVP_EncryptUpdate(ctx, output.data(), &length, input.data(), kMessage) == 1 &&
            EVP_EncryptFinal_ex(ctx, output.data() + length, &final_length) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) {
            state.SkipWithError("OpenSSL cipher failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}

void BM_OpenSSL_bf_ecb(benchmark::State& state) {
    // Blowfish, like IDEA a 64-bit block cipher of its era, without hardware help.
    // Loading a provider by hand stops the default one from loading itself,
    // so both are loaded (once; they stay for the life of the process).
    static const bool loaded = OSSL_PROVIDER_load(nullptr, "default") != nullptr &&
                               OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
    EVP_CIPHER* bf = loaded ? EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr) : nullptr;
    if (bf == nullptr) {
        state.SkipWithError("BF-ECB needs OpenSSL's legacy provider");
        return;
    }
    openssl_ecb(state, bf);
    EVP_CIPHER_free(bf);
}

void BM_OpenSSL_aes_128_ecb(benchmark::State& state) { openssl_ecb(state, EVP_aes_128_ecb()); }

}  // namespace

BENCHMARK(BM_Crypt_Enc_Data_S)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crypt_Dec_Data_S)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idea_blocks_scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idea_blocks_sse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idea_blocks_avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_bf_ecb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_aes_128_ecb)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
