#!/usr/bin/env bash
# The library as Linux users get it: installed with cmake --install and
# packaged with cpack, then used from outside this build.
#   packaging_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
expected="1.10 a9993e364706816aba3e25717850c26c9cd0d89d"
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== cmake --install into a prefix of its own"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(dirname "$(find "$prefix" -name 'libpkinova.so.1.10.0')")
[ -n "$libdir" ] || fail "no libpkinova.so.1.10.0 installed"
soname=$(objdump -p "$libdir/libpkinova.so.1.10.0" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libpkinova.so.1 ] || fail "SONAME is '$soname'"
[ "$(readlink "$libdir/libpkinova.so.1")" = libpkinova.so.1.10.0 ] || fail "no SONAME link"
[ "$(readlink "$libdir/libpkinova.so")" = libpkinova.so.1 ] || fail "no development link"
[ -f "$prefix/include/pkinova.h" ] || fail "no header"
LD_LIBRARY_PATH=$libdir "$prefix/bin/pkinova" version > "$work/version.txt" || fail "installed tool"

echo "== a consumer through find_package(pkinova)"
cmake -S "$source_dir/tests/packaging/consumer" -B "$work/consumer-cmake" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer-cmake.log"
cmake --build "$work/consumer-cmake" >> "$work/consumer-cmake.log"
got=$(LD_LIBRARY_PATH=$libdir "$work/consumer-cmake/consumer")
[ "$got" = "$expected" ] || fail "find_package consumer printed '$got'"

echo "== a consumer through pkg-config"
flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs pkinova)
cc "$source_dir/tests/packaging/consumer/consumer.c" $flags -o "$work/consumer-pc"
got=$(LD_LIBRARY_PATH=$libdir "$work/consumer-pc")
[ "$got" = "$expected" ] || fail "pkg-config consumer printed '$got'"

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" > cpack.log)
for package in libpkinova1 libpkinova-dev pkinova-tools; do
    ls "$work/packages/${package}_"*.deb > /dev/null || fail "no package $package"
done
root=$work/root
for deb in "$work"/packages/*.deb; do dpkg-deb -x "$deb" "$root"; done
# (Package fields are read into variables first: grep -q ending a pipe early
# would fail it under pipefail.)
tools_depends=$(dpkg-deb -f "$work"/packages/pkinova-tools_*.deb Depends)
[[ $tools_depends == *"libpkinova1 (= 1.10.0)"* ]] || fail "pkinova-tools depends on: $tools_depends"
runtime_depends=$(dpkg-deb -f "$work"/packages/libpkinova1_*.deb Depends)
[[ $runtime_depends == *libssl3* ]] || fail "libpkinova1 depends on: $runtime_depends"
runtime_files=$(dpkg-deb -c "$work"/packages/libpkinova1_*.deb)
[[ $runtime_files == *libpkinova.so.1.10.0* ]] || fail "libpkinova1 lacks the library"
debdir=$(dirname "$(find "$root" -name 'libpkinova.so.1')")
echo hello > "$work/data.txt"
digest=$(LD_LIBRARY_PATH=$debdir "$root/usr/bin/pkinova" hash sha1 "$work/data.txt" | cut -d' ' -f1)
[ "$digest" = "$(sha1sum < "$work/data.txt" | cut -d' ' -f1)" ] ||
    fail "the packaged tool printed '$digest'"
echo "packaging: all checks passed"
