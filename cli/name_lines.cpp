// Whole names as the library writes them, RFC 4514 text with the last RDN
// first, laid out the way openssl prints a name: the RDNs in the order of
// the encoding, "C = CN, O = Quorvane" on the Issuer and Subject lines and
// "/C=CN/O=Quorvane" for a DirName. Values keep the library's RFC 4514
// escapes.
#include <string>
#include <vector>

#include "certificate.h"

namespace cli {

namespace {

// The pieces of text between the separators that no backslash escapes.
std::vector<std::string> split_unescaped(std::string_view text, char separator) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += text[i];
        if (text[i] == '\\' && i + 1 < text.size()) pieces.back() += text[++i];
    }
    return pieces;
}

// The attributes of each RDN in the order of the encoding: RFC 4514 writes
// both the RDNs and the attributes of a multi-valued RDN last first.
std::vector<std::vector<std::string>> rdns_in_order(std::string_view rfc4514) {
    std::vector<std::vector<std::string>> rdns;
    if (rfc4514.empty()) return rdns;
    for (const std::string& rdn : split_unescaped(rfc4514, ',')) {
        std::vector<std::string> attributes = split_unescaped(rdn, '+');
        rdns.insert(rdns.begin(), std::vector<std::string>(attributes.rbegin(), attributes.rend()));
    }
    return rdns;
}

// The library's text of a name, read with a measuring call first.
template <typename Call>
std::optional<std::string> measured_text(Call call) {
    std::uint32_t length = 0;
    char none[1];
    const std::uint32_t measured = call(none, 0, &length);
    if (measured != 2) return std::nullopt;
    std::string text(length + 1, '\0');
    if (call(text.data(), length + 1, &length) != 0) return std::nullopt;
    text.resize(length);
    return text;
}

}  // namespace

std::string oneline_name(std::string_view rfc4514) {
    std::string out;
    for (const auto& rdn : rdns_in_order(rfc4514)) {
        if (!out.empty()) out += ", ";
        for (std::size_t a = 0; a < rdn.size(); ++a) {
            // The type holds no '=': the first one ends it.
            const std::size_t eq = rdn[a].find('=');
            out.append(a ? " + " : "").append(rdn[a].substr(0, eq)).append(" = ");
            if (eq != std::string::npos) out.append(rdn[a].substr(eq + 1));
        }
    }
    return out;
}

std::string slashed_name(std::string_view rfc4514) {
    std::string out;
    for (const auto& rdn : rdns_in_order(rfc4514)) {
        for (std::size_t a = 0; a < rdn.size(); ++a) out.append(a ? "+" : "/").append(rdn[a]);
    }
    return out;
}

std::optional<std::string> name_text(std::span<const std::uint8_t> name) {
    return measured_text([&](char* text, std::uint32_t capacity, std::uint32_t* length) {
        return Crypt_Get_Name_Text(name.data(), static_cast<std::uint32_t>(name.size()), text,
                                   capacity, length);
    });
}

std::optional<std::string> certificate_name_text(std::span<const std::uint8_t> der,
                                                 std::uint32_t which) {
    return measured_text([&](char* text, std::uint32_t capacity, std::uint32_t* length) {
        return Crypt_Get_Name_Text_FromCert(der.data(), static_cast<std::uint32_t>(der.size()),
                                            which, text, capacity, length);
    });
}

std::optional<std::span<const std::uint8_t>> body_element(std::span<const std::uint8_t> der,
                                                          std::size_t index) {
    const auto outer = element_at(der, 0);
    const auto body = outer ? element_at(der, outer->content) : std::nullopt;
    if (!body || body->tag != 0x30) return std::nullopt;
    auto field = element_at(der, body->content);
    if (field && field->tag == 0x02) field = element_at(der, field->end);
    for (std::size_t i = 0; field && field->end <= body->end; ++i) {
        if (i == index) return der.subspan(field->start, field->end - field->start);
        field = element_at(der, field->end);
    }
    return std::nullopt;
}

}  // namespace cli
