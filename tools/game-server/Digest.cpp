/*
 * Makes lowercase hex text from raw bytes, random bytes and SHA-256 digests. randomHex and
 * sha256Hex both end in hex, so they share one notation.
 */
#include "tools/game-server/Digest.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace gameserver {

std::string hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: byte 0xAF gives "a", then "f".
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string randomHex(size_t bytes) {
    std::string buf(bytes, '\0');
    // A failure throws, so a buffer still full of zeros is never returned as an id.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no randomness available");
    return hex(reinterpret_cast<const unsigned char*>(buf.data()), bytes);
}

std::string sha256Hex(const std::string& text) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    return hex(d, sizeof d);
}

} // namespace gameserver
