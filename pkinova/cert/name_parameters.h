// The sixteen parameters of one name in the exported certificate calls, in
// the order of a name's fields, to gather them into one array:
// CERT_NAME_PARAMETERS(issuer) stands for issuerC, issuerO, ... issuerTelex.
#pragma once

#define CERT_NAME_PARAMETERS(prefix)                                                         \
    prefix##C, prefix##O, prefix##OU, prefix##ST, prefix##CN, prefix##L, prefix##Title,      \
        prefix##Surname, prefix##GivenName, prefix##Initials, prefix##Email,                 \
        prefix##PostalAddress, prefix##PostalCode, prefix##PostOfficeBox, prefix##Telephone, \
        prefix##Telex
