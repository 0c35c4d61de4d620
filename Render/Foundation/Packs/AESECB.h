// AES-128 in ECB mode over whole buffers, with PKCS#5 padding.
//
// The block cipher is OpenSSL's (padding switched off there); the padding is added and checked
// here: the padded length is the length rounded up to the next multiple of 16, one whole block
// more when it already is one, and every padding byte holds the number of padding bytes (1..16).
//
// ECB with a key that travels with the data is a scrambling of bytes, not protection: it hides
// nothing from anyone who has the program.
//
// Buffers returned by the functions below are allocated with malloc; the caller frees them.
#pragma once

#include <cstddef>

constexpr size_t kAESBlockSize = 16;
constexpr size_t kAESKeySize = 16;

// Pads and encrypts `length` bytes under the 16-byte key. `outSize` (may be null) receives the
// padded length. Null when memory or the cipher fails.
unsigned char* AES_ECB_PKCS5Padding_Encrypt(const unsigned char* data, size_t length,
                                            const unsigned char* key, size_t* outSize);

// Decrypts a copy of `size` bytes. The returned buffer holds `size` bytes: the plain bytes, then
// zeros where the padding was; `outSize` (may be null) receives the plain length. Null when the
// size is not a positive multiple of 16, or the last byte is not a padding length (0, above 16
// or above the size): such input is not a padded cipher text.
unsigned char* AES_ECB_PKCS5Padding_Decrypt_Ex(const unsigned char* data, size_t size,
                                               const unsigned char* key, size_t* outSize);
unsigned char* AES_ECB_PKCS5Padding_Decrypt(const unsigned char* data, size_t size,
                                            const unsigned char* key);

// The same decryption in place, for callers that already own the buffer: on success `plainSize`
// receives the plain length and the padding bytes are zeroed; false on the inputs refused above
// (the buffer's content is then unspecified).
bool AES_ECB_PKCS5Padding_DecryptInPlace(unsigned char* data, size_t size, const unsigned char* key,
                                         size_t* plainSize);
