/*
 * Encrypts and decrypts whole buffers by combining a block-cipher pass in place with padding
 * handled around it. Encryption copies the input into a larger buffer, fills in the padding and
 * then runs the cipher. Decryption runs the cipher first and reads the padding length from the
 * last plain byte. The copying variants leave their input untouched and hand over a malloc buffer
 * only on success, freeing it on each later failure.
 */
#include "Render/Foundation/Packs/AESECB.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr release the context on every return path of cipherBlocksInPlace.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// EVP takes int lengths: feed it pieces of at most this many bytes (a multiple of the block).
constexpr size_t kMaxPiece = (static_cast<size_t>(INT_MAX) / kAESBlockSize) * kAESBlockSize;

// Runs `length` bytes (a multiple of 16) through AES-128-ECB, in place. The padding is ours, so
// EVP's own is switched off and every block comes out as it goes in.
bool cipherBlocksInPlace(unsigned char* data, size_t length, const unsigned char* key,
                         bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return false;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return false;
    }
    // Each piece is a whole number of blocks, so with padding off EVP holds nothing back and no
    // final call is needed. A written count other than the piece size is treated as failure.
    for (size_t done = 0; done < length;) {
        size_t piece = std::min(length - done, kMaxPiece);
        int written = 0;
        if (EVP_CipherUpdate(context.get(), data + done, &written, data + done,
                             static_cast<int>(piece)) != 1 ||
            static_cast<size_t>(written) != piece) {
            return false;
        }
        done += piece;
    }
    return true;
}

}  // namespace

unsigned char* AES_ECB_PKCS5Padding_Encrypt(const unsigned char* data, size_t length,
                                            const unsigned char* key, size_t* outSize) {
    if (outSize) *outSize = 0;
    // The last test keeps length + 16 below from wrapping around. Null data is accepted only with
    // length 0, which encrypts to one block of padding.
    if (!key || (!data && length > 0) || length > SIZE_MAX - kAESBlockSize) return nullptr;
    // Adding a full block before rounding down guarantees at least one padding byte: 5 gives 21
    // and then 16, while 16 gives 32.
    const size_t padded = (length + kAESBlockSize) & ~(kAESBlockSize - 1);
    auto* buffer = static_cast<unsigned char*>(std::malloc(padded));
    if (!buffer) return nullptr;
    if (length > 0) std::memcpy(buffer, data, length);
    std::memset(buffer + length, static_cast<int>(padded - length), padded - length);
    if (!cipherBlocksInPlace(buffer, padded, key, true)) {
        std::free(buffer);
        return nullptr;
    }
    if (outSize) *outSize = padded;
    return buffer;
}

bool AES_ECB_PKCS5Padding_DecryptInPlace(unsigned char* data, size_t size, const unsigned char* key,
                                         size_t* plainSize) {
    if (plainSize) *plainSize = 0;
    if (!data || !key || size == 0 || size % kAESBlockSize != 0) return false;
    if (!cipherBlocksInPlace(data, size, key, false)) return false;
    const size_t padding = data[size - 1];
    // size is at least 16, so a padding of 1..16 always fits.
    if (padding == 0 || padding > kAESBlockSize) return false;
    // With size 32 and a last byte of 5, bytes 27 to 31 are cleared and the plain length is 27.
    std::memset(data + size - padding, 0, padding);
    if (plainSize) *plainSize = size - padding;
    return true;
}

unsigned char* AES_ECB_PKCS5Padding_Decrypt_Ex(const unsigned char* data, size_t size,
                                               const unsigned char* key, size_t* outSize) {
    if (outSize) *outSize = 0;
    if (!data || !key || size == 0 || size % kAESBlockSize != 0) return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) return nullptr;
    std::memcpy(buffer, data, size);
    // The in-place call also sets outSize, leaving it 0 when it fails.
    if (!AES_ECB_PKCS5Padding_DecryptInPlace(buffer, size, key, outSize)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

// The plain length is not reported here, but at least one zero byte follows the plain bytes, so
// text without embedded zeros can be read as a C string.
unsigned char* AES_ECB_PKCS5Padding_Decrypt(const unsigned char* data, size_t size,
                                            const unsigned char* key) {
    return AES_ECB_PKCS5Padding_Decrypt_Ex(data, size, key, nullptr);
}
