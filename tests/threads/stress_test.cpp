// Many threads calling the library at once. Every thread runs the same mix
// of operations in a loop (certificate issue and decode, a revocation list
// built and read, a request, a signature, an envelope, random draws and
// deliberate failures), each with arguments of its own, and compares every
// result with the answer the same call gave on one thread before the others
// started, and its error stack with the failure it caused itself. Under
// ThreadSanitizer the same run also reports every data race.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cert/cert_calls.h"
#include "core/data_buffer.h"
#include "core/test_support.h"
#include "core/x500_name.h"
#include "crl/staged_crl.h"
#include "crypto/idea_chunks.h"
#include "crypto/random_pool.h"
#include "pkinova.h"
#include "support/key_pair.h"

#ifndef KIT_STRESS_SECONDS
#define KIT_STRESS_SECONDS 1
#endif

namespace {

constexpr int kThreads = 8;
constexpr u32 kRandomDraw = 16;

// ---- One thread's operations, each returning what the test compares ----------

struct Keys {
    std::string rootKey, leafKey;
    Bytes rootPublic, leafPublic;
};

std::string thread_name(int t) { return "Thread " + std::to_string(t); }

CertArgs cert_args(const Keys& keys, int t) {
    CertArgs a;
    a.serial = {0x10, static_cast<u8>(t)};
    a.subject = name_of({{kC, "CN"}, {kO, "Quorvane"}, {kCN, thread_name(t)}});
    a.publicKey = keys.leafPublic;
    a.keyReference = keys.rootKey;
    return a;
}

Bytes issue_cert(const Keys& keys, int t) {
    Bytes out(PKINOVA_CERT_SIZE);
    uint32_t length = 0;
    if (encode_cert(cert_args(keys, t), out.data(), &length) != 0) return {};
    out.resize(length);
    return out;
}

// The decoded fields that differ from thread to thread, and the signature.
std::string decode_cert_summary(const Bytes& der) {
    auto d = std::make_unique<DecodedCert>();
    if (decode_cert(der, *d) != 0) return "refused";
    return to_hex(d->serial.prefix(d->serialLength)) + "|" + d->subject[kCN].str() + "|" +
           d->issuer[kCN].str() + "|" + d->notAfter.str() + "|" +
           to_hex(d->publicKey.prefix(d->publicKeyLength)) + "|" +
           to_hex(d->signature.prefix(d->signatureLength));
}

// One item of the certificate by Crypt_Get_Char_Info_FromCert, which keeps
// the last certificate each thread read: the subject's common name.
std::string cert_item(const Bytes& der) {
    char text[PKINOVA_CERT_ITEM_SIZE];
    uint32_t length = 0;
    if (Crypt_Get_Char_Info_FromCert(der.data(), size32(der), 17, text, &length) != 0)
        return "refused";
    return std::string(text, length);
}

CrlEntry crl_entry(int t, int n) {
    CrlEntry e = revoked({static_cast<u8>(t), static_cast<u8>(n)}, "20250301000000");
    if (n == 2) {
        e.extensions = PKINOVA_CRL_REASON | PKINOVA_CRL_INVALIDITY_DATE;
        e.critical = PKINOVA_CRL_INVALIDITY_DATE;
        e.reason = 1u << t;
        e.invalidityDate = "202502010000" + std::to_string(10 + t);
    }
    return e;
}

constexpr int kCrlEntries = 3;

// Init, the entries and Final: between the three stages the other threads
// build lists of their own.
Bytes build_crl(const Keys& keys, int t) {
    crl_encode_init(1, 3, kNullParameters, crl_name("CN", "Quorvane", thread_name(t)),
                    "20250301000000", "20250401000000");
    for (int n = 0; n < kCrlEntries; ++n) {
        if (crl_encode_update(crl_entry(t, n)) != 0) return {};
        std::this_thread::yield();
    }
    CrlFinal final;
    final.extensions = PKINOVA_CRL_NUMBER;
    final.crlNumber = {static_cast<u8>(t + 1)};
    Bytes der;
    if (crl_encode_final(final, keys.rootKey, kCrlEntries, &der) != 0) return {};
    return der;
}

std::string read_crl(const Bytes& der) {
    DecodedCrl list;
    if (crl_decode_init(der, &list) != 0) return "refused";
    std::string summary = list.issuer.fields[4] + "|" + list.nextUpdate;
    DecodedEntry entry;
    while (crl_decode_update(list.handle, &entry) == 0) {
        summary += "|" + to_hex(entry.serial) + "," + std::to_string(entry.extensions) + "," +
                   std::to_string(entry.reason) + "," + entry.invalidityDate;
    }
    DecodedExtensions extensions;
    if (crl_decode_final(list.handle, &extensions) != 0) return "not closed";
    return summary + "|" + to_hex(extensions.crlNumber);
}

Bytes make_request(const Keys& keys, int t) {
    const NameTexts n = name_of({{kC, "CN"}, {kCN, thread_name(t)}});
    Bytes out(PKINOVA_PKCS10_SIZE);
    uint32_t length = 0;
    if (Crypt_Encode_Pkcs10(
            0, n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(), n[4].c_str(), n[5].c_str(),
            n[6].c_str(), n[7].c_str(), n[8].c_str(), n[9].c_str(), n[10].c_str(), n[11].c_str(),
            n[12].c_str(), n[13].c_str(), n[14].c_str(), n[15].c_str(), keys.leafPublic.data(),
            size32(keys.leafPublic), keys.leafKey.c_str(), "", out.data(), &length) != 0) {
        return {};
    }
    out.resize(length);
    return out;
}

std::string read_request(const Bytes& request) {
    std::array<Guarded<PKINOVA_NAME_TEXT_SIZE>, 16> n;
    Guarded<PKINOVA_REQUEST_KEY_SIZE> key;
    uint32_t version = 0, keyLength = 0;
    if (Crypt_Decode_Pkcs10(request.data(), size32(request), &version, n[0].text(), n[1].text(),
                            n[2].text(), n[3].text(), n[4].text(), n[5].text(), n[6].text(),
                            n[7].text(), n[8].text(), n[9].text(), n[10].text(), n[11].text(),
                            n[12].text(), n[13].text(), n[14].text(), n[15].text(), key.data(),
                            &keyLength) != 0) {
        return "refused";
    }
    return n[kC].str() + "|" + n[kCN].str() + "|" + to_hex(key.prefix(keyLength));
}

Bytes message(int t) {
    const std::string text = "message of " + thread_name(t);
    return Bytes(text.begin(), text.end());
}

Bytes sign(const Keys& keys, int t) {
    const Bytes data = message(t);
    Bytes signature(PKINOVA_CERT_SIGNATURE_SIZE);
    uint32_t length = 0;
    if (Crypt_Gen_Signature(3, keys.rootKey.c_str(), "", data.data(), size32(data),
                            signature.data(), &length) != 0) {
        return {};
    }
    signature.resize(length);
    return signature;
}

// Sealed for the leaf key and opened with it: the envelope itself is random.
Bytes envelope_round_trip(const Keys& keys, int t) {
    const Bytes data = message(t);
    Bytes sealed(128 + data.size() + 8), opened(sealed.size());
    uint32_t sealedLength = 0, openedLength = 0;
    if (Crypt_Enc_Data(data.data(), size32(data), sealed.data(), &sealedLength,
                       keys.leafPublic.data(), size32(keys.leafPublic)) != 0 ||
        Crypt_Dec_Data(sealed.data(), sealedLength, opened.data(), &openedLength,
                       keys.leafKey.c_str()) != 0) {
        return {};
    }
    opened.resize(openedLength);
    return opened;
}

// A BMPString of "A" and U+4E2D through the process-wide table.
Bytes read_bmp() {
    const Bytes value = {0x1E, 0x04, 0x00, 0x41, 0x4E, 0x2D};
    DATA_BUFFER out{0, nullptr};
    if (ASN1_Decode_BMPString(size32(value), value.data(), &out) != 0) return {};
    const Bytes text = bytes_of_buffer(out);
    free_DATA_BUFFER(&out);
    return text;
}

// Deliberate failures, one kind per thread (two threads share each kind):
// each leaves its own entries on the error stack.
const Bytes kNotASequence = {0x31, 0x00};

void fail_cert_decode() {
    auto d = std::make_unique<DecodedCert>();
    decode_cert(kNotASequence, *d);
}

void fail_pem() {
    const std::string pem = "-----BEGIN CERTIFICATE-----\nQUJD\n";
    std::array<u8, 64> der;
    uint32_t length = 0;
    PEM2DER_data_format(pem.c_str(), static_cast<uint32_t>(pem.size()), der.data(), &length);
}

void fail_crl_final(const Keys& keys) {
    crl_encode_init(2, 3, kNullParameters, crl_name("CN", "Quorvane", "Bad"), "20250301000000", "");
    Bytes der;
    crl_encode_final(CrlFinal{}, keys.rootKey, 0, &der);
}

void fail_crl_decode() {
    DecodedCrl list;
    crl_decode_init(kNotASequence, &list);
}

void cause_failure(const Keys& keys, int kind) {
    switch (kind) {
        case 0:
            return fail_cert_decode();
        case 1:
            return fail_pem();
        case 2:
            return fail_crl_final(keys);
        default:
            return fail_crl_decode();
    }
}
constexpr int kFailureKinds = 4;

// The symmetric layer's own failures: a key of the wrong length when
// encrypting, a text that is not whole blocks when decrypting.
u32 symmetric_failure(int t) {
    const u8 key[16] = {};
    u8 text[16] = {}, out[32];
    u32 outLength = 0;
    if (t % 2 == 0) {
        Idea_Encrypt_Data(out, &outLength, text, sizeof text, key, 15);
    } else {
        Crypt_Dec_Data_S(text, 7, out, &outLength, key);
    }
    return Symmetric_Last_Error();
}

// ---- The answers of one thread, computed before the others run -----------------

struct Answers {
    Bytes cert;
    std::string certSummary;
    std::string certItem;
    Bytes crl;
    std::string crlSummary;
    Bytes request;
    std::string requestSummary;
    Bytes signature;
    std::string failureStack;
    u32 symmetricError = 0;
};

Answers answers_of(const Keys& keys, int t) {
    Answers a;
    a.cert = issue_cert(keys, t);
    a.certSummary = decode_cert_summary(a.cert);
    a.certItem = cert_item(a.cert);
    a.crl = build_crl(keys, t);
    a.crlSummary = read_crl(a.crl);
    a.request = make_request(keys, t);
    a.requestSummary = read_request(a.request);
    a.signature = sign(keys, t);
    cause_failure(keys, t % kFailureKinds);
    a.failureStack = error_stack();
    a.symmetricError = symmetric_failure(t);
    return a;
}

// What one thread saw go wrong, reported on the test's own thread.
struct Outcome {
    std::vector<std::string> problems;
    std::vector<Bytes> draws;
    Bytes keyPair;
    long rounds = 0;
    void check(bool ok, const std::string& what) {
        if (!ok && problems.size() < 10) problems.push_back(what);
    }
};

class ThreadStress : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/pkinova-threads-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        keys_.rootKey = dir_ + "/root.key";
        keys_.leafKey = dir_ + "/leaf.key";
        KeyPair pair;
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair, keys_.rootKey));
        keys_.rootPublic = pair.public_der;
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair, keys_.leafKey));
        keys_.leafPublic = pair.public_der;
        bmpTable_.assign(131072, 0);
        bmpTable_[2 * 0x4E2D] = 0x56;  // U+4E2D is D6 D0 in GBK
        bmpTable_[2 * 0x4E2D + 1] = 0x50;
        Crypt_GetBMPTable(bmpTable_.data());
    }
    static void TearDownTestSuite() {
        Crypt_GetBMPTable(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static inline std::string dir_;
    static inline Keys keys_;
    static inline Bytes bmpTable_;
};

void run_thread(const Keys& keys, const Bytes& bmpTable, const Answers& a, int t,
                std::chrono::steady_clock::time_point end, Outcome& o) {
    KeyPair pair;
    generate_key_pair(pair);
    o.keyPair = pair.public_der;
    const Bytes bmpText = {0x41, 0xD6, 0xD0};
    const Bytes data = message(t);
    do {
        o.check(issue_cert(keys, t) == a.cert, "certificate issued");
        o.check(error_stack().empty(), "error stack after an issue: " + error_stack());
        o.check(decode_cert_summary(a.cert) == a.certSummary, "certificate decoded");
        o.check(cert_item(a.cert) == a.certItem, "certificate item");
        o.check(build_crl(keys, t) == a.crl, "revocation list built");
        o.check(read_crl(a.crl) == a.crlSummary, "revocation list read");
        o.check(make_request(keys, t) == a.request, "request made");
        o.check(read_request(a.request) == a.requestSummary, "request read");
        o.check(sign(keys, t) == a.signature, "signature");
        o.check(Crypt_Ver_Signature(3, keys.rootPublic.data(), size32(keys.rootPublic), data.data(),
                                    size32(data), a.signature.data(), size32(a.signature)) == 0,
                "signature verified");
        o.check(envelope_round_trip(keys, t) == data, "envelope");
        if (t == 0) Crypt_GetBMPTable(bmpTable.data());  // the same table, set again
        o.check(read_bmp() == bmpText, "BMPString through the table");

        // The other threads run between a failure and the reading of its
        // stack; a random draw in between touches no error stack.
        cause_failure(keys, t % kFailureKinds);
        Bytes draw(kRandomDraw);
        o.check(Crypt_Gen_RandomBytes(draw.data(), kRandomDraw) == 0, "random bytes");
        o.draws.push_back(draw);
        std::this_thread::yield();
        o.check(error_stack() == a.failureStack, "own failure: " + error_stack());
        o.check(symmetric_failure(t) == a.symmetricError, "symmetric last error");
        ++o.rounds;
    } while (std::chrono::steady_clock::now() < end);
}

TEST_F(ThreadStress, EightThreadsGetTheSingleThreadAnswers) {
    std::vector<Answers> answers;
    for (int t = 0; t < kThreads; ++t) {
        answers.push_back(answers_of(keys_, t));
        const Answers& a = answers.back();
        ASSERT_FALSE(a.cert.empty() || a.crl.empty() || a.request.empty() || a.signature.empty())
            << error_stack();
        ASSERT_NE(a.failureStack, "");
    }
    // The threads differ in what they make, so a result of one thread
    // handed to another would show.
    EXPECT_NE(answers[0].cert, answers[1].cert);
    EXPECT_NE(answers[0].crl, answers[1].crl);
    EXPECT_NE(answers[0].failureStack, answers[1].failureStack);
    EXPECT_NE(answers[0].symmetricError, answers[1].symmetricError);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(KIT_STRESS_SECONDS);
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(run_thread, std::cref(keys_), std::cref(bmpTable_),
                             std::cref(answers[t]), t, end, std::ref(outcomes[t]));
    }
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> draws, keyPairs;
    std::size_t drawCount = 0;
    for (int t = 0; t < kThreads; ++t) {
        const Outcome& o = outcomes[t];
        for (const std::string& problem : o.problems)
            ADD_FAILURE() << "thread " << t << ": " << problem;
        for (const Bytes& draw : o.draws) draws.insert(to_hex(draw));
        drawCount += o.draws.size();
        keyPairs.insert(to_hex(o.keyPair));
        EXPECT_GE(o.rounds, 1);
    }
    // Random bytes are never handed to two callers, nor key pairs made twice.
    EXPECT_EQ(draws.size(), drawCount);
    EXPECT_EQ(keyPairs.size(), static_cast<std::size_t>(kThreads));
    std::cout << "rounds per thread:";
    for (const Outcome& o : outcomes) std::cout << ' ' << o.rounds;
    std::cout << '\n';
}

// The same state in a fixed order: a second thread starts while the first
// has a failure on its error stack, a symmetric failure recorded and a list
// half built, and runs its own of each to the end. Neither thread sees the
// other's, in any build, also without ThreadSanitizer.
TEST_F(ThreadStress, StateStaysWithItsThread) {
    const Answers first = answers_of(keys_, 0);
    const Answers second = answers_of(keys_, 1);

    cause_failure(keys_, 0);
    ASSERT_EQ(symmetric_failure(0), first.symmetricError);
    crl_encode_init(1, 3, kNullParameters, crl_name("CN", "Quorvane", thread_name(0)),
                    "20250301000000", "20250401000000");
    ASSERT_EQ(crl_encode_update(crl_entry(0, 0)), 0u);
    const RANDOM_POOL* pool = thread_random_pool();

    std::string stackSeen, stackLeft;
    u32 symmetricSeen = 1, symmetricLeft = 0;
    Bytes list;
    bool ownPool = false;
    std::thread other([&] {
        stackSeen = error_stack();
        symmetricSeen = Symmetric_Last_Error();
        ownPool = thread_random_pool() != pool && thread_random_pool()->seedNeeded == 0;
        list = build_crl(keys_, 1);
        cause_failure(keys_, 1);
        stackLeft = error_stack();
        symmetricLeft = symmetric_failure(1);
    });
    other.join();
    EXPECT_EQ(stackSeen, "");
    EXPECT_EQ(symmetricSeen, 0u);
    EXPECT_TRUE(ownPool);
    EXPECT_EQ(list, second.crl);
    EXPECT_EQ(stackLeft, second.failureStack);
    EXPECT_EQ(symmetricLeft, second.symmetricError);

    // This thread's state is as it left it: its failure, its symmetric
    // failure, and its list, which goes on from the first entry.
    EXPECT_EQ(error_stack(), first.failureStack);
    EXPECT_EQ(Symmetric_Last_Error(), first.symmetricError);
    for (int n = 1; n < kCrlEntries; ++n) ASSERT_EQ(crl_encode_update(crl_entry(0, n)), 0u);
    CrlFinal final;
    final.extensions = PKINOVA_CRL_NUMBER;
    final.crlNumber = {1};
    Bytes der;
    ASSERT_EQ(crl_encode_final(final, keys_.rootKey, kCrlEntries, &der), 0u) << error_stack();
    EXPECT_EQ(der, first.crl);
}

// A decoding handle opened on one thread is read on a second and closed on a
// third; once closed it is refused on every thread.
TEST_F(ThreadStress, DecodeHandleCrossesThreads) {
    const Bytes der = build_crl(keys_, 5);
    ASSERT_FALSE(der.empty()) << error_stack();
    DecodedCrl list;
    ASSERT_EQ(crl_decode_init(der, &list), 0u);
    std::vector<Bytes> serials;
    std::thread reader([&] {
        DecodedEntry entry;
        while (crl_decode_update(list.handle, &entry) == 0) serials.push_back(entry.serial);
    });
    reader.join();
    EXPECT_EQ(serials, (std::vector<Bytes>{{5, 0}, {5, 1}, {5, 2}}));
    uint32_t closed = 1, again = 0;
    std::thread closer([&] {
        DecodedExtensions extensions;
        closed = crl_decode_final(list.handle, &extensions);
    });
    closer.join();
    EXPECT_EQ(closed, 0u);
    std::thread late([&] {
        DecodedExtensions extensions;
        again = crl_decode_final(list.handle, &extensions);
    });
    late.join();
    EXPECT_EQ(again, 1u);
}

// Two threads closing the same handle at once: exactly one of them closes it.
TEST_F(ThreadStress, HandleClosesOnce) {
    const Bytes der = build_crl(keys_, 6);
    ASSERT_FALSE(der.empty()) << error_stack();
    for (int round = 0; round < 20; ++round) {
        DecodedCrl list;
        ASSERT_EQ(crl_decode_init(der, &list), 0u);
        std::atomic<int> closed{0};
        std::vector<std::thread> closers;
        for (int i = 0; i < 4; ++i) {
            closers.emplace_back([&] {
                DecodedExtensions extensions;
                if (crl_decode_final(list.handle, &extensions) == 0) ++closed;
            });
        }
        for (std::thread& closer : closers) closer.join();
        EXPECT_EQ(closed.load(), 1);
    }
}

}  // namespace
