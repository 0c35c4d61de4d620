// Base64 (RFC 4648, standard alphabet, padded with '=') over byte buffers.
#pragma once

#include <cstddef>

// Writes 4 * ceil(length / 3) characters and a terminating zero byte to `out` (which holds at
// least that plus one) and returns the number of characters.
size_t base64_encode(const unsigned char* in, size_t length, char* out);

// Decodes `length` characters into `out` (which holds at least 3 * length / 4 + 1 bytes) and
// writes a zero byte after the decoded bytes. Decoding stops at the first '=' or at the end.
// Returns the number of bytes decoded, or 0 when the length is not a multiple of 4 or a
// character outside the alphabet occurs before the first '='.
size_t base64_decode(const char* in, size_t length, unsigned char* out);
