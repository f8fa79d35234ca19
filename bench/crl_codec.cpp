// Revocation lists: reading lists of 1 000, 10 000 and 100 000 entries
// through the staged functions (Init, one Update per entry, Final) beside
// OpenSSL's d2i_X509_CRL and a walk over its entries, in one process, so that
// the per_entry counter shows whether the cost of an entry stays flat as the
// lists grow; and encoding lists of 1 000 and 10 000 entries
// (Init, Updates, Final with signing) to show the encoder linear in the
// number of entries: the per_entry counter (time per entry) stays flat from
// one size to the other.
#include <benchmark/benchmark.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pkinova.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kEmpty = "";

// A key file for the signing calls, removed when the program ends.
struct KeyFile {
    std::string path;
    KeyFile() {
        // mkstemp reserves a unique name from the pattern; the descriptor is closed and the empty
        // file removed before Crypt_GenRSAKeyPair writes the key under that name.
        char pattern[] = "/tmp/pkinova-bench-crl-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path = pattern;
        // Room for the key's DER outputs; they are discarded here, since the signing calls below
        // take only the key file's path.
        uint8_t publicDer[140], privateDer[611];
        uint32_t publicLength = 0, privateLength = 0;
        unlink(path.c_str());
        Crypt_GenRSAKeyPair(path.c_str(), "", publicDer, &publicLength, privateDer, &privateLength);
    }
    ~KeyFile() { unlink(path.c_str()); }
};

// The key is generated on the first call only; later calls return the same object, whose
// destructor runs at program exit.
const KeyFile& key_file() {
    static const KeyFile key;
    return key;
}

// Every third entry carries a reason, every fifth an invalidity date.
Bytes encode_list(size_t entries) {
    const uint8_t parameters[] = {0x05, 0x00};
    // Init, one Update per entry, then Final run in this order, with the list being built kept by
    // the library between the calls; Final signs with the key file.
    Crypt_Encode_Crl_Init(1, 3, parameters, 2, "CN", "Quorvane", kEmpty, kEmpty, "Quorvane CA",
                          kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                          kEmpty, kEmpty, "20240101000000", "20240201000000");
    for (size_t i = 0; i < entries; ++i) {
        // Serials are 0x01 followed by the low three bytes of i, so all are four bytes long and
        // distinct for up to 16 777 216 entries; i = 70000 (0x011170) gives 01 01 11 70.
        const uint8_t serial[] = {0x01, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8),
                                  static_cast<uint8_t>(i)};
        // i = 15 sets both flags, i = 3 only the reason, i = 5 only the invalidity date and i = 1
        // neither; 1 000 entries carry 334 reasons and 200 dates.
        const int32_t selector =
            (i % 3 == 0 ? PKINOVA_CRL_REASON : 0) | (i % 5 == 0 ? PKINOVA_CRL_INVALIDITY_DATE : 0);
        Crypt_Encode_Crl_Update(serial, sizeof serial, "20240101120000", selector, 0, 0x02,
                                "20231231000000");
    }
    // Room for the fixed part plus PKINOVA_CRL_ENTRY_SIZE per entry; the vector is cut to the
    // written length once Final returns.
    Bytes der(PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries);
    uint32_t length = 0;
    const uint8_t number[] = {0x01};
    if (Crypt_Encode_Crl_Final(PKINOVA_CRL_NUMBER, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                               kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                               kEmpty, kEmpty, kEmpty, nullptr, 0, number, 1,
                               key_file().path.c_str(), "", der.data(), &length) != 0) {
        // A list that fails to encode ends the process, since no benchmark can run without it.
        std::fprintf(stderr, "Crypt_Encode_Crl_Final failed\n");
        std::exit(1);
    }
    der.resize(length);
    return der;
}

// The lists to read, made once each: 1 000, 10 000 and 100 000 entries.
const Bytes& list_of(size_t entries) {
    // Each list is built on its first request and kept for the program's life, so callers that
    // fetch it before their timed loop keep the encoding out of the measurement.
    static std::map<size_t, Bytes> lists;
    auto found = lists.find(entries);
    if (found == lists.end()) found = lists.emplace(entries, encode_list(entries)).first;
    return found->second;
}

void set_per_entry(benchmark::State& state, size_t entries) {
    // Entries times iterations over elapsed time gives entries per second, and kInvert turns that
    // into seconds per entry: 10 000 entries at 5 ms an iteration read as 0.5 µs.
    state.counters["per_entry"] = benchmark::Counter(
        static_cast<double>(entries),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Pkinova_DecodeStaged(benchmark::State& state) {
    const size_t wanted = static_cast<size_t>(state.range(0));
    const Bytes& der = list_of(wanted);
    char texts[16][256], thisUpdate[15], nextUpdate[15], date[15], invalidity[64];
    uint8_t parameters[1024], serial[128], other[128];
    uint32_t handle, version, algorithm, parametersLength, serialLength, selector, critical, reason,
        otherLength, numberLength;
    size_t entries = 0;
    for (auto _ : state) {
        // Init parses the list's header into the outputs and returns the handle that the Update
        // and Final calls then use.
        Crypt_Decode_Crl_Init(&handle, der.data(), static_cast<int32_t>(der.size()), &version,
                              &algorithm, parameters, &parametersLength, texts[0], texts[1],
                              texts[2], texts[3], texts[4], texts[5], texts[6], texts[7], texts[8],
                              texts[9], texts[10], texts[11], texts[12], texts[13], texts[14],
                              texts[15], thisUpdate, nextUpdate);
        entries = 0;
        // Update returns nonzero once no entry is left, so the loop counts every entry of the
        // list.
        while (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &selector, &critical,
                                       &reason, invalidity) == 0)
            ++entries;
        Crypt_Decode_Crl_Final(handle, &selector, &critical, texts[0], texts[1], texts[2], texts[3],
                               texts[4], texts[5], texts[6], texts[7], texts[8], texts[9],
                               texts[10], texts[11], texts[12], texts[13], texts[14], texts[15],
                               other, &otherLength, other, &numberLength);
    }
    // Only the count from the last iteration is checked.
    if (entries != wanted) state.SkipWithError("wrong number of entries");
    set_per_entry(state, wanted);
}

void BM_OpenSSL_DecodeAndWalk(benchmark::State& state) {
    const size_t wanted = static_cast<size_t>(state.range(0));
    const Bytes& der = list_of(wanted);
    size_t entries = 0;
    for (auto _ : state) {
        const unsigned char* p = der.data();
        X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
        // The revoked stack belongs to crl and goes with it; the reason and invalidity-date
        // extensions are decoded and freed per entry to match the fields the staged Update gives
        // out.
        STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(crl);
        entries = 0;
        for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
            const X509_REVOKED* entry = sk_X509_REVOKED_value(revoked, i);
            benchmark::DoNotOptimize(X509_REVOKED_get0_serialNumber(entry));
            benchmark::DoNotOptimize(X509_REVOKED_get0_revocationDate(entry));
            int criticalFlag = 0;
            ASN1_ENUMERATED* reason = static_cast<ASN1_ENUMERATED*>(
                X509_REVOKED_get_ext_d2i(entry, NID_crl_reason, &criticalFlag, nullptr));
            ASN1_GENERALIZEDTIME* invalidity = static_cast<ASN1_GENERALIZEDTIME*>(
                X509_REVOKED_get_ext_d2i(entry, NID_invalidity_date, &criticalFlag, nullptr));
            ASN1_ENUMERATED_free(reason);
            ASN1_GENERALIZEDTIME_free(invalidity);
            ++entries;
        }
        X509_CRL_free(crl);
    }
    if (entries != wanted) state.SkipWithError("wrong number of entries");
    set_per_entry(state, wanted);
}

void BM_Pkinova_Encode(benchmark::State& state) {
    const size_t entries = static_cast<size_t>(state.range(0));
    // Generating the key before the loop keeps it out of the measured time; each iteration then
    // runs a whole Init, Updates and Final, signature included.
    key_file();
    for (auto _ : state) benchmark::DoNotOptimize(encode_list(entries));
    set_per_entry(state, entries);
}

// Each Arg becomes state.range(0), the number of entries in the list that is read.
BENCHMARK(BM_Pkinova_DecodeStaged)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_DecodeAndWalk)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pkinova_Encode)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
