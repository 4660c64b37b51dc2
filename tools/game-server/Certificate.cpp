/*
 * Builds a self-signed certificate with its key in memory through OpenSSL, then puts both on disk
 * as PEM. ensureSelfSignedCertificate is the entry for a pair that may exist already: it calls
 * writeSelfSignedCertificate when either file can't be found and otherwise only corrects the file
 * modes. OpenSSL objects are held by Owned, so an early return through fail frees them.
 */
#include "tools/game-server/Certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace gameserver {

namespace {

// Carries the OpenSSL free function in its type, so an Owned pointer stores nothing besides the
// pointer.
template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};
template <class T, auto Free> using Owned = std::unique_ptr<T, Deleter<Free>>;

bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer and subject here. The "hash" key identifier is computed
    // from the subject's public key, so the key must be set before this is called.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext stores a copy, so ext is still ours to free; -1 appends it after the others.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Returns false so that a caller can set the reason and leave in one statement; error may be null.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Writes a PEM file with exactly `mode`: a fresh temporary file (never an existing one, whose mode
// would stay), set to the mode regardless of the umask, synced, then renamed over the file.
bool writePem(const std::filesystem::path& file, mode_t mode, const std::function<bool(FILE*)>& write) {
    std::filesystem::path temp = file;
    // The temporary file sits in the target's folder, since rename can't cross file systems.
    temp += ".tmp-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Once fdopen succeeds the FILE owns fd and fclose closes it; until then fd is closed by hand.
    FILE* f = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // fflush must come before fsync, which only sees what has left the stdio buffer.
    bool ok = write(f) && std::fflush(f) == 0 && ::fsync(fd) == 0;
    // fclose stands first so that it runs even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool writeSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                std::string* error, const std::string& names) {
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    if (!key) return fail(error, "no key");
    Owned<X509, X509_free> cert(X509_new());
    if (!cert) return fail(error, "no certificate");
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    // A random serial, so two certificates made in a row never look like one.
    Owned<BIGNUM, BN_free> serial(BN_new());
    if (!serial || BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return fail(error, "no serial");
    // Starting an hour back lets a client whose clock runs a little behind accept it; the end is
    // 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), NID_subject_alt_name, names.c_str()))
        return fail(error, "no extensions");
    // Signing comes last because the signature covers all fields set above. It returns the
    // signature's length, so 0 or less is a failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return fail(error, "not signed");

    if (!writePem(keyFile, 0600, [&](FILE* f) {
            return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
        }))
        return fail(error, "can't write the key file");
    if (!writePem(certFile, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; }))
        return fail(error, "can't write the certificate file");
    return true;
}

bool ensureSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                 std::string* error) {
    struct stat cert {
    }, key{};
    // If just one file is missing both are made anew, because a key and a certificate only work as
    // a pair.
    if (::stat(certFile.c_str(), &cert) != 0 || ::stat(keyFile.c_str(), &key) != 0)
        return writeSelfSignedCertificate(certFile, keyFile, error);
    if ((key.st_mode & 0777) != 0600 && ::chmod(keyFile.c_str(), 0600) != 0)
        return fail(error, "can't make the key file owner-only");
    // 022 is the write bit of group and others: 0664 becomes 0644, while 0600 is left alone.
    if ((cert.st_mode & 022) != 0 && ::chmod(certFile.c_str(), cert.st_mode & 07755) != 0)
        return fail(error, "can't make the certificate file read-only to others");
    return true;
}

} // namespace gameserver
