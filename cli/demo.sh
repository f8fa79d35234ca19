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
