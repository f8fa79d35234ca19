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

step "IDEA: encrypt and decrypt under a random key kept in a file (never on the command line)"
(umask 077 && "$pkinova" random 16 > idea.key)
"$pkinova" encrypt --key-file idea.key ca.der ca.idea
echo "$(stat -c %s ca.der) bytes in, $(stat -c %s ca.idea) bytes out (padded to whole 8-byte blocks)"
"$pkinova" decrypt --key-file - ca.idea ca-decrypted.der < idea.key
cmp ca.der ca-decrypted.der && echo "decrypted: identical to the original"

step "RSA key pair: a key file readable by its owner only, and the public key; openssl checks both"
"$pkinova" genkey --pem ./alice.key alice.pub.pem
stat -c '%A %n' alice.key
openssl rsa -inform DER -in alice.key -check -noout
openssl rsa -RSAPublicKey_in -in alice.pub.pem -noout -text | head -1

step "signatures: made by pkinova, checked by pkinova and openssl, identical to openssl's own"
"$pkinova" sign --alg sha1 ./alice.key ca.der ca.sig
"$pkinova" verify --alg sha1 alice.pub.pem ca.der ca.sig
openssl rsa -RSAPublicKey_in -in alice.pub.pem -pubout -out alice.spki.pem 2>/dev/null
openssl dgst -sha1 -verify alice.spki.pem -signature ca.sig ca.der
openssl rsa -inform DER -in alice.key -out alice.pem 2>/dev/null
openssl dgst -sha1 -sign alice.pem -out ca.openssl.sig ca.der
cmp ca.sig ca.openssl.sig && echo "openssl's signature: byte for byte the same"
cp ca.der altered.der && printf 'x' >> altered.der
if "$pkinova" verify --alg sha1 alice.pub.pem altered.der ca.sig; then exit 1; fi

step "envelope: sealed for alice's public key, opened with her key file"
"$pkinova" seal alice.pub.pem ca.der ca.env
echo "$(stat -c %s ca.der) bytes sealed into $(stat -c %s ca.env) (128-byte key block, then the IDEA text)"
"$pkinova" open ./alice.key ca.env ca-opened.der
cmp ca.der ca-opened.der && echo "opened: identical to the original"
head -c 128 ca.env > key-block.bin
echo "openssl opens the key block too: a $(openssl pkeyutl -decrypt -keyform DER -inkey alice.key \
    -in key-block.bin | wc -c)-byte session key"

step "certificates: a CA and a leaf issued by pkinova, shown, verified by pkinova and openssl"
"$pkinova" genkey ./ca.key ca.pub
"$pkinova" cert --subject "/C=CN/O=Quorvane/CN=Quorvane Demo CA" --serial 1 --days 3650 \
    --key-usage keyCertSign,cRLSign --basic-constraints CA:TRUE,pathlen:0 \
    --critical keyUsage,basicConstraints --policy "1.2.3.4=http://cps.quorvane.example" \
    --ns-cert-type sslCA,emailCA ca.pub ./ca.key ca-cert.pem
"$pkinova" cert --subject "/C=CN/O=Quorvane/OU=Sales/CN=Alice/emailAddress=alice@quorvane.example" \
    --issuer-cert ca-cert.pem --serial 0x0a0b0c --days 365 \
    --key-usage digitalSignature,keyEncipherment --basic-constraints CA:FALSE \
    --ns-cert-type client,email alice.pub.pem ./ca.key alice-cert.pem
"$pkinova" show cert ca-cert.pem
"$pkinova" show cert alice-cert.pem | head -12
"$pkinova" verify-cert alice-cert.pem ca-cert.pem
openssl verify -CAfile ca-cert.pem alice-cert.pem
echo "show cert beside openssl x509 -text: only the name of SHA-1 differs (the library writes"
echo "the OIW identifier 1.3.14.3.2.29, which openssl calls sha1WithRSA)"
"$pkinova" show cert alice-cert.pem > shown.txt
openssl x509 -in alice-cert.pem -noout -text | diff - shown.txt || true

step "a leaf checked against the wrong root: each check on its own line, exit 1"
if "$pkinova" verify-cert ca-cert.pem alice-cert.pem; then exit 1; fi

step "bundles: a SET in the order given, and the PKCS #7 form openssl reads"
"$pkinova" bundle --out chain.der alice-cert.pem ca-cert.pem
"$pkinova" bundle --pkcs7 --out chain.p7b alice-cert.pem ca-cert.pem
openssl pkcs7 -inform DER -in chain.p7b -print_certs -noout

step "revocation list: the CA revokes the leaf it issued; openssl verifies the list and refuses the leaf"
"$pkinova" crl --issuer '/C=CN/O=Quorvane/CN=Quorvane Demo CA' --key ./ca.key \
    --next-update "$(date -u -d '+30 days' +%Y%m%d%H%M%S)" --number 01 \
    revoked.crl "0A0B0C,$(date -u +%Y%m%d%H%M%S),keyCompromise"
"$pkinova" show crl revoked.crl
openssl crl -in revoked.crl -CAfile ca-cert.pem -noout
if openssl verify -crl_check -CAfile ca-cert.pem -CRLfile revoked.crl alice-cert.pem; then
    exit 1
fi
echo "openssl refuses the leaf: it is on the list"
