#!/usr/bin/env bash
# A tour of the pkinova command-line tool: each step runs one command and,
# where a standard tool can judge the result, lets openssl check it.
# usage: cli/demo.sh PATH-TO-pkinova
set -euo pipefail

pkinova=$(realpath "${1:?usage: demo.sh PATH-TO-pkinova}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

step() { printf '\n== %s\n' "$*"; }

step "library version"
"$pkinova" version

step "PEM armour: DER to PEM and back"
openssl req -x509 -newkey rsa:1024 -nodes -keyout ca.key -subj "/CN=Demo CA" -days 1 \
    -outform DER -out ca.der 2>/dev/null
"$pkinova" der2pem --label CERTIFICATE ca.der ca.pem
head -2 ca.pem
openssl x509 -in ca.pem -noout -subject
"$pkinova" pem2der ca.pem ca-again.der
cmp ca.der ca-again.der && echo "round trip: identical DER"

step "a failing call prints the library's error stack"
printf -- '-----BEGIN X' > broken.pem
if "$pkinova" pem2der broken.pem broken.der; then exit 1; fi

# Commands of the cryptographic services follow.

step "digests: MD2 (the library's own), MD5 and SHA-1, checked against openssl"
printf 'abc' > abc.txt
"$pkinova" hash md2 abc.txt
"$pkinova" hash md5 abc.txt
"$pkinova" hash sha1 abc.txt
[ "$("$pkinova" hash sha1 ca.der | cut -d' ' -f1)" = "$(openssl dgst -sha1 -r ca.der | cut -d' ' -f1)" ] \
    && echo "sha1 of ca.der agrees with openssl dgst"

step "IDEA: encrypt and decrypt under a key kept in a file (never on the command line)"
echo 00112233445566778899aabbccddeeff > idea.key
chmod 600 idea.key
"$pkinova" encrypt --key-file idea.key ca.der ca.idea
echo "$(stat -c %s ca.der) bytes in, $(stat -c %s ca.idea) bytes out (padded to whole 8-byte blocks)"
"$pkinova" decrypt --key-file - ca.idea ca-decrypted.der < idea.key
cmp ca.der ca-decrypted.der && echo "decrypted: identical to the original"
