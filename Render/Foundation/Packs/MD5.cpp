/*
 * Computes digests with OpenSSL's EVP functions, either of a memory block in the constructor or of
 * a stream in getFileMD5, and formats both through getHexStr. The constructor records success in
 * mValid, which toStr checks, so a failed digest shows up as an empty string and not as zeros.
 */
#include "Render/Foundation/Packs/MD5.h"

#include <openssl/evp.h>

#include <memory>

namespace {

const char hexval[] = "0123456789abcdef";

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

}  // namespace

MD5::MD5(const std::string& text) : MD5(text.data(), text.size()) {}

MD5::MD5(const void* data, size_t length) {
    unsigned int written = 0;
    // Gives OpenSSL a real address when there is no data, so a null pointer with length 0 yields
    // the digest of empty input.
    static const unsigned char kNothing = 0;
    if (!data) data = &kNothing;  // only legal with length 0
    mValid = EVP_Digest(data, length, mDigest, &written, EVP_md5(), nullptr) == 1 &&
             written == kDigestSize;
}

std::string MD5::toStr() const { return mValid ? getHexStr(mDigest) : std::string(); }

std::string MD5::getHexStr(const unsigned char* bytes) {
    std::string text(kDigestSize * 2, '0');
    for (size_t i = 0; i < kDigestSize; ++i) {
        // The byte 0xA7 becomes 'a' followed by '7'.
        text[2 * i] = hexval[bytes[i] >> 4];
        text[2 * i + 1] = hexval[bytes[i] & 0x0F];
    }
    return text;
}

std::string MD5::getFileMD5(FILE* file) {
    if (!file) return std::string();
    // Owned by a smart pointer, so each early return below frees it.
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::string();
    unsigned char block[kFileBlockSize];
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, file);
        // fread returns 0 at the end of the file and on an error alike; ferror tells them apart
        // after the loop.
        if (got == 0) break;
        if (EVP_DigestUpdate(context.get(), block, got) != 1) return std::string();
    }
    // A digest of a file that could only be read in part would name the wrong content.
    if (std::ferror(file)) return std::string();
    unsigned char digest[kDigestSize];
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &written) != 1 || written != kDigestSize) {
        return std::string();
    }
    return getHexStr(digest);
}
