// A private folder under $TMPDIR (or /tmp) for a test's files, removed with everything in it.
#pragma once

#include <string>

namespace TolvaneTest {

class ScratchFolder {
public:
    // The folder is named prefix-XXXXXX; throws std::runtime_error when it cannot be made.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a trailing slash.
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace TolvaneTest
