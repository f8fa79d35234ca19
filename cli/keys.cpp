// Keys in the forms other tools write. The library takes a private key as
// the name of a key file holding PKCS #1 DER and a public key as PKCS #1
// DER; PEM "RSA PRIVATE KEY" and PKCS #8 "PRIVATE KEY" files are converted
// into a key file in a private folder that lives as long as the key is used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

// The public key DER of a 4096-bit key, the largest a key file holds.
constexpr std::size_t kPublicDerRoom = 526;
// The largest modulus the library verifies under.
constexpr std::uint32_t kMaxModulusBits = 8192;
// PrivateKey::load compares the whole path with these, so "./keypair.db1" passes where
// "keypair.db1" is refused.
constexpr std::string_view kReservedNames[] = {"keypair.db1", "keypair.db2", "keypair.db3",
                                               "keypair.db4", "keypair.db5", "keypair.out"};

// The elements of a SEQUENCE that spans der exactly and holds `count`
// INTEGERs, in order; nothing for anything else.
std::optional<std::vector<Element>> integer_sequence(std::span<const std::uint8_t> der,
                                                     std::size_t count) {
    // An empty INTEGER, any other tag, or more INTEGERs than count fails as soon as it is met.
    // With count 2, a third INTEGER fails at once, and a single one fails after the loop.
    const auto outer = element_at(der, 0);
    if (!outer || outer->tag != 0x30 || outer->end != der.size()) return std::nullopt;
    std::vector<Element> integers;
    for (std::size_t at = outer->content; at < outer->end;) {
        const auto integer = element_at(der, at);
        if (!integer || integer->tag != 0x02 || integer->content == integer->end ||
            integers.size() == count) {
            return std::nullopt;
        }
        integers.push_back(*integer);
        at = integer->end;
    }
    if (integers.size() != count) return std::nullopt;
    return integers;
}

// An RSAPrivateKey (PKCS #1: version 0 and eight numbers) that the library
// signs with: the key records' 1024 bits or a wider key of up to 4096 bits.
bool is_rsa_private_key(std::span<const std::uint8_t> der) {
    // Besides the shape check, the key is tried by having the library sign a single zero byte;
    // only whether that succeeds counts, and the signature is wiped.
    if (!integer_sequence(der, 9)) return false;
    constexpr std::uint8_t kProbe[] = {0};
    std::array<std::uint8_t, kSignatureRoom> signature{};
    std::uint32_t length = 0;
    const bool signs =
        Crypt_Gen_Signature_By_Prikey_Ex(
            11, der.data(), static_cast<std::uint32_t>(der.size()), kProbe, sizeof kProbe,
            signature.data(), static_cast<std::uint32_t>(signature.size()), &length) == 0;
    wipe(signature.data(), signature.size());
    return signs;
}

// PKCS #8 PrivateKeyInfo: SEQUENCE { INTEGER 0, AlgorithmIdentifier,
// OCTET STRING { RSAPrivateKey } }; yields the RSAPrivateKey.
std::optional<Bytes> unwrap_private_key_info(std::span<const std::uint8_t> der) {
    // Each element is found right after the previous one. The version's value and the algorithm
    // are not checked; the is_rsa_private_key test on the result decides whether it is usable.
    const auto outer = element_at(der, 0);
    const auto version =
        outer && outer->tag == 0x30 ? element_at(der, outer->content) : std::nullopt;
    const auto algorithm =
        version && version->tag == 0x02 ? element_at(der, version->end) : std::nullopt;
    const auto key =
        algorithm && algorithm->tag == 0x30 ? element_at(der, algorithm->end) : std::nullopt;
    if (!key || key->tag != 0x04) return std::nullopt;
    return Bytes(der.begin() + static_cast<long>(key->content),
                 der.begin() + static_cast<long>(key->end));
}

// SubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING { key } }.
std::optional<Bytes> unwrap_public_key_info(std::span<const std::uint8_t> der) {
    const auto outer = element_at(der, 0);
    const auto algorithm =
        outer && outer->tag == 0x30 ? element_at(der, outer->content) : std::nullopt;
    const auto bits =
        algorithm && algorithm->tag == 0x30 ? element_at(der, algorithm->end) : std::nullopt;
    // The first BIT STRING octet is the count of unused bits and must be zero; the key is
    // everything after it.
    if (!bits || bits->tag != 0x03 || bits->content == bits->end || der[bits->content] != 0)
        return std::nullopt;
    return Bytes(der.begin() + static_cast<long>(bits->content) + 1,
                 der.begin() + static_cast<long>(bits->end));
}

// The PKCS #1 DER of a private key file's content, or nothing when it holds
// none; `problem` says why.
std::optional<SecretBytes> private_key_der(const Bytes& content, std::string& problem) {
    // Content starting with 0x30 is used as DER; otherwise it is read as PEM. Any "ENCRYPTED" text
    // is refused first, and only the first block's label is checked. The result is then tried as
    // PKCS #1, and failing that as PKCS #8 wrapping PKCS #1. PKCS #8 in DER form therefore works
    // too.
    SecretBytes der;
    if (!content.empty() && content[0] == 0x30) {
        der.bytes = content;
    } else {
        const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        if (text.find("ENCRYPTED") != std::string_view::npos) {
            problem =
                "is an encrypted key; write it without a passphrase first "
                "(openssl pkey -in KEY -out PLAIN)";
            return std::nullopt;
        }
        auto blocks = pem_blocks(text);
        if (!blocks || blocks->empty() ||
            ((*blocks)[0].label != "RSA PRIVATE KEY" && (*blocks)[0].label != "PRIVATE KEY")) {
            problem =
                "is not a private key (a key file, PEM \"RSA PRIVATE KEY\" or PKCS #8 "
                "\"PRIVATE KEY\")";
            if (blocks) {
                for (PemBlock& block : *blocks) wipe(block.der.data(), block.der.size());
            }
            return std::nullopt;
        }
        // The first block's bytes are moved out before the loop wipes every decoded block, so no
        // other copy of the key is left in the list.
        der.bytes = std::move((*blocks)[0].der);
        for (PemBlock& block : *blocks) wipe(block.der.data(), block.der.size());
    }
    if (is_rsa_private_key(der.bytes)) return der;
    if (auto inner = unwrap_private_key_info(der.bytes)) {
        SecretBytes unwrapped(std::move(*inner));
        if (is_rsa_private_key(unwrapped.bytes)) return unwrapped;
    }
    problem = "is not an RSA private key the library can use (RSA keys of up to 1024 bits)";
    return std::nullopt;
}

// PKCS #1 RSAPublicKey of a private key: SEQUENCE { modulus, exponent },
// the private key's second and third INTEGERs as they stand.
std::optional<Bytes> public_part(std::span<const std::uint8_t> privateDer) {
    // The modulus and exponent are copied with their own tags and lengths, from the modulus's
    // start to the exponent's end, and wrapped in a new SEQUENCE. Any leading zero octet is kept
    // as it stands.
    const auto integers = integer_sequence(privateDer, 9);
    if (!integers) return std::nullopt;
    const Element& modulus = (*integers)[1];
    const Element& exponent = (*integers)[2];
    return der_element(0x30, Bytes(privateDer.begin() + static_cast<long>(modulus.start),
                                   privateDer.begin() + static_cast<long>(exponent.end)));
}

}  // namespace

// A private key yields its public part with the flag true. Failing that, the content (DER, or the
// first PEM block of any label) is tried as a PKCS #10 request, then as a public key or
// certificate. The private-key problem text is dropped.
std::optional<KeyFacts> read_any_key(const std::string& path) {
    auto content = read_input(path);
    if (!content) return std::nullopt;
    const SecretBytes held(std::move(*content));
    std::string problem;
    if (const auto privateDer = private_key_der(held.bytes, problem)) {
        auto key = public_part(privateDer->bytes);
        if (key) return KeyFacts{true, std::move(*key)};
    }
    std::optional<Bytes> der;
    if (!held.bytes.empty() && held.bytes[0] == 0x30) {
        der = held.bytes;
    } else {
        const auto blocks =
            pem_blocks({reinterpret_cast<const char*>(held.bytes.data()), held.bytes.size()});
        if (blocks && !blocks->empty()) der = (*blocks)[0].der;
    }
    if (!der) {
        fail(path + " holds no key, certificate or request (neither DER nor PEM)");
        return std::nullopt;
    }
    if (const auto request = pkcs10_contents(*der)) return KeyFacts{false, request->publicKey};
    auto key = public_key_in(std::move(*der), path, true);
    if (!key) return std::nullopt;
    return KeyFacts{false, std::move(*key)};
}

// A file already in PKCS #1 DER is handed to the library by its own path. Other inputs, and
// standard input, which has no path, are converted into "key" in a fresh folder.
std::optional<PrivateKey> PrivateKey::load(const std::string& path) {
    for (const std::string_view reserved : kReservedNames) {
        if (path == reserved) {
            fail("'" + path + "' is a name the key store reserves; give a path such as ./" + path);
            return std::nullopt;
        }
    }
    auto content = read_input(path);
    if (!content) return std::nullopt;
    const SecretBytes held(std::move(*content));
    std::string problem;
    const auto der = private_key_der(held.bytes, problem);
    if (!der) {
        fail(path + " " + problem);
        return std::nullopt;
    }
    PrivateKey key;
    // The decoded DER only equals the file's content when the file was raw PKCS #1 DER; PEM and
    // PKCS #8 inputs differ.
    if (der->bytes == held.bytes && path != "-") {
        key.name_ = path;  // already a key file
        return key;
    }
    const char* base = std::getenv("TMPDIR");
    // mkdtemp makes the folder readable only by its owner.
    std::string folder = std::string(base && *base ? base : "/tmp") + "/pkinova-key.XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        fail("cannot make a private folder for the converted key of " + path);
        return std::nullopt;
    }
    key.folder_ = folder;
    key.name_ = folder + "/key";
    // O_EXCL with O_NOFOLLOW fails if anything, a symbolic link included, already has that name.
    const int fd =
        ::open(key.name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    // Partial writes are continued; a write returning 0 or -1 ends the loop with written false,
    // with no retry on EINTR.
    for (std::size_t at = 0; written && at < der->bytes.size();) {
        const ssize_t n = ::write(fd, der->bytes.data() + at, der->bytes.size() - at);
        written = n > 0;
        at += written ? static_cast<std::size_t>(n) : 0;
    }
    if (fd >= 0) ::close(fd);
    if (!written) {
        fail("cannot write the converted key of " + path + " into " + folder);
        return std::nullopt;  // the destructor removes what was made
    }
    return key;
}

// other.folder_ is cleared explicitly, because a moved-from string is not guaranteed empty. This
// way only one object's destructor removes the converted key and its folder.
PrivateKey::PrivateKey(PrivateKey&& other) noexcept
    : name_(std::move(other.name_)), folder_(std::move(other.folder_)) {
    other.folder_.clear();
}

// Keys used by their own path have no folder_ and are left alone. A converted key is overwritten
// with as many zeros as its size in one write, synced if that wrote anything, then unlinked with
// its folder.
PrivateKey::~PrivateKey() {
    if (folder_.empty()) return;
    // Overwrite the converted key before it is unlinked.
    const int fd = ::open(name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat about {};
        if (::fstat(fd, &about) == 0 && about.st_size > 0) {
            const Bytes zeros(static_cast<std::size_t>(about.st_size), 0);
            if (::write(fd, zeros.data(), zeros.size()) > 0) ::fsync(fd);
        }
        ::close(fd);
    }
    ::unlink(name_.c_str());
    ::rmdir(folder_.c_str());
}

// The library reads the key file named by name_. The answer goes into kPublicDerRoom bytes and is
// cut to the length reported.
std::optional<Bytes> PrivateKey::public_key() const {
    Bytes der(kPublicDerRoom);
    std::uint32_t length = 0;
    if (Crypt_GetRSAPublicKey_Ex(name_.c_str(), "", der.data(),
                                 static_cast<std::uint32_t>(der.size()), &length) != 0) {
        library_failure("cannot take the public key from the key " + name_,
                        "Crypt_GetRSAPublicKey_Ex");
        return std::nullopt;
    }
    der.resize(length);
    return der;
}

// Each INTEGER is read as a magnitude: a set top bit means negative and fails, and leading zero
// octets are stripped. An all-zero value ends up empty and fails. The bit count is 8 per octet
// less the top octet's leading zero bits: 128 octets with top octet 0x05 give 1024 - 5 = 1019. The
// exponent octets 01 00 01 build 65537.
std::optional<RsaPublicNumbers> rsa_public_numbers(std::span<const std::uint8_t> der) {
    const auto integers = integer_sequence(der, 2);
    if (!integers) return std::nullopt;
    auto magnitude = [&der](const Element& integer) {
        std::span<const std::uint8_t> value =
            der.subspan(integer.content, integer.end - integer.content);
        // value is never empty here, because integer_sequence refuses empty INTEGERs.
        if (value[0] & 0x80) return std::span<const std::uint8_t>{};  // negative
        while (!value.empty() && value[0] == 0) value = value.subspan(1);
        return value;
    };
    const auto modulus = magnitude((*integers)[0]);
    const auto exponent = magnitude((*integers)[1]);
    if (modulus.empty() || exponent.empty() || exponent.size() > sizeof(unsigned long long))
        return std::nullopt;
    RsaPublicNumbers numbers{Bytes(modulus.begin(), modulus.end()), 0, 0};
    numbers.bits = static_cast<std::uint32_t>(modulus.size() * 8);
    // This ends, since after stripping the top octet is never zero.
    for (std::uint8_t top = modulus[0]; !(top & 0x80); top = static_cast<std::uint8_t>(top << 1))
        --numbers.bits;
    if (numbers.bits > kMaxModulusBits) return std::nullopt;
    for (const std::uint8_t octet : exponent) numbers.exponent = numbers.exponent << 8 | octet;
    return numbers;
}

bool is_rsa_public_key(std::span<const std::uint8_t> der) {
    const auto numbers = rsa_public_numbers(der);
    // The low bit of the exponent and of the modulus's last octet must both be set, so both
    // numbers are odd.
    return numbers && (numbers->exponent & 1) && numbers->modulus.back() & 1;
}

std::optional<Bytes> read_public_key(const std::string& path, bool allowCertificate) {
    auto der = read_der_or_pem(path, "public key");
    if (!der) return std::nullopt;
    return public_key_in(std::move(*der), path, allowCertificate);
}

// Tried in order: a bare RSAPublicKey, then SubjectPublicKeyInfo, then a certificate. A
// certificate's key is taken only when allowCertificate is set; otherwise the message points to
// the pubkey command. The content is wiped only when nothing matched.
std::optional<Bytes> public_key_in(Bytes content, const std::string& path, bool allowCertificate) {
    auto der = std::optional<Bytes>(std::move(content));
    if (is_rsa_public_key(*der)) return der;
    if (auto inner = unwrap_public_key_info(*der); inner && is_rsa_public_key(*inner)) return inner;
    if (auto certificate = decode_certificate(*der)) {
        if (allowCertificate) {
            const auto key = public_key_of(*certificate->fields);
            if (is_rsa_public_key(key)) return Bytes(key.begin(), key.end());
            fail("the certificate " + path + " does not hold an RSA public key");
            return std::nullopt;
        }
        fail(path + " is a certificate, not a public key (`pkinova pubkey " + path +
             " OUT` takes its key out)");
        return std::nullopt;
    }
    wipe(der->data(), der->size());
    fail(path + " is not an RSA public key (DER or PEM \"RSA PUBLIC KEY\" or \"PUBLIC KEY\")");
    return std::nullopt;
}

}  // namespace cli
