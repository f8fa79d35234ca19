// The library called from several threads at once, as a server calls it:
// certificate decodes (the leaf of the certificate benchmarks) and SHA-1
// signatures with a 1024-bit private key given as DER, each with 1, 2 and 4
// threads. The figure is operations per second of wall-clock time over all
// threads together; with each thread on a core of its own, n threads should
// come near n times the rate of one. The printout after the table gives that
// ratio for each operation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "leaf_certificate.h"
#include "pkinova.h"

namespace {

const LeafCertificate& leaf_certificate() {
    static const LeafCertificate leaf;
    return leaf;
}

const Bytes kMessage(100, 0x5A);

void decode_cert(benchmark::State& state) {
    const Bytes& leaf = leaf_certificate().leaf;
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

void sign(benchmark::State& state) {
    const Bytes& key = leaf_certificate().privateDer;
    uint8_t signature[PKINOVA_CERT_SIGNATURE_SIZE];
    for (auto _ : state) {
        uint32_t length = 0;
        if (Crypt_Gen_Signature_By_Prikey(3, key.data(), static_cast<uint32_t>(key.size()),
                                          kMessage.data(), static_cast<uint32_t>(kMessage.size()),
                                          signature, &length) != 0) {
            state.SkipWithError("Crypt_Gen_Signature_By_Prikey failed");
            break;
        }
        benchmark::DoNotOptimize(signature);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(decode_cert)->ThreadRange(1, 4)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(sign)->ThreadRange(1, 4)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// Remembers the median rate of each benchmark and thread count, to print
// the rate of n threads over the rate of one once all have run.
class ScalingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const auto rate = run.counters.find("items_per_second");
                if (rate != run.counters.end()) {
                    rates_[run.run_name.function_name][run.threads] = rate->second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_scaling() const {
        std::printf("\nOperations per second over all threads (median), and over one thread:\n");
        for (const auto& [name, byThreads] : rates_) {
            const auto one = byThreads.find(1);
            for (const auto& [threads, rate] : byThreads) {
                std::printf("  %-12s %d thread%s %12.0f /s  %5.2fx\n", name.c_str(), threads,
                            threads == 1 ? " " : "s", rate,
                            one == byThreads.end() ? 0.0 : rate / one->second);
            }
        }
    }

private:
    std::map<std::string, std::map<int, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_scaling();
    benchmark::Shutdown();
    return 0;
}
