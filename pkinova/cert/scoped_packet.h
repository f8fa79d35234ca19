// Owns a signed envelope for the length of one call: its buffers and
// algorithm start empty and are freed on every way out.
#pragma once

#include "core/data_buffer.h"
#include "core/x509_fields.h"

struct ScopedPacket {
    COMMON_SIGNED_PACKET packet{};
    ScopedPacket() {
        ini_DATA_BUFFER(&packet.tbs);
        ini_X509_ALG_ID(&packet.signatureAlgorithm);
        ini_DATA_BUFFER(&packet.signature);
    }
    ~ScopedPacket() { free_COMMON_SIGNED_PACKET(&packet); }
    ScopedPacket(const ScopedPacket&) = delete;
    ScopedPacket& operator=(const ScopedPacket&) = delete;
};
