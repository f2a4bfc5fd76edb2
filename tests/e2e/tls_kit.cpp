/*
 * Writes an openssl configuration and a shell script into a fresh temporary folder, runs the
 * script, and hands out the paths of the keys and certificates it leaves there. testCertificates()
 * starts this on its first call through a function-local static; makeCertificates() does the steps
 * in order: folder, two input files, shell run, paths. The folder has an owner in a second static,
 * so the paths stay usable until statics are destroyed at process end.
 */
#include "tls_kit.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace zem::e2e {
namespace {

namespace fs = std::filesystem;

// The openssl settings: request defaults, the extensions of each kind of certificate, and a
// signing section for `openssl ca` (the one tool of the release that takes explicit dates).
constexpr const char* kOpensslConfig = R"([ req ]
distinguished_name = req_dn
prompt = no
[ req_dn ]
CN = zem test
[ ca_ext ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ server_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, DNS:api.localhost, IP:127.0.0.1, IP:0.0.0.0
[ wrong_host_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.example
[ signing ]
database = index.txt
new_certs_dir = issued
serial = serial
default_md = sha256
policy = any_name
unique_subject = no
[ any_name ]
commonName = supplied
)";

// EC P-256 keys: made in milliseconds, unlike RSA.
constexpr const char* kScript = R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key"; }
mkdir issued
: > index.txt
echo 1000 > serial
for ca in ca stranger-ca; do
  key "$ca"
  openssl req -config openssl.cnf -x509 -new -key "$ca.key" -subj "/CN=zem $ca" -days 30 -extensions ca_ext -out "$ca.pem"
done
sign() {
  key "$1"
  openssl req -config openssl.cnf -new -key "$1.key" -subj "/CN=zem $1" -out "$1.csr"
  openssl ca -config openssl.cnf -name signing -batch -notext -cert "$2.pem" -keyfile "$2.key" \
    -in "$1.csr" -out "$1.pem" -extensions "$3" -startdate "$4" -enddate "$5"
}
sign server ca server_ext 20200101000000Z 20991231000000Z
sign unknown-issuer stranger-ca server_ext 20200101000000Z 20991231000000Z
sign expired ca server_ext 20200101000000Z 20200201000000Z
sign wrong-host ca wrong_host_ext 20200101000000Z 20991231000000Z
key self-signed
openssl req -config openssl.cnf -x509 -new -key self-signed.key -subj "/CN=zem self-signed" -days 30 \
  -extensions server_ext -out self-signed.pem
mkdir hashed
cp ca.pem "hashed/$(openssl x509 -hash -noout -in ca.pem).0"
)";

// Tests the stream after the write, which also catches a failed open: inserting into an unopened
// stream leaves it in a failed state.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string and no exception, so the error message being
// built around it still gets out.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Removes the folder when the test process ends.
struct FolderOwner {
    fs::path folder;
    ~FolderOwner() {
        // The error_code form reports a failure through `ec`, which is dropped; a filesystem error
        // must not leave a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

TestCertificates makeCertificates() {
    // mkdtemp replaces the six X's in place, so it needs a writable string; afterwards `pattern`
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "zem-tls-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Completed while kCertificates is still being initialised, so it is destroyed after it:
    // statics go in reverse order.
    static FolderOwner owner{pattern};
    const fs::path folder = pattern;
    writeText(folder / "openssl.cnf", kOpensslConfig);
    writeText(folder / "make.sh", kScript);
    // The script uses relative names such as index.txt and openssl.cnf, hence the `cd` first. Its
    // output goes to make.log, which the error below quotes.
    const std::string command = "cd '" + folder.string() + "' && sh make.sh >make.log 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("making the test certificates failed:\n" + readText(folder / "make.log"));

    // `name` must be a stem the script writes: "expired" gives expired.pem and expired.key.
    auto pair = [&](const std::string& name) {
        return ServerCertificate{folder / (name + ".pem"), folder / (name + ".key")};
    };
    return TestCertificates{
        .folder = folder,
        .caFile = folder / "ca.pem",
        .hashedDir = folder / "hashed",
        .server = pair("server"),
        .selfSigned = pair("self-signed"),
        .unknownIssuer = pair("unknown-issuer"),
        .expired = pair("expired"),
        .wrongHost = pair("wrong-host"),
    };
}

}  // namespace

const TestCertificates& testCertificates() {
    // Concurrent first calls wait for one initialisation. If it throws, the static stays unset and
    // the next call tries again.
    static const TestCertificates kCertificates = makeCertificates();
    return kCertificates;
}

}  // namespace zem::e2e
