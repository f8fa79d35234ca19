// Revoked-certificate entries: caller-side list nodes, the internal entry,
// and the DER of one entry and of the SEQUENCE OF entries.
//
// entry ::= SEQUENCE { userCertificate INTEGER, revocationDate Time,
//                      crlEntryExtensions Extensions OPTIONAL }
#include <cstdlib>
#include <cstring>

#include "core/element_list.h"
#include "core/error_stack.h"
#include "crl/crl_model.h"

namespace {

// Releases a caller-side entry list unless handed on.
class EntryList {
public:
    // Frees every node still held. After release() both pointers are null, so a list already
    // handed to the caller is not touched.
    ~EntryList() { free_USER_revokedCert_INFO(first_); }
    EntryList() = default;
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // Links node after the tail, or makes it the head when the list is empty. node->next is left
    // as it stands, so appending the first node of an already linked block keeps the whole block
    // reachable from first_, while last_ points only at that first node.
    void append(USER_revokedCert_INFO* node) {
        (last_ ? last_->next : first_) = node;
        last_ = node;
    }
    // Ownership of the chain passes to the caller, and the destructor then has nothing left to
    // free.
    USER_revokedCert_INFO* release() {
        last_ = nullptr;
        USER_revokedCert_INFO* first = first_;
        first_ = nullptr;
        return first;
    }

private:
    USER_revokedCert_INFO* first_ = nullptr;
    USER_revokedCert_INFO* last_ = nullptr;
};

}  // namespace

// calloc zeroes the node, so blockNodes starts at 0 and free_USER_revokedCert_INFO treats it as a
// single allocation. Returns 1 when the allocation fails.
u32 new_USER_revokedCert_INFO(USER_revokedCert_INFO** out) {
    *out = static_cast<USER_revokedCert_INFO*>(std::calloc(1, sizeof(USER_revokedCert_INFO)));
    return *out ? 0 : 1;
}

// A list of count nodes in one block, linked in order: a long decoded list
// costs one allocation instead of one per entry.
u32 new_USER_revokedCert_INFO_block(u32 count, USER_revokedCert_INFO** out) {
    *out = static_cast<USER_revokedCert_INFO*>(std::calloc(count, sizeof(USER_revokedCert_INFO)));
    if (!*out) return 1;
    // Links node i to node i + 1. For count 3, node 0 points to 1, node 1 points to 2, and node 2
    // keeps the zeroed next from calloc. Only the first node records blockNodes; the others stay
    // 0.
    for (u32 i = 0; i + 1 < count; ++i) (*out)[i].next = &(*out)[i + 1];
    (*out)->blockNodes = count;
    return 0;
}

// first must be a pointer that one of the two allocators returned, either a single node or a
// block's first node, because each one is passed straight to free. Example: a block of 3 whose
// last node links to a single node X frees the block in one step, reads first[2].next to reach X,
// then frees X.
u32 free_USER_revokedCert_INFO(USER_revokedCert_INFO* first) {
    while (first) {
        // A block is released at once; the list goes on after its last node.
        USER_revokedCert_INFO* next =
            first->blockNodes > 1 ? first[first->blockNodes - 1].next : first->next;
        std::free(first);
        first = next;
    }
    return 0;
}

// Zeroing leaves both buffers empty and hasExtensions at 0, so free_CRL_REVOKED_CERT can run on a
// freshly initialised entry.
u32 ini_CRL_REVOKED_CERT(CRL_REVOKED_CERT* entry) {
    std::memset(entry, 0, sizeof *entry);
    return 0;
}

u32 free_CRL_REVOKED_CERT(CRL_REVOKED_CERT* entry) {
    free_DATA_BUFFER(&entry->userCertificate);
    free_DATA_BUFFER(&entry->crlEntryExtensions);
    // Re-initialising after the buffers are released leaves the entry ready to be filled again.
    return ini_CRL_REVOKED_CERT(entry);
}

u32 u2l_REVOKED_CERT(const USER_revokedCert_INFO* user, CRL_REVOKED_CERT* entry) {
    Clear_Err();
    ini_CRL_REVOKED_CERT(entry);
    // The length is checked before the copy into serial's fixed buffer of kSerialSize bytes.
    if (user->serialLength > kSerialSize) return fail(928, 3, "serial number error");
    USER_SERIAL_NUMBER serial;
    std::memcpy(serial.serial, user->serial, user->serialLength);
    serial.serialLength = user->serialLength;
    if (u2l_serialNumber(&serial, &entry->userCertificate) != 0)
        return fail(928, 1, "u2l_serialNumber");
    u2l_X509_TIME(user->revocationDate, &entry->revocationDate);
    entry->hasExtensions = user->entryExtensionsPresent;
    // Extensions are encoded only when the caller marked them present. A failure here also
    // releases the serial encoding made above.
    if (entry->hasExtensions && u2l_CRL_ENTRY_EXTENSIONS(user, &entry->crlEntryExtensions) != 0) {
        free_CRL_REVOKED_CERT(entry);
        return fail(928, 2, "u2l_CRL_ENTRY_EXTENSIONS");
    }
    return 0;
}

u32 l2u_REVOKED_CERT(const CRL_REVOKED_CERT* entry, USER_revokedCert_INFO* user) {
    Clear_Err();
    USER_SERIAL_NUMBER serial;
    // The serial is first decoded into a local USER_SERIAL_NUMBER, and then its serialLength bytes
    // are copied into the caller's node.
    if (l2u_serialNumber(&entry->userCertificate, &serial) != 0)
        return fail(929, 1, "l2u_serialNumber");
    std::memcpy(user->serial, serial.serial, serial.serialLength);
    user->serialLength = serial.serialLength;
    if (l2u_X509_TIME(&entry->revocationDate, user->revocationDate) != 0)
        return fail(929, 2, "l2u_X509_TIME");
    // The flag is set before the extensions are read, so l2u_CRL_ENTRY_EXTENSIONS fills the reason
    // and date fields of the same node.
    user->entryExtensionsPresent = entry->hasExtensions ? 1 : 0;
    if (entry->hasExtensions && l2u_CRL_ENTRY_EXTENSIONS(&entry->crlEntryExtensions, user) != 0)
        return fail(929, 3, "l2u_CRL_ENTRY_EXTENSIONS");
    return 0;
}

// Builds the three SEQUENCE members in the fixed order serial, date, extensions. The extensions
// are already DER, so they are copied as they stand and not encoded again.
u32 Der_Encode_CRL_REVOKED_CERT(const CRL_REVOKED_CERT* entry, DATA_BUFFER* out) {
    Clear_Err();
    SequenceList items;
    ASN1_SEQUENCE* serial = items.append_node();
    if (!serial) return fail(903, 1, "new_ASN1_SEQUENCE");
    if (Der_Encode_serialNumber(entry->userCertificate.length, entry->userCertificate.data,
                                &serial->element) != 0)
        return fail(903, 2, "Der_Encode_serialNumber");
    ASN1_SEQUENCE* date = items.append_node();
    if (!date) return fail(903, 1, "new_ASN1_SEQUENCE");
    if (Der_Encode_X509_TIME(&entry->revocationDate, &date->element) != 0)
        return fail(903, 3, "Der_Encode_X509_TIME");
    // When hasExtensions is 0 the entry holds only two members, and the optional field is left out
    // of the encoding.
    if (entry->hasExtensions) {
        ASN1_SEQUENCE* extensions = items.append_node();
        if (!extensions) return fail(903, 1, "new_ASN1_SEQUENCE");
        if (copy_DATA_BUFFER(&extensions->element, entry->crlEntryExtensions.length,
                             entry->crlEntryExtensions.data) != 0)
            return fail(903, 4, "copy_DATA_BUFFER");
    }
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(903, 5, "ASN1_Encode_Sequence");
    return 0;
}

// Reads the members by position: the first is the serial and the second the date. A third, if
// present, is kept verbatim as the extensions DER. Any members after the third are ignored.
u32 Der_Decode_CRL_REVOKED_CERT(u32 length, const u8* encoding, CRL_REVOKED_CERT* entry) {
    Clear_Err();
    ini_CRL_REVOKED_CERT(entry);
    SequenceList items;
    if (ASN1_Decode_Sequence(length, encoding, items.out()) != 0)
        return fail(904, 1, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    // An empty SEQUENCE has no serial, so decoding fails.
    if (!item) return fail(904, 2, "encode error");
    if (Der_Decode_serialNumber(item->element.length, item->element.data,
                                &entry->userCertificate) != 0)
        return fail(904, 3, "Der_Decode_serialNumber");
    item = item->next;
    // A SEQUENCE that holds only a serial fails, and the serial already decoded is released.
    if (!item) {
        free_CRL_REVOKED_CERT(entry);
        return fail(904, 4, "encode error");
    }
    if (Der_Decode_X509_TIME(&item->element, &entry->revocationDate) != 0) {
        free_CRL_REVOKED_CERT(entry);
        return fail(904, 5, "Der_Decode_X509_TIME");
    }
    item = item->next;
    // hasExtensions stays 0 from the initialisation when there is no third member.
    if (item) {
        if (copy_DATA_BUFFER(&entry->crlEntryExtensions, item->element.length,
                             item->element.data) != 0) {
            free_CRL_REVOKED_CERT(entry);
            return fail(904, 6, "copy_DATA_BUFFER");
        }
        entry->hasExtensions = 1;
    }
    return 0;
}

// Each entry is converted, encoded and released in turn; the encodings are
// appended at the tail, so n entries cost n steps.
u32 u2l_REVOKED_CERT_LIST(const USER_revokedCert_INFO* first, DATA_BUFFER* out) {
    Clear_Err();
    SequenceList entries;
    for (const USER_revokedCert_INFO* user = first; user; user = user->next) {
        ASN1_SEQUENCE* cell = entries.append_node();
        if (!cell) return fail(930, 1, "new_ASN1_SEQUENCE");
        CRL_REVOKED_CERT entry;
        if (u2l_REVOKED_CERT(user, &entry) != 0) return fail(930, 2, "u2l_REVOKED_CERT");
        const u32 result = Der_Encode_CRL_REVOKED_CERT(&entry, &cell->element);
        // The entry is released before the result is checked, so it is freed on both success and
        // failure.
        free_CRL_REVOKED_CERT(&entry);
        if (result != 0) return fail(930, 3, "Der_Encode_CRL_REVOKED_CERT");
    }
    if (ASN1_Encode_Sequence(entries.head(), out) != 0) return fail(930, 4, "ASN1_Encode_Sequence");
    return 0;
}

// The entries are decoded where they stand in the list's encoding, into one
// block of nodes; only what an entry needs while it is decoded is allocated
// and released per entry, so the heap does not grow with the list.
u32 l2u_REVOKED_CERT_LIST(const DATA_BUFFER* encoding, USER_revokedCert_INFO** first) {
    Clear_Err();
    *first = nullptr;
    ASN1_ELEMENTS elements;
    if (ASN1_Decode_Sequence_Elements(encoding->length, encoding->data, &elements) != 0)
        return fail(931, 1, "ASN1_Decode_Sequence");
    // An empty SEQUENCE gives a null list and success, with no allocation.
    if (elements.count == 0) return 0;
    USER_revokedCert_INFO* users = nullptr;
    // The block has exactly elements.count nodes linked in order. The loop below follows those
    // links, so it runs once per element and calls ASN1_Next_Element exactly count times.
    if (new_USER_revokedCert_INFO_block(elements.count, &users) != 0) return fail(931, 3, "malloc");
    EntryList held;
    held.append(users);
    for (USER_revokedCert_INFO* user = users; user; user = user->next) {
        const std::span<const u8> element = ASN1_Next_Element(&elements);
        CRL_REVOKED_CERT entry;
        if (Der_Decode_CRL_REVOKED_CERT(static_cast<u32>(element.size()), element.data(), &entry) !=
            0)
            return fail(931, 2, "Der_Decode_CRL_REVOKED_CERT");
        const u32 result = l2u_REVOKED_CERT(&entry, user);
        free_CRL_REVOKED_CERT(&entry);
        // The decoded entry is freed before the result is checked, whatever l2u_REVOKED_CERT
        // returns.
        if (result != 0) return fail(931, 4, "l2u_REVOKED_CERT");
    }
    *first = held.release();
    return 0;
}
