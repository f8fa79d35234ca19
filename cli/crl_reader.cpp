// A revocation list read through the library's staged decoding: its issuer,
// dates and the serials it lists.
#include "cli.h"
#include "pkinova.h"

namespace cli {

std::optional<RevocationList> decode_crl(std::span<const std::uint8_t> der) {
    std::uint32_t handle = 0, version = 0, algorithm = 0, parametersLength = 0;
    std::uint8_t parameters[1024];
    char issuer[16][256];
    char thisUpdate[15] = "", nextUpdate[15] = "";
    if (Crypt_Decode_Crl_Init(&handle, der.data(), static_cast<std::int32_t>(der.size()), &version,
                              &algorithm, parameters, &parametersLength, issuer[0], issuer[1],
                              issuer[2], issuer[3], issuer[4], issuer[5], issuer[6], issuer[7],
                              issuer[8], issuer[9], issuer[10], issuer[11], issuer[12], issuer[13],
                              issuer[14], issuer[15], thisUpdate, nextUpdate) != 0)
        return std::nullopt;
    RevocationList list;
    for (std::size_t f = 0; f < 16; ++f) list.issuer[f] = issuer[f];
    list.thisUpdate = thisUpdate;
    list.nextUpdate = nextUpdate;
    list.algorithm = static_cast<std::int32_t>(algorithm);
    std::uint8_t serial[128];
    std::uint32_t serialLength = 0, selector = 0, critical = 0, reason = 0;
    char date[15], invalidity[64];
    while (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &selector, &critical,
                                   &reason, invalidity) == 0) {
        list.serials.emplace_back(serial, serial + serialLength);
    }
    char authority[16][256];
    std::uint8_t authoritySerial[128], number[128];
    std::uint32_t authoritySerialLength = 0, numberLength = 0;
    Crypt_Decode_Crl_Final(handle, &selector, &critical, authority[0], authority[1], authority[2],
                           authority[3], authority[4], authority[5], authority[6], authority[7],
                           authority[8], authority[9], authority[10], authority[11], authority[12],
                           authority[13], authority[14], authority[15], authoritySerial,
                           &authoritySerialLength, number, &numberLength);
    return list;
}

}  // namespace cli
