// Readable values of the extensions the library hands out only raw, read
// with the tool's DER reader and laid out as `openssl x509 -text` prints
// them: general names (RFC 5280 4.2.1.6), extended key usage, CRL
// distribution points and authority information access.
#include <cstdio>
#include <string>
#include <vector>

#include "certificate.h"

namespace cli {

namespace {

using Span = std::span<const std::uint8_t>;

constexpr const char* kValueIndent = "                ";

// The elements directly inside `outer`; nothing when one runs past it.
std::optional<std::vector<Element>> children(Span der, const Element& outer) {
    std::vector<Element> out;
    for (std::size_t at = outer.content; at < outer.end;) {
        const auto child = element_at(der, at);
        if (!child || child->end > outer.end) return std::nullopt;
        out.push_back(*child);
        at = child->end;
    }
    return out;
}

// The elements of the SEQUENCE that is the whole of value.
std::optional<std::vector<Element>> sequence_items(Span value) {
    const auto top = element_at(value, 0);
    if (!top || top->tag != 0x30 || top->end != value.size()) return std::nullopt;
    return children(value, *top);
}

std::string content_text(Span der, const Element& e) {
    return std::string(der.begin() + static_cast<long>(e.content),
                       der.begin() + static_cast<long>(e.end));
}

Span content_of(Span der, const Element& e) { return der.subspan(e.content, e.end - e.content); }

// An iPAddress: four octets dotted, sixteen as eight groups of hexadecimal.
std::string ip_address(Span octets) {
    char text[48];
    if (octets.size() == 4) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
        return text;
    }
    if (octets.size() != 16) return "<invalid>";
    std::string out;
    for (std::size_t i = 0; i < 16; i += 2) {
        std::snprintf(text, sizeof text, "%s%X", i ? ":" : "", octets[i] << 8 | octets[i + 1]);
        out += text;
    }
    return out;
}

// Object identifiers by openssl's long names, where the tool shows them.
struct OidName {
    std::string_view oid;
    std::string_view name;
};
constexpr OidName kPurposes[] = {
    {"1.3.6.1.5.5.7.3.1", "TLS Web Server Authentication"},
    {"1.3.6.1.5.5.7.3.2", "TLS Web Client Authentication"},
    {"1.3.6.1.5.5.7.3.3", "Code Signing"},
    {"1.3.6.1.5.5.7.3.4", "E-mail Protection"},
    {"1.3.6.1.5.5.7.3.8", "Time Stamping"},
    {"1.3.6.1.5.5.7.3.9", "OCSP Signing"},
    {"2.5.29.37.0", "Any Extended Key Usage"},
};
constexpr OidName kAccessMethods[] = {
    {"1.3.6.1.5.5.7.48.1", "OCSP"},
    {"1.3.6.1.5.5.7.48.2", "CA Issuers"},
};

template <std::size_t N>
std::string oid_name(const std::string& dotted, const OidName (&table)[N]) {
    for (const OidName& row : table)
        if (row.oid == dotted) return std::string(row.name);
    return dotted;
}

// One GeneralName as openssl prints it; nothing for a tag outside the
// CHOICE or a directory name the library cannot read.
std::optional<std::string> general_name_text(Span der, const Element& name) {
    switch (name.tag) {
        case 0xA0:
            return "othername:<unsupported>";
        case 0x81:
            return "email:" + content_text(der, name);
        case 0x82:
            return "DNS:" + content_text(der, name);
        case 0xA3:
            return "X400Name:<unsupported>";
        case 0xA4: {
            // [4] EXPLICIT Name.
            const auto inner = element_at(der, name.content);
            if (!inner || inner->end != name.end) return std::nullopt;
            const auto text = name_text(der.subspan(inner->start, inner->end - inner->start));
            if (!text) return std::nullopt;
            return "DirName:" + slashed_name(*text);
        }
        case 0xA5:
            return "EdiPartyName:<unsupported>";
        case 0x86:
            return "URI:" + content_text(der, name);
        case 0x87:
            return "IP Address:" + ip_address(content_of(der, name));
        case 0x88:
            return "Registered ID:" + dotted_oid(content_of(der, name));
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> subject_key_identifier_lines(Span value) {
    const auto id = element_at(value, 0);
    if (!id || id->tag != 0x04 || id->end != value.size()) return std::nullopt;
    return kValueIndent + hex_upper(content_of(value, *id), ":") + "\n";
}

std::optional<std::string> general_names_lines(Span value) {
    const auto items = sequence_items(value);
    if (!items) return std::nullopt;
    std::string line;
    for (const Element& item : *items) {
        const auto text = general_name_text(value, item);
        if (!text) return std::nullopt;
        line.append(line.empty() ? "" : ", ").append(*text);
    }
    return kValueIndent + line + "\n";
}

std::optional<std::string> extended_key_usage_lines(Span value) {
    const auto items = sequence_items(value);
    if (!items) return std::nullopt;
    std::string line;
    for (const Element& item : *items) {
        if (item.tag != 0x06) return std::nullopt;
        line.append(line.empty() ? "" : ", ")
            .append(oid_name(dotted_oid(content_of(value, item)), kPurposes));
    }
    return kValueIndent + line + "\n";
}

// DistributionPoint ::= SEQUENCE { distributionPoint [0] { fullName [0]
// GeneralNames, ... }, reasons [1], cRLIssuer [2] }: the full names are
// shown; a point with anything else is left to the hex dump.
std::optional<std::string> crl_distribution_points_lines(Span value) {
    const auto points = sequence_items(value);
    if (!points) return std::nullopt;
    std::string lines;
    for (const Element& point : *points) {
        const auto parts = point.tag == 0x30 ? children(value, point) : std::nullopt;
        if (!parts || parts->size() != 1 || (*parts)[0].tag != 0xA0) return std::nullopt;
        const auto choice = children(value, (*parts)[0]);
        if (!choice || choice->size() != 1 || (*choice)[0].tag != 0xA0) return std::nullopt;
        const auto names = children(value, (*choice)[0]);
        if (!names) return std::nullopt;
        lines.append(kValueIndent).append("Full Name:\n");
        for (const Element& name : *names) {
            const auto text = general_name_text(value, name);
            if (!text) return std::nullopt;
            lines.append(kValueIndent).append("  ").append(*text).append("\n");
        }
    }
    return lines;
}

// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
// accessLocation GeneralName }, one line each.
std::optional<std::string> information_access_lines(Span value) {
    const auto descriptions = sequence_items(value);
    if (!descriptions) return std::nullopt;
    std::string lines;
    for (const Element& description : *descriptions) {
        const auto parts = description.tag == 0x30 ? children(value, description) : std::nullopt;
        if (!parts || parts->size() != 2 || (*parts)[0].tag != 0x06) return std::nullopt;
        const auto location = general_name_text(value, (*parts)[1]);
        if (!location) return std::nullopt;
        lines.append(kValueIndent)
            .append(oid_name(dotted_oid(content_of(value, (*parts)[0])), kAccessMethods))
            .append(" - ")
            .append(*location)
            .append("\n");
    }
    return lines;
}

}  // namespace cli
