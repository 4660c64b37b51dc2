// A self-signed certificate for serving https on loopback (tests and local play): an EC P-256 key
// and a certificate for "localhost" and 127.0.0.1 that is its own authority, so a client trusts
// it by naming the certificate file as its CA file. The key file is owner-only (0600) and the
// certificate 0644, whatever the umask; each is written whole under a temporary name and renamed.
#pragma once

#include <filesystem>
#include <string>

namespace gameserver {

// Writes the certificate and key as PEM; false (with a reason) when OpenSSL or the files fail.
// `names` are the subject alternative names, in OpenSSL's notation.
bool writeSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                std::string* error = nullptr, const std::string& names = "DNS:localhost,IP:127.0.0.1");

// Makes a new pair unless both files are there; a pair that is there keeps its content, but its
// key is made owner-only and its certificate loses any group or world write permission.
bool ensureSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                 std::string* error = nullptr);

} // namespace gameserver
