#pragma once
// Certificates for the HTTPS tests, made once per test process by the `openssl` tool in a
// temporary folder (removed when the process ends): a test CA, a stranger CA, and server
// certificates that are sound, self-signed, issued by the stranger, expired, or made out for
// another host name.

#include <filesystem>
#include <string>

#include "harness.hpp"

namespace zem::e2e {

struct TestCertificates {
    std::filesystem::path folder;
    std::filesystem::path caFile;     // the test CA, PEM: a bundle for SSL_CERT_FILE
    std::filesystem::path hashedDir;  // the test CA alone under its subject hash: for SSL_CERT_DIR
    ServerCertificate server;         // issued by the test CA for localhost, api.localhost, 127.0.0.1, 0.0.0.0
    ServerCertificate selfSigned;     // the same names, signed by its own key
    ServerCertificate unknownIssuer;  // the same names, issued by a CA nobody trusts
    ServerCertificate expired;        // issued by the test CA, valid only in January 2020
    ServerCertificate wrongHost;      // issued by the test CA for other.example only
};

// Returns the certificates, making them on the first call; throws when `openssl` fails.
const TestCertificates& testCertificates();

}  // namespace zem::e2e
