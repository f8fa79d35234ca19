// A key pair the library generates and hands back without storing it, for
// tests that need keys of the library's own making.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pkinova.h"
#include "support/bytes.h"

struct KeyPair {
    Bytes public_der;
    Bytes private_der;
};

// Fills `pair` with a fresh pair. The default "keypair.out" is the name that
// returns the DER forms and writes nothing; any other key file also stores
// the private key there, for the calls that sign with it. A refusal is a
// fatal failure of the test, so callers in a test body wrap this in
// ASSERT_NO_FATAL_FAILURE.
inline void generate_key_pair(KeyPair& pair, const std::string& keyFile = "keypair.out") {
    pair = {Bytes(140), Bytes(611)};
    u32 public_length = 0, private_length = 0;
    ASSERT_EQ(Crypt_GenRSAKeyPair(keyFile.c_str(), "", pair.public_der.data(), &public_length,
                                  pair.private_der.data(), &private_length),
              0u);
    pair.public_der.resize(public_length);
    pair.private_der.resize(private_length);
}
