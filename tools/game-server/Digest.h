// Hex digits, random ids and SHA-256 digests: the one place the stand-in server makes them.
#pragma once

#include <cstddef>
#include <string>

namespace gameserver {

// Bytes as lowercase hex (2 digits per byte).
std::string hex(const unsigned char* bytes, size_t n);
// Random bytes from OpenSSL as lowercase hex (2 digits per byte); throws when there are none.
std::string randomHex(size_t bytes);
// SHA-256 of text as lowercase hex.
std::string sha256Hex(const std::string& text);

} // namespace gameserver
