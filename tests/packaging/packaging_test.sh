#!/usr/bin/env bash
# The library as Linux users get it: installed with cmake --install and
# packaged with cpack, then used from outside this build.
#   packaging_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
expected="1.10 a9993e364706816aba3e25717850c26c9cd0d89d"
version=1.10.0
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
fail() { echo "FAILED: $*" >&2; exit 1; }
unset LD_LIBRARY_PATH

echo "== cmake --install into a prefix of its own"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$prefix/lib/$multiarch
[ -f "$libdir/libpkinova.so.$version" ] || fail "no lib/$multiarch/libpkinova.so.$version installed"
soname=$(objdump -p "$libdir/libpkinova.so.$version" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libpkinova.so.1 ] || fail "SONAME is '$soname'"
[ "$(readlink "$libdir/libpkinova.so.1")" = "libpkinova.so.$version" ] || fail "no SONAME link"
[ "$(readlink "$libdir/libpkinova.so")" = libpkinova.so.1 ] || fail "no development link"
[ -f "$prefix/include/pkinova.h" ] || fail "no header"
# The installed tool finds its library on its own, wherever the prefix is.
tool=$prefix/bin/pkinova
[ "$("$tool" --version)" = "pkinova 1.10" ] || fail "the installed tool does not run by itself"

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

echo "== the manual pages and the completion cover every command and option"
# The commands as the tool lists them, and the options each one's help names.
commands=$("$tool" --help | awk '/^commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} /^$/ {on = 0}')
[ "$(wc -w <<< "$commands")" -ge 20 ] || fail "pkinova --help lists only: $commands"
options_in() { grep -o -- '--[a-z][a-z0-9-]*' | grep -vx -e --help -e --version | sort -u || true; }
# (--version in version's help is the tool's own option.)
help_options() { "$tool" "$1" --help | options_in; }
# What the completion offers for the words given, the last one being completed.
completion=$prefix/share/bash-completion/completions/pkinova
complete_words() {
    bash -c 'source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
             $(complete -p pkinova | sed "s/.*-F \([^ ]*\) .*/\1/")
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
# The text of one command's section of pkinova(1), roff escapes removed.
man_section() {
    zcat "$prefix/share/man/man1/pkinova.1.gz" | sed 's/\\f\[[A-Z]*\]//g; s/\\-/-/g' |
        awk -v command="$1" '/^\.SS / {split(substr($0, 5), names, ", "); on = 0
                                       for (i in names) if (names[i] == command) on = 1}
                             /^\.SH / {on = 0}
                             on'
}
zcat "$prefix/share/man/man3/pkinova.3.gz" | grep -q '^\.TH "PKINOVA" "3"' || fail "no pkinova(3)"
offered=$(complete_words pkinova "" | grep -v '^--' | sort)
[ "$offered" = "$(sort <<< "$commands")" ] || fail "the completion offers the commands: $offered"
for command in $commands; do
    section=$(man_section "$command")
    [ -n "$section" ] || fail "pkinova(1) has no section for $command"
    options=$(complete_words pkinova "$command" -- | grep -vx -- --help || true)
    for option in $(help_options "$command"); do
        grep -qx -- "$option" <<< "$options" || fail "the completion lacks $command $option"
    done
    described=$(options_in <<< "$section")
    [ "$described" = "$(sort <<< "$options")" ] ||
        fail "pkinova(1) and the completion differ on the options of $command:" \
            "$(diff <(echo "$described") <(sort <<< "$options") | grep '^[<>]' | tr '\n' ' ')"
    for option in $options; do
        # The tool must know the option, and the completion must know whether
        # it takes a value: after one, no option is offered.
        answer=$("$tool" "$command" "$option" 2>&1 || true)
        [[ $answer != *"unknown option"* ]] || fail "the completion offers $command $option"
        after=$(complete_words pkinova "$command" "$option" --)
        if [[ $answer == *"$option needs a value"* ]]; then
            [ -z "$after" ] || fail "the completion takes $command $option for a flag"
        else
            [ -n "$after" ] || fail "the completion takes $command $option for an option with a value"
        fi
    done
done

echo "== the README's synopsis of the tool is the tool's own help"
synopsis=$("$tool" --help | sed -n 1,3p; echo
           for command in $commands; do
               # the usage lines and the one-line description
               "$tool" "$command" --help | sed 's/^usage: //; s/ *$//' |
                   awk 'NR == 1 {print; next} /^  [^ ]/ {print; exit} {print}'
           done)
readme=$(awk '/^## The command-line tool/ {on = 1}
              on && /^```/ {if (inside) exit; inside = 1; next}
              inside' "$source_dir/README.md")
[ "$synopsis" = "$readme" ] ||
    fail "README's synopsis differs from the help: $(diff <(echo "$readme") <(echo "$synopsis") | head -4)"

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" > cpack.log)
declare -A multi_arch=([libpkinova1]=same [libpkinova-dev]=same [pkinova-tools]=foreign)
root=$work/root
for package in "${!multi_arch[@]}"; do
    deb=$(ls "$work/packages/${package}_$version"_*.deb) || fail "no package $package"
    dpkg-deb -x "$deb" "$root"
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = "${multi_arch[$package]}" ] ||
        fail "$package is Multi-Arch: '$(dpkg-deb -f "$deb" Multi-Arch)'"
    [[ $(dpkg-deb -f "$deb" Maintainer) == *"<"*@*">" ]] || fail "$package has no maintainer address"
    cmp -s "$root/usr/share/doc/$package/copyright" "$source_dir/LICENSE" ||
        fail "$package does not carry LICENSE as its copyright file"
    zcat "$root/usr/share/doc/$package/changelog.gz" > "$work/changelog"
    logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
    [ "$logged" = "$version" ] || fail "the changelog of $package is for version '$logged'"
done
# (Package fields are read into variables first: grep -q ending a pipe early
# would fail it under pipefail.)
tools_depends=$(dpkg-deb -f "$work"/packages/pkinova-tools_*.deb Depends)
[[ $tools_depends == *"libpkinova1 (= $version)"* ]] || fail "pkinova-tools depends on: $tools_depends"
runtime_depends=$(dpkg-deb -f "$work"/packages/libpkinova1_*.deb Depends)
[[ $runtime_depends == *libssl3* ]] || fail "libpkinova1 depends on: $runtime_depends"
[ -f "$root/usr/lib/$multiarch/libpkinova.so.$version" ] || fail "libpkinova1 lacks lib/$multiarch"

echo "== libpkinova1: shlibs, symbols and the ldconfig trigger"
control=$work/control
dpkg-deb -e "$work"/packages/libpkinova1_*.deb "$control"
[ "$(cat "$control/shlibs")" = "libpkinova 1 libpkinova1 (>= $version)" ] ||
    fail "shlibs: $(cat "$control/shlibs")"
exported=$(nm -D --defined-only "$root/usr/lib/$multiarch/libpkinova.so.$version" |
    awk '$2 == "T" {print $3}' | sort)
listed=$(awk '/^ / {sub(/@Base$/, "", $1); print $1}' "$control/symbols" | sort)
[ "$exported" = "$listed" ] || fail "the symbols file and the exports differ: $(diff <(echo "$exported") <(echo "$listed"))"
grep -qx "activate-noawait ldconfig" "$control/triggers" || fail "no ldconfig trigger"
[ ! -e "$control/postinst" ] && [ ! -e "$control/postrm" ] || fail "maintainer scripts beside the trigger"

echo "== the packaged tool"
echo hello > "$work/data.txt"
digest=$("$root/usr/bin/pkinova" hash sha1 "$work/data.txt" | cut -d' ' -f1)
[ "$digest" = "$(sha1sum < "$work/data.txt" | cut -d' ' -f1)" ] ||
    fail "the packaged tool printed '$digest'"

echo "== lintian"
lintian --fail-on error,warning "$work"/packages/*.deb 2>&1 | tee "$work/lintian.txt" ||
    fail "lintian found errors or warnings"
echo "packaging: all checks passed"
