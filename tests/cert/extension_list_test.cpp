// The extension list: building a chain, its [3] Extensions DER both ways,
// and lookup by extension number.
#include <gtest/gtest.h>

#include "cert/x509_extensions.h"
#include "extension_test_support.h"

namespace {

// Appends a node with the given identifier content, critical flag and value.
void add_node(X509_EXTN_LIST* list, const std::string& oidHex, u8 critical,
              const std::string& valueHex) {
    // The new node is appended and list->last points at it, and the identifier and value are
    // copied into its buffers. A failed ASSERT here returns from add_node only, so the calling
    // test carries on.
    ASSERT_EQ(Create_One_New_X509_EXTN(list), 0u);
    const Bytes oid = hex(oidHex), value = hex(valueHex);
    ASSERT_EQ(copy_DATA_BUFFER(&list->last->extnID.value, size32(oid), oid.data()), 0u);
    ASSERT_EQ(copy_DATA_BUFFER(&list->last->extnValue, size32(value), value.data()), 0u);
    list->last->critical = critical;
}

// Begin starts an empty list, and the two appended nodes are linked first to last. Only the node
// with critical 1 gets a BOOLEAN in the output. The second node writes no critical item at all.
TEST(ExtensionList, EncodesNodesInListOrderAndWritesOnlyTrueCritical) {
    X509_EXTN_LIST list;
    ASSERT_EQ(Cert_Encode_X509_Extensions_Begin(&list), 0u);
    add_node(&list, oid::kKeyUsage, 1, "03020780");
    add_node(&list, oid::kBasicConstraints, 0, "3000");
    EXPECT_EQ(list.first->next, list.last);

    DATA_BUFFER out{0, nullptr};
    // End encodes into out and frees the nodes, leaving first null and started 0. out's buffer is
    // then the caller's to free.
    ASSERT_EQ(Cert_Encode_X509_Extensions_End(&list, &out), 0u) << error_stack();
    EXPECT_EQ(to_hex(bytes_of(out)), to_hex(extensions_field({{oid::kKeyUsage, "03020780", "ff"},
                                                              {oid::kBasicConstraints, "3000"}})));
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.started, 0u);
    free_DATA_BUFFER(&out);
}

TEST(ExtensionList, EncodingFailures) {
    DATA_BUFFER out{0, nullptr};
    // A null node is refused at once, with a single-entry stack.
    EXPECT_EQ(Der_Encode_X509_Extn(nullptr, &out), 1u);
    EXPECT_EQ(error_stack(), stack_of({entry(518, 1, "no extension")}));

    // An empty identifier is refused by the OBJECT IDENTIFIER encoder.
    X509_EXTN_LIST list;
    Cert_Encode_X509_Extensions_Begin(&list);
    add_node(&list, "", 0, "3000");
    // End fails, yet still frees the list and leaves out without data.
    EXPECT_EQ(Cert_Encode_X509_Extensions_End(&list, &out), 1u);
    EXPECT_EQ(error_stack(), stack_of({entry(103, 1, "data length equal zero"),
                                       entry(518, 6, "ASN1_Encode_Object"),
                                       entry(501, 1, "Der_Encode_X509_Extn")}));
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(out.data, nullptr);
}

TEST(ExtensionList, DecodesIdentifierCriticalAndValue) {
    const Bytes der = extensions_field({{oid::kKeyUsage, "03020780", "ff"},
                                        {oid::kBasicConstraints, "3000", "00"},
                                        {oid::kPrivate, "0500"}});
    X509_EXTN_LIST list;
    ASSERT_EQ(Cert_Decode_X509_Extensions_Begin(size32(der), der.data(), &list), 0u)
        << error_stack();
    const X509_EXTN* node = list.first;
    ASSERT_NE(node, nullptr);
    // The decoder fills each node's registry number from its identifier: 75 for keyUsage, 82 for
    // basicConstraints, and 0 for one it does not know. The unknown identifier's content is kept
    // as given.
    EXPECT_EQ(node->extnID.id, 75u);
    EXPECT_EQ(node->critical, 1);
    EXPECT_EQ(to_hex(bytes_of(node->extnValue)), "03020780");
    node = node->next;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->extnID.id, 82u);
    EXPECT_EQ(node->critical, 0) << "explicit FALSE reads as not critical";
    node = node->next;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->extnID.id, 0u) << "an unregistered identifier keeps registry number 0";
    EXPECT_EQ(to_hex(bytes_of(node->extnID.value)), oid::kPrivate);
    EXPECT_EQ(node->next, nullptr);
    // End frees the decoded nodes.
    ASSERT_EQ(Cert_Decode_X509_Extensions_End(&list), 0u);
    EXPECT_EQ(list.first, nullptr);
}

// Nodes added after a decode go after the decoded ones, so the chain holds all three and last
// stays the tail.
TEST(ExtensionList, AppendingToADecodedListKeepsEveryNode) {
    const Bytes der =
        extensions_field({{oid::kKeyUsage, "03020780"}, {oid::kSubjectAltName, "3000"}});
    X509_EXTN_LIST list;
    ASSERT_EQ(Cert_Decode_X509_Extensions_Begin(size32(der), der.data(), &list), 0u);
    add_node(&list, oid::kBasicConstraints, 0, "3000");
    u32 nodes = 0;
    for (const X509_EXTN* node = list.first; node; node = node->next) ++nodes;
    EXPECT_EQ(nodes, 3u);
    EXPECT_EQ(list.last->next, nullptr);
    Cert_Free_X509_Extensions(&list);
}

TEST(ExtensionList, DecodingFailures) {
    const Bytes oidItem = tlv(0x06, hex(oid::kKeyUsage));
    const Bytes trueItem = tlv(0x01, hex("ff"));
    // Each malformed field must fail with result 1 and leave the list empty. The stack must show
    // the given entry directly followed by the Der_Decode_X509_Extn entry.
    const struct {
        const char* name;
        Bytes der;
        std::string innermost;  // the Der_Decode_X509_Extn entry
    } cases[] = {
        {"empty SEQUENCE", hex("a302 3000"), entry(519, 5, "no extension")},
        {"not a context tag", hex("3002 3000"), entry(519, 2, "ASN1_Decode_Explicit_Tag")},
        {"Extension without items", hex("a304 3002 3000"),
         entry(519, 9, "certificate encode error")},
        {"identifier alone", tlv(0xA3, tlv(0x30, tlv(0x30, oidItem))), entry(519, 12, "")},
        {"critical without value", tlv(0xA3, tlv(0x30, tlv(0x30, cat({oidItem, trueItem})))),
         entry(519, 14, "certificate encode error")},
        {"value not an OCTET STRING",
         tlv(0xA3, tlv(0x30, tlv(0x30, cat({oidItem, tlv(0x03, hex("0780"))})))),
         entry(519, 15, "ASN1_Decode_Octet_String")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        X509_EXTN_LIST list;
        EXPECT_EQ(Cert_Decode_X509_Extensions_Begin(size32(c.der), c.der.data(), &list), 1u);
        const std::string stack = error_stack();
        // Joining the two entries with newlines requires them to be adjacent in the stack.
        EXPECT_NE(stack.find(c.innermost + "\n" + entry(502, 1, "Der_Decode_X509_Extn") + "\n"),
                  std::string::npos)
            << stack;
        EXPECT_EQ(list.first, nullptr);
    }
}

TEST(ExtensionList, FindTakesTheFirstNodeOfAnExtensionNumber) {
    const Bytes der = extensions_field({{oid::kKeyUsage, "03020780"},
                                        {oid::kSetCertType, "0303000000"},
                                        {oid::kKeyUsage, "03020204"}});
    X509_EXTN_LIST list;
    ASSERT_EQ(Cert_Decode_X509_Extensions_Begin(size32(der), der.data(), &list), 0u);

    // Find takes an extension number, a different numbering from extnID.id. Here 3 lands on the
    // first of the two keyUsage nodes rather than the third node, and 61 lands on the setCertType
    // node.
    ASSERT_EQ(Cert_Find_X509_Extension(&list, 3), 0u);
    EXPECT_EQ(list.found, list.first);
    ASSERT_EQ(Cert_Find_X509_Extension(&list, 61), 0u);
    EXPECT_EQ(list.found, list.first->next);

    // A known number that the list does not hold: absent, without an entry.
    EXPECT_EQ(Cert_Find_X509_Extension(&list, 10), 1u);
    // An absent known number returns 1 but pushes no entry, unlike a number with no row.
    EXPECT_EQ(error_stack(), "");

    // Numbers without a row in the table.
    for (const i32 number : {0, 22, 39, 49, 59, 62, -1}) {
        SCOPED_TRACE(number);
        // Numbers with no table row, including 0 and a negative one, return 1 with a Uid error
        // entry.
        EXPECT_EQ(Cert_Find_X509_Extension(&list, number), 1u);
        EXPECT_EQ(error_stack(), stack_of({entry(520, 1, "Uid error")}));
    }
    Cert_Free_X509_Extensions(&list);

    X509_EXTN_LIST empty;
    Cert_Encode_X509_Extensions_Begin(&empty);
    // An empty list gives the same result as an absent number.
    EXPECT_EQ(Cert_Find_X509_Extension(&empty, 3), 1u);
    EXPECT_EQ(error_stack(), "");
}

}  // namespace
