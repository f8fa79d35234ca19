// certificatePolicies, with CPS pointers as the only qualifiers written.
//
//   certificatePolicies ::= SEQUENCE SIZE (1..MAX) OF PolicyInformation
//   PolicyInformation ::= SEQUENCE {
//       policyIdentifier OBJECT IDENTIFIER,
//       policyQualifiers SEQUENCE SIZE (1..MAX) OF PolicyQualifierInfo OPTIONAL }
//   PolicyQualifierInfo ::= SEQUENCE {
//       policyQualifierId OBJECT IDENTIFIER,
//       qualifier         ANY DEFINED BY policyQualifierId }
//
// The caller's record has one row per policy: the policy identifier's
// content octets and the text of one CPS qualifier. When reading, a
// qualifier is an IA5String (a CPS URI, or any qualifier given as one) or a
// UserNotice; any other qualifier makes the extension unreadable rather than
// silently lost. A policy whose qualifiers are all IA5Strings reports its
// first qualifier's text; one that carries a UserNotice reports its first
// CPS URI, else the explicitText of its first UserNotice.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cert/extension_steps.h"
#include "core/element_list.h"

namespace {

// Owners of the intermediate chains for the span of one operation.
template <class Node, u32 (*Release)(Node*)>
class Chain {
public:
    // An empty chain owns nothing, and its destructor calls Release with null. Both release
    // functions stop at once on a null head.
    Chain() = default;
    // Release walks the next pointers from first_, so destroying the chain frees every node,
    // together with each node's own buffers and sub-chains.
    ~Chain() { Release(first_); }
    // Copying is disabled, so one chain can never be released twice.
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Links a freshly allocated node at the end.
    void append(Node* node) {
        (last_ ? last_->next : first_) = node;
        // The new node becomes last_. When one node heads an already linked list, as at 1015, the
        // whole list is owned but last_ stops at that head.
        last_ = node;
    }
    Node* head() const { return first_; }
    // Ownership passes to the caller and first_ is cleared, so the destructor then frees nothing.
    Node* release() {
        last_ = nullptr;
        return std::exchange(first_, nullptr);
    }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

using PolicyChain = Chain<POLICY_INFO, free_POLICY_INFO>;
using QualifierChain = Chain<POLICY_QUALIFIER, free_POLICY_QUALIFIER>;

// A view of an identifier's content octets for the OBJECT IDENTIFIER encoder.
ASN1_OBJECT_ID object_id(u32 registryNumber, const DATA_BUFFER& content) {
    // The view shares content's pointer and length; the octets are not duplicated. The returned
    // identifier must not outlive the buffer it views.
    return ASN1_OBJECT_ID{registryNumber, content};
}

// One PolicyQualifierInfo.
u32 encode_qualifier(const POLICY_QUALIFIER* qualifier, DATA_BUFFER* out) {
    SequenceList items;
    ASN1_SEQUENCE* cell = items.append_node();
    if (!cell) return fail(542, 1, "new_ASN1_SEQUENCE");
    // A qualifier is written from its registry number together with its stored content octets.
    const ASN1_OBJECT_ID id = object_id(qualifier->id, qualifier->oid);
    if (ASN1_Encode_Object(&id, &cell->element) != 0) return fail(542, 2, "ASN1_Encode_Object");
    // A qualifier without text is written as a one-item SEQUENCE holding only its identifier.
    if (qualifier->textPresent) {
        cell = items.append_node();
        if (!cell) return fail(542, 1, "new_ASN1_SEQUENCE");
        if (ASN1_Encode_IA5String(qualifier->text.length, qualifier->text.data, &cell->element))
            return fail(542, 3, "ASN1_Encode_IA5String");
    }
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(542, 4, "ASN1_Encode_Sequence");
    return 0;
}

// One PolicyInformation.
u32 encode_policy(const POLICY_INFO* policy, DATA_BUFFER* out) {
    SequenceList items;
    ASN1_SEQUENCE* cell = items.append_node();
    if (!cell) return fail(544, 1, "new_ASN1_SEQUENCE");
    // The policy identifier is passed with registry number 0 and its stored content octets.
    const ASN1_OBJECT_ID id = object_id(0, policy->policyOid);
    if (ASN1_Encode_Object(&id, &cell->element) != 0) return fail(544, 3, "ASN1_Encode_Object");
    if (policy->hasQualifiers) {
        cell = items.append_node();
        if (!cell) return fail(544, 1, "new_ASN1_SEQUENCE");
        // A policy's qualifier chain becomes the second item: a nested SEQUENCE OF
        // PolicyQualifierInfo.
        if (Encode_PolicyQualifiers(policy->first, &cell->element) != 0)
            return fail(544, 4, "Encode_PolicyQualifiers");
    }
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(544, 5, "ASN1_Encode_Sequence");
    return 0;
}

// Content octets of the two qualifier identifiers, id-qt-cps and id-qt-unotice.
constexpr u8 kCpsOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01};
// These arrays are 8 octets long; is_qualifier only accepts an array of exactly this size.
constexpr u8 kUserNoticeOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02};

bool is_qualifier(const DATA_BUFFER& oid, const u8 (&content)[8]) {
    // The identifier must match both in length and in every octet. A longer identifier that begins
    // with the same octets does not match.
    return oid.length == sizeof content && std::memcmp(oid.data, content, sizeof content) == 0;
}

// The qualifier whose text a policy reports: the first one when all are
// IA5Strings; with a UserNotice among them, the first CPS URI, else the
// first UserNotice. Null when there is none.
const POLICY_QUALIFIER* reported_qualifier(const POLICY_QUALIFIER* first) {
    // The first pass remembers only the first UserNotice. For example, a chain UserNotice A,
    // UserNotice B yields A unless some CPS URI is present.
    const POLICY_QUALIFIER* notice = nullptr;
    for (const POLICY_QUALIFIER* q = first; q; q = q->next) {
        if (q->userNotice && !notice) notice = q;
    }
    // Without any UserNotice the first qualifier is reported even if it carries no text. The
    // caller then checks textPresent.
    if (!notice) return first;
    for (const POLICY_QUALIFIER* q = first; q; q = q->next) {
        // For example, the chain UserNotice, CPS "x" reports the CPS qualifier holding "x". A CPS
        // qualifier without text is passed over.
        if (!q->userNotice && q->textPresent && is_qualifier(q->oid, kCpsOid)) return q;
    }
    return notice;
}

u32 decode_qualifier(const DATA_BUFFER& element, POLICY_QUALIFIER* qualifier) {
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0)
        return fail(543, 2, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    // An empty PolicyQualifierInfo has no identifier and is refused.
    if (!item) return fail(543, 3, "encode error");
    ASN1_OBJECT_ID id;
    ini_ASN1_OBJECT_ID(&id);
    if (ASN1_Decode_Object(item->element.length, item->element.data, &id) != 0)
        return fail(543, 4, "ASN1_Decode_Object");
    // The decoded content octets move into the qualifier, and free_POLICY_QUALIFIER releases them
    // later.
    qualifier->oid = id.value;
    item = item->next;
    // A qualifier with only its identifier is kept, with neither textPresent nor userNotice set.
    if (!item) return 0;
    // The UserNotice reader runs only when the identifier is id-qt-unotice and the value is a
    // SEQUENCE. It returns 1 without an entry of its own here.
    if (is_qualifier(qualifier->oid, kUserNoticeOid) && item->element.data[0] == kTagSequence) {
        if (Decode_UserNotice(item->element, &qualifier->text) != 0) return 1;
        qualifier->userNotice = 1;
        return 0;
    }
    // Every other qualifier value must be an IA5String. A failure here fails the qualifier chain
    // and so the whole extension.
    if (ASN1_Decode_IA5String(item->element.length, item->element.data, &qualifier->text) != 0)
        return fail(543, 5, "ASN1_Decode_IA5String");
    qualifier->textPresent = 1;
    return 0;
}

u32 decode_policy(const DATA_BUFFER& element, POLICY_INFO* policy) {
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0)
        return fail(545, 2, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    if (!item) return fail(545, 3, "encode error");
    ASN1_OBJECT_ID id;
    ini_ASN1_OBJECT_ID(&id);
    if (ASN1_Decode_Object(item->element.length, item->element.data, &id) != 0)
        return fail(545, 5, "ASN1_Decode_Object");
    // The policy takes ownership of the decoded identifier octets.
    policy->policyOid = id.value;
    item = item->next;
    if (!item) return 0;
    // The qualifier chain is hung on policy->first. From then on free_POLICY_INFO frees it along
    // with the policy.
    if (Decode_PolicyQualifiers(item->element.length, item->element.data, &policy->first) != 0)
        return fail(545, 6, "Decode_PolicyQualifiers");
    policy->hasQualifiers = 1;
    return 0;
}

// Caller rows that do not fit their fields are refused before anything is built.
u32 check_caller_policies(const USER_XEXT_CertificatePolicies* user) {
    // The count is checked first, because the loop below indexes the fixed per-row arrays.
    if (user->count > kPolicyCount) return fail(313, 40, "policy count error");
    for (u32 i = 0; i < user->count; ++i) {
        if (user->policyOidLength[i] > kPolicyOidSize)
            return fail(313, 41, "policy oid length error");
        // A text whose measured length reaches kQualifierSize is refused, so each row accepts at
        // most kQualifierSize - 1 characters.
        if (field_text_length(user->qualifier[i], kQualifierSize) == kQualifierSize)
            return fail(313, 42, "qualifier length error");
    }
    return 0;
}

// The CPS qualifier of one caller row.
u32 build_cps_qualifier(const char* text, u32 length, POLICY_QUALIFIER** out) {
    // *out points into the policy, so the new qualifier is owned by the policy chain from this
    // moment. The early returns below leak nothing.
    if (new_POLICY_QUALIFIER(out) != 0) return 1;
    POLICY_QUALIFIER* qualifier = *out;
    ASN1_OBJECT_ID cps;
    ini_ASN1_OBJECT_ID(&cps);
    cps.id = kOidCpsQualifier;
    // The CPS identifier's content octets are looked up by registry number rather than taken from
    // kCpsOid.
    if (ASN1_Find_Object_ID(&cps) != 0) return 1;
    qualifier->id = kOidCpsQualifier;
    qualifier->oid = cps.value;
    if (copy_DATA_BUFFER(&qualifier->text, length, reinterpret_cast<const u8*>(text)) != 0)
        return 1;
    qualifier->textPresent = 1;
    return 0;
}

u32 build_policy_chain(const USER_XEXT_CertificatePolicies* user, PolicyChain& chain) {
    for (u32 i = 0; i < user->count; ++i) {
        POLICY_INFO* policy = nullptr;
        if (new_POLICY_INFO(&policy) != 0) return fail(313, 5, "new_ASN1_SEQUENCE");
        // Each policy joins the chain right after allocation, so a failure later in the loop frees
        // it together with the others.
        chain.append(policy);
        if (copy_DATA_BUFFER(&policy->policyOid, user->policyOidLength[i], user->policyOid[i]))
            return fail(313, 5, "new_ASN1_SEQUENCE");
        const u32 textLength = field_text_length(user->qualifier[i], kQualifierSize);
        // A row with an empty qualifier text becomes a policy without qualifiers.
        if (textLength == 0) continue;
        const u32 built = build_cps_qualifier(user->qualifier[i], textLength, &policy->first);
        if (built != 0) return fail(313, 5, "new_ASN1_SEQUENCE");
        policy->hasQualifiers = 1;
    }
    return 0;
}

}  // namespace

// calloc zeroes the node, so next, first and hasQualifiers start null or zero.
u32 new_POLICY_INFO(POLICY_INFO** out) {
    *out = static_cast<POLICY_INFO*>(std::calloc(1, sizeof(POLICY_INFO)));
    if (!*out) return fail(550, 1, "malloc");
    return 0;
}

// Each policy's qualifier chain is freed before the policy itself, and the walk continues through
// next.
u32 free_POLICY_INFO(POLICY_INFO* first) {
    while (first) {
        POLICY_INFO* next = first->next;
        free_DATA_BUFFER(&first->policyOid);
        free_POLICY_QUALIFIER(first->first);
        std::free(first);
        first = next;
    }
    return 0;
}

u32 new_POLICY_QUALIFIER(POLICY_QUALIFIER** out) {
    *out = static_cast<POLICY_QUALIFIER*>(std::calloc(1, sizeof(POLICY_QUALIFIER)));
    if (!*out) return fail(548, 1, "malloc");
    return 0;
}

u32 free_POLICY_QUALIFIER(POLICY_QUALIFIER* first) {
    while (first) {
        POLICY_QUALIFIER* next = first->next;
        free_DATA_BUFFER(&first->oid);
        free_DATA_BUFFER(&first->text);
        std::free(first);
        first = next;
    }
    return 0;
}

u32 Encode_PolicyQualifiers(const POLICY_QUALIFIER* first, DATA_BUFFER* out) {
    Clear_Err();
    SequenceList qualifiers;
    for (const POLICY_QUALIFIER* qualifier = first; qualifier; qualifier = qualifier->next) {
        ASN1_SEQUENCE* cell = qualifiers.append_node();
        // Each qualifier's SEQUENCE is encoded into its own list cell, in chain order.
        if (!cell) return fail(542, 1, "new_ASN1_SEQUENCE");
        if (encode_qualifier(qualifier, &cell->element) != 0) return 1;
    }
    if (ASN1_Encode_Sequence(qualifiers.head(), out) != 0)
        return fail(542, 5, "ASN1_Encode_Sequence");
    return 0;
}

// *out stays null on every failure. The chain's destructor frees the qualifiers decoded up to that
// point.
u32 Decode_PolicyQualifiers(u32 length, const u8* encoding, POLICY_QUALIFIER** out) {
    Clear_Err();
    *out = nullptr;
    SequenceList elements;
    if (ASN1_Decode_Sequence(length, encoding, elements.out()) != 0)
        return fail(543, 1, "ASN1_Decode_Sequence");
    QualifierChain chain;
    for (const ASN1_SEQUENCE* element = elements.head(); element; element = element->next) {
        POLICY_QUALIFIER* qualifier = nullptr;
        if (new_POLICY_QUALIFIER(&qualifier) != 0) return fail(543, 6, "new_POLICY_QUALIFIER");
        chain.append(qualifier);
        // The qualifier is appended before it is decoded, so a partly filled node is freed too.
        if (decode_qualifier(element->element, qualifier) != 0) return 1;
    }
    *out = chain.release();
    return 0;
}

u32 Encode_XEXT_CertificatePolicies(X509_EXTN* node, const POLICY_INFO* first, u8 critical) {
    Clear_Err();
    if (identify_node(node, kOidCertificatePolicies, critical) != 0)
        return fail(544, 2, "ASN1_Find_Object_ID");
    SequenceList policies;
    for (const POLICY_INFO* policy = first; policy; policy = policy->next) {
        ASN1_SEQUENCE* cell = policies.append_node();
        if (!cell) return fail(544, 1, "new_ASN1_SEQUENCE");
        // encode_policy records its own failure, so only 1 is passed up here.
        if (encode_policy(policy, &cell->element) != 0) return 1;
    }
    if (ASN1_Encode_Sequence(policies.head(), &node->extnValue) != 0)
        return fail(544, 6, "ASN1_Encode_Sequence");
    return 0;
}

u32 Decode_XEXT_CertificatePolicies(const X509_EXTN* node, POLICY_INFO** out) {
    Clear_Err();
    *out = nullptr;
    SequenceList elements;
    if (ASN1_Decode_Sequence(node->extnValue.length, node->extnValue.data, elements.out()) != 0)
        return fail(545, 1, "ASN1_Decode_Sequence");
    // As with qualifiers, nothing is handed back until every PolicyInformation has decoded.
    PolicyChain chain;
    for (const ASN1_SEQUENCE* element = elements.head(); element; element = element->next) {
        POLICY_INFO* policy = nullptr;
        if (new_POLICY_INFO(&policy) != 0) return fail(545, 4, "new_POLICY_INFO");
        chain.append(policy);
        if (decode_policy(element->element, policy) != 0) return 1;
    }
    *out = chain.release();
    return 0;
}

u32 u2l_certificate_policies_step(X509_EXTN_LIST* list, const USER_XEXT_CertificatePolicies* user) {
    Clear_Err();
    // All rows are checked before anything is allocated or the extension list is touched.
    if (check_caller_policies(user) != 0) return 1;
    PolicyChain chain;
    if (build_policy_chain(user, chain) != 0) return 1;
    // The new extension becomes list->last, which is the node encoded into next.
    if (Create_One_New_X509_EXTN(list) != 0) return fail(313, 1, "Create_One_New_X509_EXTN");
    // The extension keeps only the DER. The built chain is freed when chain goes out of scope.
    if (Encode_XEXT_CertificatePolicies(list->last, chain.head(), user->critical) != 0)
        return fail(313, 2, "Encode_XEXT_CertificatePolicies");
    return 0;
}

u32 l2u_XEXT_CertificatePolicies(X509_EXTN_LIST* list, USER_XEXT_CertificatePolicies* user,
                                 u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoCertificatePolicies);
    *present = node ? 1 : 0;
    if (!node) return 0;
    POLICY_INFO* decoded = nullptr;
    if (Decode_XEXT_CertificatePolicies(node, &decoded) != 0)
        return fail(547, 1, "Decode_XEXT_CertificatePolicies");
    PolicyChain chain;
    // The chain takes the whole decoded list, so every return below frees it.
    chain.append(decoded);

    u32 row = 0;
    for (const POLICY_INFO* policy = chain.head(); policy; policy = policy->next, ++row) {
        // More policies than kPolicyCount fail the read. The rows already filled keep their
        // values, but count is not updated.
        if (row == kPolicyCount) return fail(547, 2, "policy count error");
        if (!copy_to_field(policy->policyOid, user->policyOid[row], kPolicyOidSize,
                           &user->policyOidLength[row])) {
            return fail(547, 3, "policy oid length error");
        }
        const POLICY_QUALIFIER* qualifier =
            policy->hasQualifiers ? reported_qualifier(policy->first) : nullptr;
        char* text = user->qualifier[row];
        // The text is cleared first, so a policy with no reportable qualifier reads back as an
        // empty string.
        text[0] = '\0';
        // Only a qualifier with IA5String text or a decoded UserNotice has text to report.
        if (!qualifier || !(qualifier->textPresent || qualifier->userNotice)) continue;
        // The text must leave room for the terminating NUL. A text of kQualifierSize - 1
        // characters is the longest accepted.
        if (qualifier->text.length >= kQualifierSize) return fail(547, 4, "qualifier length error");
        if (qualifier->text.length != 0)
            std::memcpy(text, qualifier->text.data, qualifier->text.length);
        text[qualifier->text.length] = '\0';
    }
    // row now equals the number of policies copied. It is stored only after every row succeeded.
    user->count = row;
    user->critical = node->critical;
    return 0;
}
