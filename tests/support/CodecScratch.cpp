/*
 * Reads and writes whole files inside the one folder that mScratch holds; path() resolves each
 * name against it.
 */
#include "support/CodecScratch.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace TolvaneTest {

CodecScratch::CodecScratch() : mScratch("tolvane-codec") {}

CodecScratch::~CodecScratch() = default;

void CodecScratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives the same "" as an empty one; exists() tells them apart.
std::string CodecScratch::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code overload reports a failed lookup as false instead of throwing.
bool CodecScratch::exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(path(name), ignored);
}

// The set sorts the names, since directory order is unspecified: files b and a give "a b".
std::string CodecScratch::listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.insert(entry.path().filename().string());
    }
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

}  // namespace TolvaneTest
