// `pkinova crl`: build and sign a revocation list under a CA certificate,
// with nextUpdate and a CRL number by default.
#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>

#include "certificate.h"
#include "crl_reasons.h"

namespace cli {

namespace {

constexpr long kDefaultDays = 7;

struct Entry {
    Bytes serial;
    std::string date;
    std::uint32_t reason = 0;
    bool hasReason = false;
    std::string invalidity;
};

// SERIAL[,DATE[,REASON|-[,INVALIDITY]]], fields split by commas or blanks;
// the revocation date defaults to `now`.
std::optional<Entry> parse_entry(const std::string& entryText, const std::string& now,
                                 std::string& problem) {
    std::string text = entryText;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    std::string serial, date, reason, invalidity, extra;
    in >> serial >> date >> reason >> invalidity >> extra;
    const std::string where = " in the entry '" + entryText + "'";
    Entry entry;
    const auto bytes = parse_serial(serial, problem);
    if (!bytes) {
        problem += where;
        return std::nullopt;
    }
    entry.serial = *bytes;
    entry.date = now;
    if (!date.empty() && date != "-") {
        const auto time = parse_time(date, problem);
        if (!time) {
            problem += where;
            return std::nullopt;
        }
        entry.date = *time;
    }
    if (!reason.empty() && reason != "-") {
        for (const Reason& r : kReasons) {
            if (r.name == reason) entry.reason = r.bit, entry.hasReason = true;
        }
        if (!entry.hasReason) {
            std::string names;
            for (const Reason& r : kReasons) names.append(names.empty() ? "" : ", ").append(r.name);
            problem = "unknown reason '" + reason + "'" + where + " (allowed: " + names + ")";
            return std::nullopt;
        }
    }
    if (!invalidity.empty()) {
        const auto time = parse_time(invalidity, problem);
        if (!time) {
            problem += where;
            return std::nullopt;
        }
        entry.invalidity = *time;
    }
    if (!extra.empty()) {
        problem = "too many fields" + where;
        return std::nullopt;
    }
    return entry;
}

// The entry texts of the operands and of --entries files (one a line, #
// starts a comment).
std::optional<std::vector<std::string>> entry_texts(const Arguments& args) {
    std::vector<std::string> texts(args.operands().begin() + 1, args.operands().end());
    for (const std::string& path : args.options("--entries")) {
        const auto content = read_input(path);
        if (!content) return std::nullopt;
        std::istringstream in(std::string(content->begin(), content->end()));
        for (std::string line; std::getline(in, line);) {
            const std::size_t hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            if (line.find_first_not_of(" \t\r") != std::string::npos) texts.push_back(line);
        }
    }
    return texts;
}

const Command& crl_command();

int run_crl(const Arguments& args) {
    const Command& command = crl_command();
    std::string problem;
    const auto issuerText = args.option("--issuer");
    const auto issuerCertPath = args.option("--issuer-cert");
    const auto keyPath = args.option("--key");
    if (!keyPath) return usage_error(command, "--key is required");
    if (issuerText.has_value() == issuerCertPath.has_value())
        return usage_error(command, "give --issuer-cert CA-CERT (or, unchecked, --issuer NAME)");
    if (issuerCertPath && (args.option("--aki-serial") || args.option("--aki-issuer")))
        return usage_error(command, "--issuer-cert sets the authority key identifier itself");
    const auto digest = signing_digest_option(args, command);
    if (!digest) return kExitUsage;

    const std::time_t now = std::time(nullptr);
    std::string thisUpdate = utc_digits(now);
    if (const auto text = args.option("--this-update")) {
        const auto time = parse_time(*text, problem);
        if (!time) return usage_error(command, "--this-update: " + problem);
        thisUpdate = *time;
    }
    const auto days =
        parse_count(args.option("--days").value_or(std::to_string(kDefaultDays)), 1, 36500);
    if (!days) return usage_error(command, "--days takes a number of days from 1 to 36500");
    std::string nextUpdate = days_after(thisUpdate, *days);
    if (const auto text = args.option("--next-update")) {
        if (args.option("--days")) return usage_error(command, "give --days or --next-update");
        const auto time = parse_time(*text, problem);
        if (!time) return usage_error(command, "--next-update: " + problem);
        nextUpdate = *time;
    }
    if (nextUpdate < thisUpdate)
        return usage_error(command,
                           "nextUpdate " + nextUpdate + " is before thisUpdate " + thisUpdate);
    const auto number = parse_serial(args.option("--number").value_or("1"), problem);
    if (!number) return usage_error(command, "--number: " + problem);

    const auto texts = entry_texts(args);
    if (!texts) return kExitFailure;
    std::vector<Entry> entries;
    for (const std::string& text : *texts) {
        const auto entry = parse_entry(text, utc_digits(now), problem);
        if (!entry) return usage_error(command, problem);
        entries.push_back(*entry);
    }

    NameTexts issuer, authority;
    Bytes authoritySerial;
    std::int32_t selector = PKINOVA_CRL_NUMBER;
    if (issuerText) {
        const auto name = parse_name(*issuerText, problem);
        if (!name) return usage_error(command, "--issuer: " + problem);
        issuer = *name;
        if (const auto text = args.option("--aki-serial")) {
            const auto serial = parse_serial(*text, problem);
            if (!serial) return usage_error(command, "--aki-serial: " + problem);
            authoritySerial = *serial;
            const auto akiName =
                parse_name(args.option("--aki-issuer").value_or(*issuerText), problem);
            if (!akiName) return usage_error(command, "--aki-issuer: " + problem);
            authority = *akiName;
            selector |= PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER;
        }
    }
    const auto key = PrivateKey::load(*keyPath);
    if (!key) return kExitFailure;
    if (issuerCertPath) {
        // The list names the CA by its certificate: its subject as issuer, and
        // that certificate's issuer and serial as the authority key identifier.
        const auto ca = read_certificate(*issuerCertPath);
        if (!ca) return kExitFailure;
        const auto signerKey = key->public_key();
        if (!signerKey) return kExitFailure;
        if (!std::ranges::equal(public_key_of(*ca->fields), *signerKey))
            return fail("the key " + *keyPath + " does not belong to the CA certificate " +
                        *issuerCertPath + " (their public keys differ)");
        if (const auto reason = not_a_ca(*ca->fields, kCrlSignBit))
            warn(*issuerCertPath + " may not sign revocation lists: " + *reason +
                 "; verifiers will refuse this list");
        issuer = subject_of(*ca->fields);
        authority = issuer_of(*ca->fields);
        const auto serial = serial_of(*ca->fields);
        authoritySerial.assign(serial.begin(), serial.end());
        selector |= PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER;
    } else {
        warn("the issuer name is taken as typed; nothing ties " + *keyPath +
             " to it (give --issuer-cert CA-CERT to have it checked)");
    }

    const Bytes parameters{0x05, 0x00};
    const auto n = [&issuer](int i) { return issuer[static_cast<std::size_t>(i)].c_str(); };
    Crypt_Encode_Crl_Init(1, static_cast<std::uint16_t>(*digest), parameters.data(), 2, n(0), n(1),
                          n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12),
                          n(13), n(14), n(15), thisUpdate.c_str(), nextUpdate.c_str());
    for (const Entry& e : entries) {
        const std::int32_t extensions = (e.hasReason ? PKINOVA_CRL_REASON : 0) |
                                        (e.invalidity.empty() ? 0 : PKINOVA_CRL_INVALIDITY_DATE);
        if (Crypt_Encode_Crl_Update(e.serial.data(), static_cast<std::uint32_t>(e.serial.size()),
                                    e.date.c_str(), extensions, 0, e.reason,
                                    e.invalidity.c_str()) != 0)
            return library_failure(
                "the library refused the entry of serial " + serial_text(e.serial),
                "Crypt_Encode_Crl_Update");
    }
    Bytes der(PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries.size());
    std::uint32_t length = 0;
    const auto a = [&authority](int i) { return authority[static_cast<std::size_t>(i)].c_str(); };
    if (Crypt_Encode_Crl_Final(selector, 0, a(0), a(1), a(2), a(3), a(4), a(5), a(6), a(7), a(8),
                               a(9), a(10), a(11), a(12), a(13), a(14), a(15),
                               authoritySerial.data(),
                               static_cast<std::int32_t>(authoritySerial.size()), number->data(),
                               static_cast<std::uint32_t>(number->size()), key->name().c_str(), "",
                               der.data(), &length) != 0)
        return library_failure("the library refused to sign the list", "Crypt_Encode_Crl_Final");
    der.resize(length);

    const std::string& out = args.operands()[0];
    if (args.flag("--der")) return write_output(out, der);
    const auto pem = pem_text(der, "X509 CRL");
    return pem ? write_output(out, *pem) : kExitFailure;
}

constexpr std::string_view kCrlOptions[] = {
    "--issuer-cert", "--issuer",     "--key",        "--this-update", "--next-update", "--days",
    "--number",      "--aki-serial", "--aki-issuer", "--alg",         "--entries"};
constexpr std::string_view kCrlFlags[] = {"--der"};

constexpr Command kCommands[] = {
    {"crl",
     "--issuer-cert CA-CERT --key KEY [--this-update T] [--days N | --next-update T]\n"
     "            [--number N] [--alg DIGEST] [--entries FILE]... [--der]\n"
     "            OUT [SERIAL[,DATE[,REASON[,INVALIDITY]]]...]",
     "sign a revocation list of the given entries with the CA's key", kCrlOptions, kCrlFlags, 1,
     1000000, run_crl,
     "--issuer-cert CA-CERT: the list's issuer is the CA certificate's subject, its authority\n"
     "  key identifier names that certificate, and KEY must be the CA's key. --issuer NAME\n"
     "  instead types the issuer by hand, unchecked, with a warning (--aki-serial N and\n"
     "  --aki-issuer NAME then give the authority key identifier).\n"
     "KEY: a key file, PEM \"RSA PRIVATE KEY\" or PKCS #8 \"PRIVATE KEY\".\n"
     "thisUpdate defaults to now, nextUpdate to --days N (default 7) after it; --number N is\n"
     "  the CRL number (default 1). --alg: sha256, sha384, sha512, sha224, md2, md5 or sha1\n"
     "  (default sha256).\n"
     "Entries: SERIAL[,DATE[,REASON[,INVALIDITY]]] on the command line or one a line in\n"
     "  --entries files (# starts a comment; blanks may separate the fields). DATE defaults to\n"
     "  now; REASON is - or one of unspecified, keyCompromise, CACompromise,\n"
     "  affiliationChanged, superseded, cessationOfOperation, certificateHold, AACompromise.\n"
     "Serial numbers are decimal (4660) or hexadecimal with 0x (0x1234), the rule of every\n"
     "  command: revoke the serial `pkinova show cert` prints.\n"
     "Times T are UTC, YYYYMMDDHHMMSS (a trailing Z is allowed), e.g. 20250101000000.\n"
     "OUT: PEM unless --der (- for standard output).\n"
     "example: pkinova crl --issuer-cert ca.pem --key ./ca.key ca.crl 4660,-,keyCompromise"},
};

const Command& crl_command() { return kCommands[0]; }

}  // namespace

std::span<const Command> crl_commands() { return kCommands; }

}  // namespace cli
