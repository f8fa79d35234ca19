#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, build-bench/), runs both programs
# once and prints one Markdown table: each operation with pkinova's figure,
# OpenSSL's in the same run, their ratio, the machine (with its load average
# before and after the runs) and the date. Figures are medians of CPU time,
# since the machine may be shared.
#
# The RSA program is also built a second time (build-bench-portable/) with
# PKINOVA_PORTABLE_LIMBS: the double-limb arithmetic of the 32-bit Windows kit
# (products and carries from 32-bit halves, no MULX kernels), measured on this
# x86-64 machine, since 32-bit code does not run here. Its rows follow the
# others, beside OpenSSL in that program's own run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
jobs=${BENCH_JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPKINOVA_BENCH=ON \
    -DPKINOVA_WINDOWS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target bench_symmetric bench_rsa_operations >/dev/null
portable=${BENCH_PORTABLE_BUILD_DIR:-build-bench-portable}
cmake -S . -B "$portable" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPKINOVA_BENCH=ON \
    -DPKINOVA_TESTS=OFF -DPKINOVA_WINDOWS=OFF -DCMAKE_CXX_FLAGS=-DPKINOVA_PORTABLE_LIMBS >/dev/null
cmake --build "$portable" -j"$jobs" --target bench_rsa_operations >/dev/null
# The portable figures mean nothing if the build still carries the MULX
# kernels' instructions.
if command -v objdump >/dev/null; then
    wide=$(objdump -d "$portable"/bench/bench_rsa_operations | grep -Ec '\s(mulx|adcx|adox)' || true)
    if [ "$wide" != 0 ]; then
        echo "the portable build contains $wide MULX/ADX instructions" >&2
        exit 1
    fi
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
"$build"/bench/bench_symmetric --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/symmetric.json" --benchmark_out_format=json >/dev/null 2>"$out/log" ||
    { cat "$out/log"; exit 1; }
"$build"/bench/bench_rsa_operations --benchmark_out="$out/rsa.json" \
    --benchmark_out_format=json >/dev/null 2>"$out/log" || { cat "$out/log"; exit 1; }
"$portable"/bench/bench_rsa_operations --benchmark_out="$out/rsa_portable.json" \
    --benchmark_out_format=json >/dev/null 2>"$out/log" || { cat "$out/log"; exit 1; }
load_after=$(cut -d' ' -f1 /proc/loadavg)

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
machine="$cpu, $(nproc) cores, load $load_before-$load_after"
python3 - "$out/symmetric.json" "$out/rsa.json" "$out/rsa_portable.json" "$machine" \
    "$(date -u '+%Y-%m-%d %H:%M UTC')" <<'PY'
import json, sys

symmetric_file, rsa_file, portable_file, machine, date = sys.argv[1:6]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def medians(path):
    found = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            found[b["run_name"].split("/min_time")[0]] = b
    return found

sym = medians(symmetric_file)
rsa = medians(rsa_file)
portable = medians(portable_file)

def mib_s(name):
    return sym[name]["bytes_per_second"] / 2**20

def per_second(name, run=rsa):
    b = run[name]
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
rsa_rows = (("sign_sha1", "sign, SHA-1, 1024-bit key"),
            ("verify_sha1", "verify, SHA-1, 1024-bit key"),
            ("keygen_1024", "`Crypt_GenRSAKeyPair` \"keypair.out\", 1024 bits"))
for run, suffix in ((rsa, ""),
                    (portable, " (portable arithmetic of the 32-bit kit, on x86-64)")):
    for op, label in rsa_rows:
        ours, theirs = per_second(op + "/pkinova", run), per_second(op + "/openssl", run)
        rows.append((label + suffix, f"{ours:,.1f} /s", f"{theirs:,.1f} /s",
                     f"{ours / theirs:.2f}"))

print("| Operation | pkinova | OpenSSL | Ratio | Machine | Date |")
print("|---|---|---|---|---|---|")
for op, ours, theirs, ratio in rows:
    print(f"| {op} | {ours} | {theirs} | {ratio} | {machine} | {date} |")
PY
