// Runs the benchmarks of one program and prints, after Google Benchmark's own
// table, the ratio of pkinova's rate to OpenSSL's for each pair of benchmarks
// named "operation/pkinova" and "operation/openssl".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Collects the CPU time per operation of each repetition, to print the
// ratios of the medians of the pairs once all have run. CPU time, and
// repetitions interleaved at random, keep the ratios steady on a machine
// that other work shares.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                samples_[run.run_name.str()].push_back(run.cpu_accumulated_time /
                                                       static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Names are "operation/library[/options]".
    void print_ratios() const {
        std::map<std::string, std::map<std::string, double>> byOperation;
        for (const auto& [name, runs] : samples_) {
            const double seconds = median(runs);
            const std::size_t first = name.find('/');
            const std::size_t second = name.find('/', first + 1);
            byOperation[name.substr(0, first)][name.substr(first + 1, second - first - 1)] =
                seconds;
        }
        std::printf("\nRate of pkinova relative to OpenSSL, CPU time (higher is better):\n");
        for (const auto& [operation, libraries] : byOperation) {
            const auto ours = libraries.find("pkinova");
            const auto theirs = libraries.find("openssl");
            if (ours == libraries.end() || theirs == libraries.end()) continue;
            std::printf("  %-14s %6.2f  (pkinova %.1f/s, OpenSSL %.1f/s)\n", operation.c_str(),
                        theirs->second / ours->second, 1.0 / ours->second, 1.0 / theirs->second);
        }
    }

private:
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    // CPU seconds per operation of every repetition, by benchmark.
    std::map<std::string, std::vector<double>> samples_;
};

inline int run_benchmarks_with_ratios(int argc, char** argv) {
    // Repetitions of the different benchmarks take turns at random, so that
    // a busy spell of the machine does not fall on one side of a pair.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
