/*
 * Makes the folder with mkdtemp on construction and deletes the whole tree on destruction,
 * ignoring errors there.
 */
#include "support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace TolvaneTest {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name into pattern itself, which mPath then keeps.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder for " + prefix);
    mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace TolvaneTest
