/*
 * Hashes an open stream from its current position to its end with OpenSSL's SHA-256 and returns 64
 * lower-case hexadecimal characters. A null stream or a failed step gives an empty string, and the
 * stream is neither rewound nor closed.
 */
#include "Render/Foundation/Packs/SHA256.h"

#include <openssl/evp.h>

#include <memory>

namespace Tolvane::Core {

namespace {

// Files are read in blocks of this many bytes.
constexpr size_t kFileBlockSize = 8192;
constexpr unsigned kDigestSize = 32;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string FileSHA256(FILE* file) {
    if (file == nullptr) return std::string();
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::string();
    }
    unsigned char block[kFileBlockSize];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0) break;
        if (EVP_DigestUpdate(context.get(), block, got) != 1) return std::string();
    }
    // A read error ends the loop just as the end of the file does; without this check the digest
    // of a partly read file would pass for the whole.
    if (std::ferror(file)) return std::string();
    unsigned char digest[kDigestSize];
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &written) != 1 || written != kDigestSize) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text(2 * kDigestSize, '0');
    for (unsigned i = 0; i < kDigestSize; ++i) {
        // High nibble first: the byte 0x0F becomes "0f".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace Tolvane::Core
