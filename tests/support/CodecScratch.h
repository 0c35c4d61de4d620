// A private scratch folder for tests that write files, removed with everything in it.
#pragma once

#include <string>

#include "support/ScratchFolder.h"

namespace TolvaneTest {

class CodecScratch {
public:
    CodecScratch();
    ~CodecScratch();
    CodecScratch(const CodecScratch&) = delete;
    CodecScratch& operator=(const CodecScratch&) = delete;

    const std::string& folder() const { return mScratch.path(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }

    // Writes bytes to folder/name; reads a whole file back ("" when missing).
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names in the folder, sorted.
    std::string listing() const;

private:
    ScratchFolder mScratch;
};

}  // namespace TolvaneTest
