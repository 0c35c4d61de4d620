// SHA-256 digests of files as 64 lower-case hexadecimal characters: used to recognise a model
// file before a library is asked to load it. Computed by OpenSSL's libcrypto.
#pragma once

#include <cstdio>
#include <string>

namespace Tolvane::Core {

// Digest of everything read from the file's current position to its end (the file stays open).
// Empty for a null file, a read error or a failed digest.
std::string FileSHA256(FILE* file);

}  // namespace Tolvane::Core
