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
openssl req -x509 -newkey rsa:1024 -nodes -keyout openssl-ca.key -subj "/CN=Demo CA" -days 1 \
    -outform DER -out ca.der 2>/dev/null
"$pkinova" der2pem --label CERTIFICATE ca.der ca.pem
head -2 ca.pem
openssl x509 -in ca.pem -noout -subject
"$pkinova" pem2der ca.pem ca-again.der
cmp ca.der ca-again.der && echo "round trip: identical DER"

step "a failing call says why in words, with the library's own entries beside it"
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

step "RSA key pair (2048 bits by default): a key file readable by its owner only, and the public key; openssl checks both"
"$pkinova" genkey --pem ./alice.key alice.pub.pem
stat -c '%A %n' alice.key
openssl rsa -inform DER -in alice.key -check -noout
openssl rsa -RSAPublicKey_in -in alice.pub.pem -noout -text | head -1

step "signatures: made by pkinova, checked by pkinova and openssl, identical to openssl's own"
"$pkinova" sign --alg sha256 ./alice.key ca.der ca.sig
"$pkinova" verify --alg sha256 alice.pub.pem ca.der ca.sig
openssl rsa -RSAPublicKey_in -in alice.pub.pem -pubout -out alice.spki.pem 2>/dev/null
openssl dgst -sha256 -verify alice.spki.pem -signature ca.sig ca.der
openssl rsa -inform DER -in alice.key -out alice.pem 2>/dev/null
openssl dgst -sha256 -sign alice.pem -out ca.openssl.sig ca.der
cmp ca.sig ca.openssl.sig && echo "openssl's signature: byte for byte the same"
cp ca.der altered.der && printf 'x' >> altered.der
if "$pkinova" verify --alg sha256 alice.pub.pem altered.der ca.sig; then exit 1; fi

step "envelope: sealed for a 1024-bit key (the size envelopes take), opened with its key file"
"$pkinova" genkey --bits 1024 --pem ./carol.key carol.pub.pem
"$pkinova" seal carol.pub.pem ca.der ca.env
echo "$(stat -c %s ca.der) bytes sealed into $(stat -c %s ca.env) (128-byte key block, then the IDEA text)"
"$pkinova" open ./carol.key ca.env ca-opened.der
cmp ca.der ca-opened.der && echo "opened: identical to the original"
head -c 128 ca.env > key-block.bin
echo "openssl opens the key block too: a $(openssl pkeyutl -decrypt -keyform DER -inkey carol.key \
    -in key-block.bin | wc -c)-byte session key"

step "certificates: a self-signed CA and a leaf issued under its certificate (SHA-256, 2048-bit keys, UTF-8 names), verified by pkinova, openssl and certtool"
"$pkinova" genkey ./ca.key ca.pub
"$pkinova" cert --self-signed --subject "/C=CN/O=Quorvane/CN=Quorvane Demo CA" --serial 1 --days 3650 \
    --key-usage keyCertSign,cRLSign --basic-constraints CA:TRUE,pathlen:0 \
    --critical keyUsage --policy "1.2.3.4=http://cps.quorvane.example" \
    --ns-cert-type sslCA,emailCA ca.pub ./ca.key ca-cert.pem
"$pkinova" cert --subject "/C=CN/O=Quorvane/OU=Sales/CN=Alice Zoë/emailAddress=alice@quorvane.example" \
    --issuer-cert ca-cert.pem --days 365 \
    --key-usage digitalSignature --key-usage keyEncipherment --basic-constraints CA:FALSE \
    --ns-cert-type client,email alice.pub.pem ./ca.key alice-cert.pem
"$pkinova" show cert ca-cert.pem
"$pkinova" show cert alice-cert.pem | head -12
"$pkinova" verify-cert alice-cert.pem ca-cert.pem
openssl verify -x509_strict -auth_level 2 -CAfile ca-cert.pem alice-cert.pem
if command -v certtool >/dev/null; then
    certtool --verify --load-ca-certificate ca-cert.pem --infile alice-cert.pem 2>/dev/null |
        grep 'Chain verification output'
fi
echo "show cert beside openssl x509 -text: show cert gives the serial in decimal and hexadecimal,"
echo "and the UTF-8 name as it is where openssl escapes its octets"
"$pkinova" show cert alice-cert.pem > shown.txt
openssl x509 -in alice-cert.pem -noout -text | diff - shown.txt || true

step "refusals: each says why, exits 1 (2 for wrong usage) and leaves no file behind"
try_refused() { if "$pkinova" "$@"; then exit 1; fi; }
try_refused cert --subject /CN=Mallory --issuer-cert ca-cert.pem alice.pub.pem ./alice.key x.pem
try_refused cert --subject /CN=Mallory alice.pub.pem ./ca.key x.pem
try_refused cert --subject /CN=Mallory /bin/ls ./ca.key x.pem
try_refused cert --subject /C=China/CN=Mallory --not-before 20251345000000 ca.pub ./ca.key x.pem
try_refused cert --subject /CN=Mallory --serial 0 ca.pub ./ca.key x.pem
try_refused pem2der /bin/ls x.der
try_refused hash sha1 .
[ ! -e x.pem ] && [ ! -e x.der ] && echo "no output file was left"

step "a leaf checked against the wrong root: each check on its own line, exit 1"
if "$pkinova" verify-cert ca-cert.pem alice-cert.pem; then exit 1; fi

step "bundles: any number of certificates, as PEM, a DER SET, or the PKCS #7 form openssl reads"
"$pkinova" bundle --pem --out chain.pem alice-cert.pem ca-cert.pem
"$pkinova" bundle --out chain.der alice-cert.pem ca-cert.pem
"$pkinova" bundle --pkcs7 --out chain.p7b chain.pem
openssl pkcs7 -inform DER -in chain.p7b -print_certs -noout

step "revocation list: the CA revokes alice by the serial show cert printed"
serial=$("$pkinova" show cert alice-cert.pem | sed -n 's/ *Serial Number: \([0-9]*\) .*/\1/p')
echo "alice's serial: $serial"
"$pkinova" crl --issuer-cert ca-cert.pem --key ./ca.key revoked.crl "$serial,-,keyCompromise"
"$pkinova" show crl revoked.crl
"$pkinova" verify-crl revoked.crl ca-cert.pem
openssl crl -in revoked.crl -CAfile ca-cert.pem -noout
if openssl verify -x509_strict -crl_check -CAfile ca-cert.pem -CRLfile revoked.crl alice-cert.pem; then
    exit 1
fi
echo "openssl refuses the leaf: it is on the list"
if "$pkinova" verify-cert --crl revoked.crl alice-cert.pem ca-cert.pem; then exit 1; fi
echo "and so does pkinova verify-cert --crl"

step "certificate request: made for alice's key file, checked and printed by openssl, read back by pkinova"
"$pkinova" req --subject "/C=CN/O=Quorvane/OU=Sales/CN=Alice" ./alice.key alice.req
head -1 alice.req
openssl req -in alice.req -verify -noout
openssl req -in alice.req -noout -subject
"$pkinova" show req alice.req
"$pkinova" req --der --challenge secret123 --subject "/C=CN/O=Quorvane/CN=Alice" ./alice.key \
    alice-challenge.req
openssl req -inform DER -in alice-challenge.req -verify -noout
openssl req -inform DER -in alice-challenge.req -noout -text | grep -A1 'Attributes:'
echo "a certificate issued by the demo CA from the request, under the request's subject and key:"
"$pkinova" cert --issuer-cert ca-cert.pem --serial 0x0d alice.req ./ca.key alice-from-req.pem
openssl x509 -in alice-from-req.pem -noout -subject
openssl verify -CAfile ca-cert.pem alice-from-req.pem

step "keys as openssl writes them: PKCS #8 and traditional PEM sign like the key file"
"$pkinova" sign --alg sha256 alice.pem ca.der ca.pem.sig
openssl pkey -in alice.pem -out alice.pk8
head -1 alice.pk8
"$pkinova" sign --alg sha256 alice.pk8 ca.der ca.pk8.sig
cmp ca.sig ca.pem.sig && cmp ca.sig ca.pk8.sig && echo "the same signature from all three forms"
"$pkinova" show key alice.pk8
"$pkinova" pubkey alice-cert.pem - | head -1
"$pkinova" verify --alg sha256 alice-cert.pem ca.der ca.sig

step "Netscape SPKAC: made by openssl with a challenge, read by pkinova"
openssl spkac -key alice.pem -challenge abc -out alice.spkac
cut -c1-60 alice.spkac
"$pkinova" show spkac alice.spkac
