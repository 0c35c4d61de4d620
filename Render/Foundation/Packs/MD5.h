// MD5 digests (RFC 1321) as 32 lower-case hexadecimal characters.
//
// MD5 is used to recognise files (model files, cached items), never for security. The digest is
// computed by OpenSSL's libcrypto; this class only formats it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class MD5 {
public:
    static constexpr size_t kDigestSize = 16;
    // Files are read in blocks of this many bytes.
    static constexpr size_t kFileBlockSize = 8192;

    // Digest of the text's bytes.
    explicit MD5(const std::string& text);
    MD5(const void* data, size_t length);

    // The digest as 32 lower-case hexadecimal characters; empty if it could not be computed.
    std::string toStr() const;

    // The 16 bytes as 32 lower-case hexadecimal characters, high nibble first.
    static std::string getHexStr(const unsigned char* bytes);

    // Digest of everything read from the file's current position to its end. The file is left
    // open and is not rewound. Empty for a null file, a read error or a failed digest.
    static std::string getFileMD5(FILE* file);

private:
    unsigned char mDigest[kDigestSize] = {};
    bool mValid = false;
};
