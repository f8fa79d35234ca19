#!/usr/bin/env bash
# Makes a small corpus of certificates as current tools issue them, with
# openssl and GnuTLS certtool at their defaults: UTF8String names with DC,
# serialNumber, multi-valued and non-ASCII attributes, SHA-256/384/512
# signatures, RSA keys of 2048 to 4096 bits, EC P-256/P-384 and Ed25519 keys,
# and the usual extensions (key identifiers, key usage, extended key usage,
# subject alternative names, CRL distribution points, authority information
# access, policies with CPS and user-notice qualifiers).
#
#   make_current_corpus.sh OUTPUT_DIR
#
# OUTPUT_DIR/certs/NAME.der    every certificate, DER
# OUTPUT_DIR/chains.txt        one line per certificate: "NAME ISSUER", where
#                              ISSUER names the certificate that signed it
#                              (itself for a self-signed one)
# OUTPUT_DIR/work/             keys, configurations and PEM files made on the way
#
# Needs openssl and certtool (Debian: openssl, gnutls-bin). Deterministic in
# shape, not in bytes: keys and serial numbers are fresh on every run.
set -euo pipefail

out=${1:?usage: make_current_corpus.sh OUTPUT_DIR}
command -v openssl >/dev/null || { echo "openssl is missing" >&2; exit 2; }
command -v certtool >/dev/null || { echo "certtool is missing (gnutls-bin)" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out/certs" "$out/work"
work=$out/work
: >"$out/chains.txt"

# ---- openssl ------------------------------------------------------------------------

cat >"$work/openssl.cnf" <<'EOF'
[ req ]
distinguished_name = dn
string_mask = utf8only
utf8 = yes
[ dn ]
[ ca ]
basicConstraints = critical, CA:true, pathlen:1
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ leaf ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth, clientAuth, OCSPSigning, 1.3.6.1.4.1.99999.3
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
subjectAltName = DNS:www.example.com, DNS:example.com, IP:192.0.2.1, email:ops@example.com
crlDistributionPoints = URI:http://crl.example.com/ca.crl
authorityInfoAccess = OCSP;URI:http://ocsp.example.com, caIssuers;URI:http://ca.example.com/ca.der
certificatePolicies = 2.23.140.1.2.2, @policy
[ policy ]
policyIdentifier = 1.3.6.1.4.1.99999.1.1
CPS.1 = "https://cps.example.com/"
userNotice.1 = @notice
[ notice ]
explicitText = "UTF8:Notice für Nutzer"
organization = "Example Org"
noticeNumbers = 1, 2
[ notice_leaf ]
basicConstraints = CA:false
keyUsage = digitalSignature
certificatePolicies = @notice_only
[ notice_only ]
policyIdentifier = 1.3.6.1.4.1.99999.1.2
userNotice.1 = @bare_notice
[ bare_notice ]
explicitText = "Only a notice"
EOF

key() {  # key FILE ALGORITHM [OPTIONS...]
    local file=$1 algorithm=$2
    shift 2
    openssl genpkey -algorithm "$algorithm" "$@" -out "$work/$file" 2>/dev/null
}

record() {  # record NAME ISSUER: the PEM in work/ becomes certs/NAME.der
    openssl x509 -in "$work/$1.pem" -outform DER -out "$out/certs/$1.der"
    echo "$1 $2" >>"$out/chains.txt"
}

self_signed() {  # self_signed NAME KEY DIGEST SUBJECT EXTENSIONS
    openssl req -config "$work/openssl.cnf" -new -x509 -key "$work/$2" -"$3" -days 3650 \
        -subj "$4" -extensions "$5" -out "$work/$1.pem" 2>/dev/null
    record "$1" "$1"
}

self_signed_eddsa() {  # self_signed_eddsa NAME KEY SUBJECT EXTENSIONS (no digest option)
    openssl req -config "$work/openssl.cnf" -new -x509 -key "$work/$2" -days 3650 \
        -subj "$3" -extensions "$4" -out "$work/$1.pem" 2>/dev/null
    record "$1" "$1"
}

issued() {  # issued NAME KEY ISSUER DIGEST SUBJECT EXTENSIONS
    local digest=()
    [ -n "$4" ] && digest=(-"$4")
    openssl req -config "$work/openssl.cnf" -new -key "$work/$2" -subj "$5" \
        -out "$work/$1.csr" 2>/dev/null
    openssl x509 -req -in "$work/$1.csr" -CA "$work/$3.pem" -CAkey "$work/$3.key" \
        -CAcreateserial -days 825 "${digest[@]}" -extfile "$work/openssl.cnf" \
        -extensions "$6" -out "$work/$1.pem" 2>/dev/null
    record "$1" "$3"
}

key ossl-ca-rsa2048.key RSA -pkeyopt rsa_keygen_bits:2048
key ossl-ca-rsa4096.key RSA -pkeyopt rsa_keygen_bits:4096
key ossl-ca-p384.key EC -pkeyopt ec_paramgen_curve:P-384
key ossl-leaf-rsa3072.key RSA -pkeyopt rsa_keygen_bits:3072
key ossl-leaf-p256.key EC -pkeyopt ec_paramgen_curve:P-256
key ossl-leaf-ed25519.key ED25519
key ossl-self-ed25519.key ED25519

self_signed ossl-ca-rsa2048 ossl-ca-rsa2048.key sha256 \
    "/C=DE/ST=Baden-Württemberg/L=Stuttgart/O=Beispiel GmbH/OU=Zertifizierungsstelle/CN=Beispiel Root CA R1" ca
self_signed ossl-ca-rsa4096 ossl-ca-rsa4096.key sha512 \
    "/DC=com/DC=example/O=Example, Inc./CN=Example Root CA 4096/emailAddress=pki@example.com" ca
self_signed ossl-ca-p384 ossl-ca-p384.key sha384 \
    "/C=JP/O=例示株式会社/CN=Example ECC Root P-384" ca
issued ossl-leaf-rsa3072 ossl-leaf-rsa3072.key ossl-ca-rsa2048 sha384 \
    "/C=FR/O=Société Exemple/OU=Services+serialNumber=SN-0042/CN=www.example.com/serialNumber=12345" leaf
issued ossl-leaf-p256 ossl-leaf-p256.key ossl-ca-rsa4096 sha256 \
    "/DC=com/DC=example/UID=jdoe/CN=Jane Doe/title=Engineer/street=1 Main St/postalCode=10115" leaf
issued ossl-leaf-rsa-sha512 ossl-leaf-rsa3072.key ossl-ca-rsa4096 sha512 \
    "/jurisdictionC=US/jurisdictionST=Delaware/businessCategory=Private Organization/serialNumber=5157550/C=US/O=Example Corp/CN=secure.example.com" leaf
issued ossl-leaf-notice ossl-leaf-p256.key ossl-ca-rsa2048 sha256 \
    "/CN=notice.example.com/O=Notice \\, Test" notice_leaf
issued ossl-leaf-ed25519 ossl-leaf-ed25519.key ossl-ca-p384 "" \
    "/C=CN/O=示例/CN=ed25519.example.cn" leaf
self_signed_eddsa ossl-self-ed25519 ossl-self-ed25519.key "/CN=Ed25519 Self/organizationIdentifier=VATDE-123" ca

# ---- GnuTLS certtool -----------------------------------------------------------------

tkey() {  # tkey FILE ALGORITHM-OPTIONS...
    local file=$1
    shift
    certtool --generate-privkey "$@" --outfile "$work/$file" 2>/dev/null
}

cat >"$work/gnutls-ca.tmpl" <<'EOF'
organization = "GnuTLS Prüfstelle"
unit = "Certificate Authority"
cn = "GnuTLS Test Root"
dc = "org"
dc = "example"
country = AT
expiration_days = 3650
ca
cert_signing_key
crl_signing_key
path_len = 2
EOF

cat >"$work/gnutls-leaf.tmpl" <<'EOF'
cn = "gnutls.example.org"
organization = "Ünïcödé Ltd"
locality = "Wien"
state = "Wien"
country = AT
dn_oid = 2.5.4.5 SERIAL-77
expiration_days = 365
dns_name = "gnutls.example.org"
dns_name = "alt.example.org"
ip_address = "2001:db8::1"
email = "admin@example.org"
uri = "https://example.org/"
signing_key
encryption_key
tls_www_server
tls_www_client
ocsp_signing_key
time_stamping_key
crl_dist_points = "http://crl.example.org/root.crl"
ocsp_uri = "http://ocsp.example.org/"
ca_issuers_uri = "http://example.org/root.der"
policy1 = 1.3.6.1.4.1.5484.1.10.99.1.0
policy1_txt = "This is a long policy to summarize"
policy1_url = "https://www.example.org/cps"
policy2 = 1.3.6.1.4.1.5484.1.10.99.1.1
policy2_txt = "Nur ein Hinweis"
EOF

tkey gtls-ca-rsa.key --key-type rsa --bits 3072
tkey gtls-ca-ec.key --key-type ecdsa --curve secp384r1
tkey gtls-leaf-rsa.key --key-type rsa --bits 2048
tkey gtls-leaf-ec.key --key-type ecdsa --curve secp256r1
tkey gtls-leaf-ed.key --key-type ed25519

tself() {  # tself NAME KEY
    certtool --generate-self-signed --load-privkey "$work/$2" \
        --template "$work/gnutls-ca.tmpl" --outfile "$work/$1.pem" 2>/dev/null
    [ "$2" = "$1.key" ] || cp "$work/$2" "$work/$1.key"
    record "$1" "$1"
}

tissued() {  # tissued NAME KEY ISSUER [HASH]
    local hash=()
    [ $# -ge 4 ] && hash=(--hash "$4")
    certtool --generate-certificate --load-privkey "$work/$2" \
        --load-ca-certificate "$work/$3.pem" --load-ca-privkey "$work/$3.key" \
        "${hash[@]}" --template "$work/gnutls-leaf.tmpl" --outfile "$work/$1.pem" 2>/dev/null
    record "$1" "$3"
}

tself gtls-ca-rsa gtls-ca-rsa.key
tself gtls-ca-ec gtls-ca-ec.key
tissued gtls-leaf-rsa gtls-leaf-rsa.key gtls-ca-rsa
tissued gtls-leaf-rsa-sha512 gtls-leaf-rsa.key gtls-ca-rsa SHA512
tissued gtls-leaf-ec gtls-leaf-ec.key gtls-ca-rsa SHA384
tissued gtls-leaf-ed gtls-leaf-ed.key gtls-ca-ec

count=$(wc -l <"$out/chains.txt")
echo "made $count certificates in $out/certs"
