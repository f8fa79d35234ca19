// The sixteen parameters of one name in the exported calls, in the order of
// a name's fields, to gather them into one array: CERT_NAME_PARAMETERS(issuer)
// stands for issuerC, issuerO, ... issuerTelex in the certificate calls,
// NAME_PARAMETERS for countryName ... telexNumber in the revocation-list and
// request calls.
#pragma once

#define NAME_PARAMETERS                                                                     \
    countryName, organizationName, organizationalUnitName, stateOrProvinceName, commonName, \
        localityName, title, surname, givenName, initials, emailAddress, postalAddress,     \
        postalCode, postOfficeBox, telephoneNumber, telexNumber

#define CERT_NAME_PARAMETERS(prefix)                                                         \
    prefix##C, prefix##O, prefix##OU, prefix##ST, prefix##CN, prefix##L, prefix##Title,      \
        prefix##Surname, prefix##GivenName, prefix##Initials, prefix##Email,                 \
        prefix##PostalAddress, prefix##PostalCode, prefix##PostOfficeBox, prefix##Telephone, \
        prefix##Telex
