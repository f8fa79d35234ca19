// The extension options of `pkinova cert`: bit lists by name, basic
// constraints, policies, private key usage period, the hashed root key and
// which extensions are critical.
#include "certificate_issue.h"

namespace cli {

namespace {

std::string extension_list() {
    std::string text;
    for (const auto& extension : kExtensionNames)
        text.append(text.empty() ? "" : ", ").append(extension.name);
    return text;
}

std::optional<Bytes> parse_hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c == ':') continue;
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) out.insert(out.begin(), 0), out[1] = static_cast<uint8_t>(high);
    return out;
}

// Dotted text to the OID's content octets.
std::optional<Bytes> oid_content(const std::string& dotted) {
    std::vector<unsigned long long> arcs;
    std::size_t at = 0;
    while (at <= dotted.size()) {
        const std::size_t dot = dotted.find('.', at);
        const std::string arc = dotted.substr(at, dot == std::string::npos ? dot : dot - at);
        if (arc.empty() || arc.find_first_not_of("0123456789") != std::string::npos ||
            arc.size() > 18) {
            return std::nullopt;
        }
        arcs.push_back(std::stoull(arc));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
    Bytes out;
    auto put = [&](unsigned long long value) {
        uint8_t chunk[10];
        int n = 0;
        do {
            chunk[n++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value);
        while (n--) out.push_back(static_cast<uint8_t>(chunk[n] | (n ? 0x80 : 0)));
    };
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return out;
}

}  // namespace

bool extension_options(const Arguments& args, Issue& a, std::string& problem) {
    // Each list option may be given more than once; the lists add up.
    const struct {
        const char* option;
        std::span<const std::string_view> names;
        std::uint32_t* bits;
        std::uint32_t extension;
    } lists[] = {{"--key-usage", kKeyUsageNames, &a.keyUsage, kKeyUsage},
                 {"--ns-cert-type", kNetscapeNames, &a.netscapeCertType, kNetscape},
                 {"--set-cert-type", kSetTypeNames, &a.setCertType, kSetType}};
    for (const auto& list : lists) {
        const auto items = args.list(list.option);
        if (items.empty()) continue;
        const auto bits = parse_bits(items, list.names, problem);
        if (!bits) {
            problem = std::string(list.option) + ": " + problem;
            return false;
        }
        *list.bits = *bits;
        a.extensions |= list.extension;
    }
    if (const auto basic = args.option("--basic-constraints")) {
        // CA:TRUE[,pathlen:N] or CA:FALSE, as in openssl's configuration.
        if (basic->rfind("CA:TRUE", 0) == 0) {
            a.cA = 1;
        } else if (*basic != "CA:FALSE") {
            problem = "--basic-constraints takes CA:TRUE[,pathlen:N] or CA:FALSE";
            return false;
        }
        const std::size_t at = basic->find(",pathlen:");
        if (at != std::string::npos) {
            const std::string n = basic->substr(at + 9);
            if (n.empty() || n.size() > 3 ||
                n.find_first_not_of("0123456789") != std::string::npos) {
                problem = "pathlen takes a number from 0 to 255";
                return false;
            }
            a.pathLength = std::stoi(n);
        }
        a.extensions |= kBasic;
    }
    const auto policies = args.options("--policy");
    if (policies.size() > kPolicies) {
        problem = "at most four --policy options";
        return false;
    }
    for (std::size_t i = 0; i < policies.size(); ++i) {
        const std::size_t eq = policies[i].find('=');
        const auto oid = oid_content(policies[i].substr(0, eq));
        if (!oid) {
            problem = "--policy takes OID[=CPS], e.g. 1.2.3.4=http://example.cn/cps";
            return false;
        }
        a.policyOid[i] = *oid;
        if (eq != std::string::npos) a.policyCps[i] = policies[i].substr(eq + 1);
        a.extensions |= kPoliciesBit;
    }
    for (const auto& [option, text] : {std::pair{"--pkup-not-before", &a.pkupNotBefore},
                                       std::pair{"--pkup-not-after", &a.pkupNotAfter}}) {
        if (const auto value = args.option(option)) {
            const auto time = parse_time(*value, problem);
            if (!time) {
                problem = std::string(option) + ": " + problem;
                return false;
            }
            *text = *time;
            a.extensions |= kPkup;
        }
    }
    if (const auto digest = args.option("--hashed-root-key")) {
        const auto bytes = parse_hex(*digest);
        if (!bytes || bytes->size() != 20) {
            problem = "--hashed-root-key takes 20 octets in hex";
            return false;
        }
        a.hashedRootKey = *bytes;
        a.extensions |= kHashedRoot;
    }
    // basicConstraints of a CA certificate is critical unless --non-critical
    // names it.
    if (a.cA) a.critical |= kBasic;
    for (const auto& [option, set] : {std::pair{"--critical", true}, {"--non-critical", false}}) {
        for (const std::string& item : args.list(option)) {
            const ExtensionName* found = nullptr;
            for (const auto& extension : kExtensionNames) {
                if (extension.name == item) found = &extension;
            }
            if (!found) {
                problem = std::string(option) + ": unknown extension '" + item +
                          "' (allowed: " + extension_list() + ")";
                return false;
            }
            a.critical = set ? a.critical | found->bit : a.critical & ~found->bit;
        }
    }
    return true;
}

}  // namespace cli
