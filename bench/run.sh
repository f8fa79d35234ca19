#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, build-bench/), runs both programs
# once and prints one Markdown table: each operation with pkinova's figure,
# OpenSSL's in the same run, their ratio, the machine (with its load average
# before the run) and the date. Figures are medians of CPU time, since the
# machine may be shared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
jobs=${BENCH_JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPKINOVA_BENCH=ON \
    -DPKINOVA_WINDOWS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target bench_symmetric bench_rsa_operations >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
"$build"/bench/bench_symmetric --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/symmetric.json" --benchmark_out_format=json >/dev/null 2>"$out/log" ||
    { cat "$out/log"; exit 1; }
"$build"/bench/bench_rsa_operations --benchmark_out="$out/rsa.json" \
    --benchmark_out_format=json >/dev/null 2>"$out/log" || { cat "$out/log"; exit 1; }
load_after=$(cut -d' ' -f1 /proc/loadavg)

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
machine="$cpu, $(nproc) cores, load $load_before-$load_after"
python3 - "$out/symmetric.json" "$out/rsa.json" "$machine" "$(date -u '+%Y-%m-%d %H:%M UTC')" <<'PY'
import json, sys

symmetric_file, rsa_file, machine, date = sys.argv[1:5]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def medians(path):
    found = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            found[b["run_name"].split("/min_time")[0]] = b
    return found

sym = medians(symmetric_file)
rsa = medians(rsa_file)

def mib_s(name):
    return sym[name]["bytes_per_second"] / 2**20

def per_second(name):
    b = rsa[name]
    return 1.0 / (b["cpu_time"] * scale[b["time_unit"]])

rows = []
enc, dec = mib_s("BM_Crypt_Enc_Data_S"), mib_s("BM_Crypt_Dec_Data_S")
bf = mib_s("BM_OpenSSL_bf_ecb")
scalar = mib_s("BM_idea_blocks_scalar")
rows.append(("`Crypt_Enc_Data_S`, 1 MiB", f"{enc:.0f} MiB/s", f"Blowfish ECB {bf:.0f} MiB/s",
             f"{enc / bf:.2f}"))
rows.append(("`Crypt_Dec_Data_S`, 1 MiB", f"{dec:.0f} MiB/s", f"Blowfish ECB {bf:.0f} MiB/s",
             f"{dec / bf:.2f}"))
rows.append(("`Crypt_Enc_Data_S` over IDEA's scalar path, 1 MiB", f"{enc:.0f} MiB/s",
             f"(scalar path {scalar:.0f} MiB/s)", f"{enc / scalar:.2f}"))
for op, label in (("sign_sha1", "sign, SHA-1, 1024-bit key"),
                  ("verify_sha1", "verify, SHA-1, 1024-bit key"),
                  ("keygen_1024", "`Crypt_GenRSAKeyPair` \"keypair.out\", 1024 bits")):
    ours, theirs = per_second(op + "/pkinova"), per_second(op + "/openssl")
    rows.append((label, f"{ours:,.1f} /s", f"{theirs:,.1f} /s", f"{ours / theirs:.2f}"))

print("| Operation | pkinova | OpenSSL | Ratio | Machine | Date |")
print("|---|---|---|---|---|---|")
for op, ours, theirs, ratio in rows:
    print(f"| {op} | {ours} | {theirs} | {ratio} | {machine} | {date} |")
PY
