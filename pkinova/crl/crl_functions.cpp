// The six staged revocation-list functions. Encoding builds one body per
// thread: Init opens it, each Update appends one entry, Final signs it and
// hands out the DER. Decoding opens one context per list and hands it out
// as a handle into a table of open contexts that all threads share.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cert/name_parameters.h"
#include "core/error_stack.h"
#include "crl/crl_model.h"
#include "pkinova.h"

namespace {

// Bits of the extension selectors. Each bit picks one extension, and the same bit in a critical
// selector marks that extension critical.
constexpr u32 kSelectAuthorityKeyIdentifier = 0x0001;
constexpr u32 kSelectCrlReason = 0x0400;
constexpr u32 kSelectInvalidityDate = 0x0800;
constexpr u32 kSelectCrlNumber = 0x1000;

// Longest text each field takes, since one byte of the field is kept for the terminating NUL.
constexpr u32 kNameTextMax = kNameFieldSize - 1;
constexpr u32 kKeyTextMax = kKeyReferenceSize - 1;
constexpr u32 kTimeOutputMax = 14;  // caller buffers of 15 bytes

// ---- Encoder state ----------------------------------------------------------------

struct Encoder {
    // The list being built: Init fills its header, each Update appends to its entry list, and
    // Final adds the list extensions and signs it.
    USER_crlTbsCertList_INFO body;
    // Null while the list has no entries, so the next Update links its entry into
    // body.revokedCertificates itself.
    USER_revokedCert_INFO* last;  // tail of body.revokedCertificates
    u32 refusedArgument;          // err_no of an Init argument that did not fit, or 0
};

// Each thread builds its own list, so two lists built at once on two threads
// never mix their entries. The record is plain data without a destructor
// (thread-local storage in a DLL loaded at run time serves it alike); an
// unfinished list still holds its entries when its thread ends.
thread_local Encoder g_encoder;

// The entries are freed first, while body.revokedCertificates still points at them. Tail and
// refusal are then cleared, so the next list starts empty.
void reset_encoder() {
    free_USER_revokedCert_INFO(g_encoder.body.revokedCertificates);
    ini_USER_crlTbsCertList_INFO(&g_encoder.body);
    g_encoder.last = nullptr;
    g_encoder.refusedArgument = 0;
}

// A null text counts as empty, so any unused name, time or key argument may be null.
const char* text_or_empty(const char* text) { return text ? text : ""; }

// Copies a text of at most max characters into a field of max + 1 bytes.
bool copy_text(char* field, const char* text, u32 max) {
    text = text_or_empty(text);
    const std::size_t n = strnlen(text, max + 1);
    if (n > max) return false;
    std::memcpy(field, text, n);
    field[n] = '\0';
    return true;
}

// The same length test as copy_text without writing, used where every refusal must come before
// anything changes.
bool fits(const char* text, u32 max) { return strnlen(text_or_empty(text), max + 1) <= max; }

// Stops at the first text that is too long, leaving earlier fields copied and later ones as they
// were.
bool copy_name(USER_X500_NAME* name, const char* const texts[kNameFieldCount]) {
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        if (!copy_text(name->fields[i], texts[i], kNameTextMax)) return false;
    }
    return true;
}

bool name_fits(const char* const texts[kNameFieldCount]) {
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        if (!fits(texts[i], kNameTextMax)) return false;
    }
    return true;
}

// Clears the error stack first, so this refusal is the only error on it, and returns whatever fail
// returns.
u32 refuse(u32 err_no, const char* text) {
    Clear_Err();
    return fail(942, err_no, text);
}

// ---- Decoder contexts -------------------------------------------------------------

struct DecodeContext {
    USER_crlTbsCertList_INFO body;
    // Null once every entry has been handed out, or from the start when the list has none.
    USER_revokedCert_INFO* cursor;  // next entry to hand out
};

// A handle is the slot's place (1 to 65535) in its low half and the slot's
// generation in its high half; closing a slot moves its generation on, so
// a handle once closed no longer matches.
struct Slot {
    // Always 1 to 65535: slots start at 1, and a close that wraps past 65535 skips 0.
    u16 generation;
    DecodeContext* context;
};

// A handle opened on one thread may be used on another, so the table is
// shared and every look-up, opening and closing holds its lock. The lock
// guards the table only: the context behind a handle belongs to whichever
// thread is using that handle.
constexpr u32 kMaxSlots = 0xFFFF;
// Guards g_slots and g_slotCount together, since growing the table moves the array.
std::mutex g_slotsLock;
Slot* g_slots = nullptr;
// Counts free slots as well as taken ones; the table grows but never shrinks.
u32 g_slotCount = 0;

// Example: index 2 with generation 3 gives 0x00030003. The place is index + 1, so the low half is
// never 0.
u32 handle_of(u32 index) { return (u32{g_slots[index].generation} << 16) | (index + 1); }

// The caller must hold g_slotsLock. Place 0 and places beyond the table are refused before
// indexing, and a free slot or a stale generation gives null.
Slot* find_slot(u32 handle) {
    const u32 place = handle & 0xFFFF;
    if (place == 0 || place > g_slotCount) return nullptr;
    Slot& slot = g_slots[place - 1];
    if (!slot.context || slot.generation != (handle >> 16)) return nullptr;
    return &slot;
}

// Only the look-up is locked; the context is used after the lock is released.
DecodeContext* find_context(u32 handle) {
    const std::lock_guard lock(g_slotsLock);
    const Slot* slot = find_slot(handle);
    return slot ? slot->context : nullptr;
}

// Puts a context into a free slot, growing the table when every slot is
// taken; false when no slot can be had.
bool open_slot(DecodeContext* context, u32* handle) {
    const std::lock_guard lock(g_slotsLock);
    // A free slot is reused before the table grows, which keeps the table as small as the most
    // handles open at once.
    u32 index = 0;
    while (index < g_slotCount && g_slots[index].context) ++index;
    if (index == g_slotCount) {
        if (g_slotCount == kMaxSlots) return false;
        // Sizes run 8, 16, 32 and so on; 32768 doubled to 65536 is cut to 65535, the most places
        // the low 16 bits can name.
        const u32 grown = g_slotCount == 0 ? 8 : std::min(kMaxSlots, g_slotCount * 2);
        // The result goes to a temporary, so on failure g_slots still holds the old table.
        Slot* slots = static_cast<Slot*>(std::realloc(g_slots, grown * sizeof(Slot)));
        if (!slots) return false;
        // New slots start at generation 1 and empty.
        for (u32 i = g_slotCount; i < grown; ++i) slots[i] = Slot{1, nullptr};
        g_slots = slots;
        g_slotCount = grown;
    }
    g_slots[index].context = context;
    *handle = handle_of(index);
    return true;
}

// Takes a context out of its slot and moves the slot's generation on, in one
// step under the lock, so that a handle is closed once however many threads
// try; null for a handle that is not open.
DecodeContext* take_context(u32 handle) {
    const std::lock_guard lock(g_slotsLock);
    Slot* slot = find_slot(handle);
    if (!slot) return nullptr;
    DecodeContext* context = slot->context;
    slot->context = nullptr;
    // Example: generation 65535 becomes 0 and is set to 1, so every handle of this slot held so
    // far stops matching.
    if (++slot->generation == 0) slot->generation = 1;
    return context;
}

// The caller must already have taken the context out of its slot, or the table would keep a
// dangling pointer.
void release_context(DecodeContext* context) {
    free_USER_revokedCert_INFO(context->body.revokedCertificates);
    std::free(context);
}

// At most 14 characters and a NUL are written, so the out buffer needs 15 bytes even when the text
// is longer.
void write_time(char* out, const char* text) {
    const std::size_t n = strnlen(text, kTimeOutputMax);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// A null name writes every field empty; each out buffer needs kNameFieldSize bytes.
void write_name(char* const out[kNameFieldCount], const USER_X500_NAME* name) {
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        const std::size_t n = name ? strnlen(name->fields[i], kNameTextMax) : 0;
        if (n) std::memcpy(out[i], name->fields[i], n);
        out[i][n] = '\0';
    }
}

}  // namespace

// ---- Encoding ------------------------------------------------------------------------

extern "C" PKINOVA_API uint32_t Crypt_Encode_Crl_Init(
    uint8_t version, uint16_t signatureAlgorithm, const uint8_t* parameters,
    uint32_t parametersLength, const char* countryName, const char* organizationName,
    const char* organizationalUnitName, const char* stateOrProvinceName, const char* commonName,
    const char* localityName, const char* title, const char* surname, const char* givenName,
    const char* initials, const char* emailAddress, const char* postalAddress,
    const char* postalCode, const char* postOfficeBox, const char* telephoneNumber,
    const char* telexNumber, const char* thisUpdate, const char* nextUpdate) {
    // Any list this thread had started and not finished is thrown away.
    reset_encoder();
    USER_crlTbsCertList_INFO& body = g_encoder.body;
    body.version = version;
    // The version is always marked present, so the version given here is the one encoded.
    body.versionPresent = 1;
    body.signature.algorithm = signatureAlgorithm;
    // Values that do not fit their fields are kept out of the body and make
    // Final fail, which is where a bad Init argument is reported.
    if (parametersLength > kAlgParametersSize) {
        g_encoder.refusedArgument = 1;
    } else if (parametersLength != 0) {
        std::memcpy(body.signature.parameters, parameters, parametersLength);
        body.signature.parametersLength = static_cast<u16>(parametersLength);
    }
    // One text per name field, taken from the arguments that NAME_PARAMETERS names.
    const char* const issuer[kNameFieldCount] = {NAME_PARAMETERS};
    // A later refusal overwrites an earlier one. Example: a long issuer text and a long nextUpdate
    // both fail, and Final reports 4.
    if (!copy_name(&body.issuer, issuer)) g_encoder.refusedArgument = 2;
    if (!copy_text(body.thisUpdate, thisUpdate, kCallerTimeTextMax)) g_encoder.refusedArgument = 3;
    if (!copy_text(body.nextUpdate, nextUpdate, kCallerTimeTextMax)) g_encoder.refusedArgument = 4;
    // A null or empty nextUpdate leaves the field out of the list.
    body.nextUpdatePresent = body.nextUpdate[0] != '\0';
    // Init succeeds even when an argument was refused; the refusal waits in refusedArgument for
    // Final.
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Encode_Crl_Update(const uint8_t* serial,
                                                        uint32_t serialLength,
                                                        const char* revocationDate,
                                                        int32_t extensionSelector,
                                                        int32_t criticalSelector, uint32_t reason,
                                                        const char* invalidityDate) {
    // The signed selectors are read as bit masks.
    const u32 selected = static_cast<u32>(extensionSelector);
    const u32 critical = static_cast<u32>(criticalSelector);
    // Every length is checked before the entry is allocated, so a refused entry leaves the list as
    // it was.
    if (serialLength > kSerialSize) return refuse(5, "serial number too long");
    if (!fits(revocationDate, kCallerTimeTextMax)) return refuse(6, "time text too long");
    // The invalidity date is checked only when it is selected; otherwise its text is ignored, even
    // if too long.
    if ((selected & kSelectInvalidityDate) && !fits(invalidityDate, kInvalidityTextMax))
        return refuse(7, "invalidity date too long");

    USER_revokedCert_INFO* entry = nullptr;
    // On allocation failure the list is unchanged.
    if (new_USER_revokedCert_INFO(&entry) != 0) return 1;
    if (serialLength != 0) std::memcpy(entry->serial, serial, serialLength);
    entry->serialLength = static_cast<u16>(serialLength);
    // The result is not needed: fits already passed this text.
    copy_text(entry->revocationDate, revocationDate, kCallerTimeTextMax);
    if (selected & kSelectCrlReason) {
        entry->reason = reason;
        entry->reasonCritical = (critical & kSelectCrlReason) ? 1 : 0;
        entry->reasonPresent = 1;
        // Set by either extension, so an entry with no selected extension carries no extension
        // block.
        entry->entryExtensionsPresent = 1;
    }
    if (selected & kSelectInvalidityDate) {
        copy_text(entry->invalidityDate, invalidityDate, kInvalidityTextMax);
        entry->invalidityCritical = (critical & kSelectInvalidityDate) ? 1 : 0;
        entry->invalidityPresent = 1;
        entry->entryExtensionsPresent = 1;
    }
    // The tail pointer keeps appending constant-time however long the list.
    USER_crlTbsCertList_INFO& body = g_encoder.body;
    (g_encoder.last ? g_encoder.last->next : body.revokedCertificates) = entry;
    g_encoder.last = entry;
    body.revokedPresent = 1;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Encode_Crl_Final(
    int32_t extensionSelector, uint32_t criticalSelector, const char* countryName,
    const char* organizationName, const char* organizationalUnitName,
    const char* stateOrProvinceName, const char* commonName, const char* localityName,
    const char* title, const char* surname, const char* givenName, const char* initials,
    const char* emailAddress, const char* postalAddress, const char* postalCode,
    const char* postOfficeBox, const char* telephoneNumber, const char* telexNumber,
    const uint8_t* authoritySerial, int32_t authoritySerialLength, const uint8_t* crlNumber,
    uint32_t crlNumberLength, const char* keyText, const char* keySecondText, uint8_t* output,
    uint32_t* outputLength) {
    // Only the bits 0x0001 and 0x1000 are acted on here.
    const u32 selected = static_cast<u32>(extensionSelector);
    const char* const authorityIssuer[kNameFieldCount] = {NAME_PARAMETERS};

    // Everything that would not fit is refused before the body changes.
    static constexpr const char* kInitTexts[] = {nullptr, "parameters too long",
                                                 "issuer text too long", "time text too long",
                                                 "time text too long"};
    // refusedArgument 1 to 4 indexes kInitTexts directly; index 0 is never used, since 0 means no
    // refusal.
    if (g_encoder.refusedArgument != 0)
        return refuse(g_encoder.refusedArgument, kInitTexts[g_encoder.refusedArgument]);
    if (selected & kSelectAuthorityKeyIdentifier) {
        if (!name_fits(authorityIssuer)) return refuse(8, "issuer text too long");
        // A negative length is refused before the cast, which would otherwise turn it into a huge
        // unsigned value.
        if (authoritySerialLength < 0 || static_cast<u32>(authoritySerialLength) > kSerialSize)
            return refuse(9, "serial number too long");
    }
    if ((selected & kSelectCrlNumber) && crlNumberLength > kCrlNumberSize)
        return refuse(10, "crl number too long");
    // The key texts are checked whatever the selector holds.
    if (!fits(keyText, kKeyTextMax) || !fits(keySecondText, kKeyTextMax))
        return refuse(11, "key text too long");

    USER_crlTbsCertList_INFO& body = g_encoder.body;
    // Any nonzero selector marks the list as carrying extensions.
    body.extensionsPresent = selected != 0;
    if (selected & kSelectAuthorityKeyIdentifier) {
        USER_XEXT_AuthorityKeyIdentifier& aki = body.authorityKeyIdentifier;
        // Zeroed first, so nothing from an earlier Final on this same body remains.
        std::memset(&aki, 0, sizeof aki);
        aki.issuerAndSerialPresent = 1;
        aki.authorityCertIssuer.count = 1;
        aki.authorityCertIssuer.names[0].directoryNamePresent = 1;
        copy_name(&aki.authorityCertIssuer.names[0].directoryName, authorityIssuer);
        if (authoritySerialLength > 0)
            std::memcpy(aki.authorityCertSerialNumber.serial, authoritySerial,
                        static_cast<u32>(authoritySerialLength));
        // A zero length leaves the serial empty but still present.
        aki.authorityCertSerialNumber.serialLength = static_cast<u16>(authoritySerialLength);
        aki.critical = (criticalSelector & kSelectAuthorityKeyIdentifier) ? 1 : 0;
        body.authorityKeyIdentifierPresent = 1;
    }
    if (selected & kSelectCrlNumber) {
        if (crlNumberLength != 0) std::memcpy(body.crlNumber, crlNumber, crlNumberLength);
        body.crlNumberLength = crlNumberLength;
        body.crlNumberCritical = (criticalSelector & kSelectCrlNumber) ? 1 : 0;
        body.crlNumberPresent = 1;
    }
    // Zero-initialised, so any part of the key record not copied below is empty.
    USER_KEY_REFERENCE key{};
    copy_text(key.keyReference, keyText, kKeyTextMax);
    copy_text(key.secondText, keySecondText, kKeyTextMax);
    u32 length = 0;
    // On signing failure Final returns 1, leaves *outputLength unchanged and keeps the body, so
    // Final can be called again.
    if (Gen_Signed_Crl(&body, body.signature.algorithm, &key, output, &length) != 0) return 1;
    *outputLength = length;
    // Only a signed list clears the body; the next list needs a new Init.
    reset_encoder();
    return 0;
}

// ---- Decoding ------------------------------------------------------------------------

extern "C" PKINOVA_API uint32_t Crypt_Decode_Crl_Init(
    uint32_t* handle, const uint8_t* der, int32_t derLength, uint32_t* version,
    uint32_t* signatureAlgorithm, uint8_t* parameters, uint32_t* parametersLength,
    char* countryName, char* organizationName, char* organizationalUnitName,
    char* stateOrProvinceName, char* commonName, char* localityName, char* title, char* surname,
    char* givenName, char* initials, char* emailAddress, char* postalAddress, char* postalCode,
    char* postOfficeBox, char* telephoneNumber, char* telexNumber, char* thisUpdate,
    char* nextUpdate) {
    // A negative length is refused before it is cast to u32.
    if (derLength < 0) return 1;
    // calloc zeroes the context, so cursor and body start null.
    auto* context = static_cast<DecodeContext*>(std::calloc(1, sizeof(DecodeContext)));
    if (!context) return 1;
    USER_X509_ALG_ID envelopeAlgorithm;
    u8 signature[kSignatureSize];
    u32 signatureLength = 0;
    // The envelope algorithm and signature are decoded but not handed out.
    if (Decode_Signed_Crl(static_cast<u32>(derLength), der, &context->body, &envelopeAlgorithm,
                          signature, &signatureLength) != 0) {
        // The context was never put in a slot, so freeing it here is enough.
        std::free(context);
        return 1;
    }
    u32 opened = 0;
    // With no slot free, both the decoded entry list and the context are released.
    if (!open_slot(context, &opened)) {
        release_context(context);
        return 1;
    }
    const USER_crlTbsCertList_INFO& body = context->body;
    // Entries are handed out only when the list says it has them.
    context->cursor = body.revokedPresent ? body.revokedCertificates : nullptr;
    *version = body.versionPresent ? body.version : 0;
    *signatureAlgorithm = body.signature.algorithm;
    // The parameters buffer needs room for parametersLength bytes.
    if (body.signature.parametersLength != 0)
        std::memcpy(parameters, body.signature.parameters, body.signature.parametersLength);
    *parametersLength = body.signature.parametersLength;
    char* const issuer[kNameFieldCount] = {NAME_PARAMETERS};
    write_name(issuer, &body.issuer);
    write_time(thisUpdate, body.thisUpdate);
    // An absent nextUpdate comes out as an empty text.
    write_time(nextUpdate, body.nextUpdatePresent ? body.nextUpdate : "");
    *handle = opened;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Decode_Crl_Update(uint32_t handle, uint8_t* serial,
                                                        uint32_t* serialLength,
                                                        char* revocationDate,
                                                        uint32_t* extensionSelector,
                                                        uint32_t* criticalSelector,
                                                        uint32_t* reason, char* invalidityDate) {
    DecodeContext* context = find_context(handle);
    // Returns 1 for a handle that is not open and once every entry has been read, so a caller
    // reads until 1 comes back.
    if (!context || !context->cursor) return 1;
    const USER_revokedCert_INFO& entry = *context->cursor;
    // serial needs room for kSerialSize bytes.
    std::memcpy(serial, entry.serial, entry.serialLength);
    *serialLength = entry.serialLength;
    write_time(revocationDate, entry.revocationDate);
    u32 selected = 0, critical = 0;
    // *reason is written only when the entry carries a reason; otherwise it keeps the caller's
    // value.
    if (entry.entryExtensionsPresent && entry.reasonPresent) {
        *reason = entry.reason;
        selected |= kSelectCrlReason;
        if (entry.reasonCritical) critical |= kSelectCrlReason;
    }
    if (entry.entryExtensionsPresent && entry.invalidityPresent) {
        // The invalidity date is cut to kCallerTimeTextMax characters, and the NUL after it needs
        // one byte more.
        const std::size_t n = strnlen(entry.invalidityDate, kCallerTimeTextMax);
        std::memcpy(invalidityDate, entry.invalidityDate, n);
        invalidityDate[n] = '\0';
        selected |= kSelectInvalidityDate;
        if (entry.invalidityCritical) critical |= kSelectInvalidityDate;
    }
    *extensionSelector = selected;
    *criticalSelector = critical;
    // Moves on one entry per call; when the last entry has been read the cursor becomes null.
    context->cursor = entry.next;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Decode_Crl_Final(
    uint32_t handle, uint32_t* extensionSelector, uint32_t* criticalSelector, char* countryName,
    char* organizationName, char* organizationalUnitName, char* stateOrProvinceName,
    char* commonName, char* localityName, char* title, char* surname, char* givenName,
    char* initials, char* emailAddress, char* postalAddress, char* postalCode, char* postOfficeBox,
    char* telephoneNumber, char* telexNumber, uint8_t* authoritySerial,
    uint32_t* authoritySerialLength, uint8_t* crlNumber, uint32_t* crlNumberLength) {
    // The handle is closed before anything is read. If two threads call Final on one handle, only
    // one gets the context, and any later call with that handle fails.
    DecodeContext* context = take_context(handle);
    if (!context) return 1;
    const USER_crlTbsCertList_INFO& body = context->body;
    u32 selected = 0, critical = 0;
    // When the list has no authority key identifier, the issuer and serial outputs are left
    // untouched.
    if (body.extensionsPresent && body.authorityKeyIdentifierPresent) {
        const USER_XEXT_AuthorityKeyIdentifier& aki = body.authorityKeyIdentifier;
        selected |= kSelectAuthorityKeyIdentifier;
        if (aki.critical) critical |= kSelectAuthorityKeyIdentifier;
        const USER_GENERAL_NAMES& names = aki.authorityCertIssuer;
        const bool named =
            aki.issuerAndSerialPresent && names.count >= 1 && names.names[0].directoryNamePresent;
        char* const issuer[kNameFieldCount] = {NAME_PARAMETERS};
        // Without a directory name, every issuer field comes out empty.
        write_name(issuer, named ? &names.names[0].directoryName : nullptr);
        const USER_SERIAL_NUMBER& serial = aki.authorityCertSerialNumber;
        // The serial length is 0 unless issuer and serial were both decoded.
        const u32 n = aki.issuerAndSerialPresent ? serial.serialLength : 0;
        if (n) std::memcpy(authoritySerial, serial.serial, n);
        *authoritySerialLength = n;
    }
    if (body.extensionsPresent && body.crlNumberPresent) {
        selected |= kSelectCrlNumber;
        if (body.crlNumberCritical) critical |= kSelectCrlNumber;
        if (body.crlNumberLength != 0) std::memcpy(crlNumber, body.crlNumber, body.crlNumberLength);
        *crlNumberLength = body.crlNumberLength;
    }
    *extensionSelector = selected;
    *criticalSelector = critical;
    // Final is the only decode call that frees an opened context; a handle that is never finalised
    // keeps its slot.
    release_context(context);
    return 0;
}
