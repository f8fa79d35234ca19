// Private extensions: extensions whose identifier the registry does not know,
// carried between the caller's record and the list as raw identifier content
// octets, critical flag and value DER, in list order.
#include <cstring>

#include "cert/extension_steps.h"

namespace {

// A caller's counts and lengths must stay inside the record's fields.
u32 check_caller_extensions(const USER_PRIVATE_EXTENSIONS* user) {
    // The count is checked before the loop, so the loop never indexes past the record's per-entry
    // arrays.
    if (user->count > PKINOVA_PRIVATE_EXTENSIONS)
        return fail(556, 4, "private extension count error");
    for (u32 i = 0; i < user->count; ++i) {
        if (user->oidLength[i] > PKINOVA_PRIVATE_OID_SIZE)
            return fail(556, 5, "private oid length error");
        if (user->valueLength[i] > PKINOVA_PRIVATE_VALUE_SIZE)
            return fail(556, 6, "private value length error");
    }
    return 0;
}

}  // namespace

u32 u2l_privateExt(X509_EXTN_LIST* list, const USER_PRIVATE_EXTENSIONS* user) {
    Clear_Err();
    // Every count and length is checked before anything is appended, so an out-of-range record
    // leaves the list unchanged.
    if (check_caller_extensions(user) != 0) return 1;
    for (u32 i = 0; i < user->count; ++i) {
        if (Create_One_New_X509_EXTN(list) != 0) return fail(556, 1, "Create_One_New_X509_EXTN");
        // The node just created is taken from the list's tail.
        X509_EXTN* node = list->last;
        // The flag is cut to 0 or 1, so a caller's 5 is stored as 1.
        node->critical = user->critical[i] != 0 ? 1 : 0;
        // An id of 0 marks an identifier the registry does not know; l2u_privateExt picks out
        // nodes by this same zero.
        node->extnID.id = 0;
        if (copy_DATA_BUFFER(&node->extnID.value, user->oidLength[i], user->oid[i]) != 0)
            return fail(556, 2, "malloc");
        if (copy_DATA_BUFFER(&node->extnValue, user->valueLength[i], user->value[i]) != 0)
            return fail(556, 3, "malloc");
    }
    return 0;
}

u32 l2u_privateExt(const X509_EXTN_LIST* list, USER_PRIVATE_EXTENSIONS* user, u32* present) {
    Clear_Err();
    u32 count = 0;
    for (const X509_EXTN* node = list->first; node; node = node->next) {
        if (node->extnID.id != 0) continue;
        // The check runs only when a further private node appears, so exactly
        // PKINOVA_PRIVATE_EXTENSIONS of them fit and one more fails.
        if (count == PKINOVA_PRIVATE_EXTENSIONS)
            return fail(557, 1, "private extension count error");
        if (!copy_to_field(node->extnID.value, user->oid[count], PKINOVA_PRIVATE_OID_SIZE,
                           &user->oidLength[count])) {
            return fail(557, 2, "private oid length error");
        }
        if (!copy_to_field(node->extnValue, user->value[count], PKINOVA_PRIVATE_VALUE_SIZE,
                           &user->valueLength[count])) {
            return fail(557, 3, "private value length error");
        }
        user->critical[count] = node->critical;
        ++count;
    }
    // The count is stored only after every node is copied; on failure it keeps its earlier value,
    // though entries may be partly overwritten.
    user->count = count;
    *present = count != 0 ? 1 : 0;
    return 0;
}
