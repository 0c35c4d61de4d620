#include "support/CodecScratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace TolvaneTest {

CodecScratch::CodecScratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvane-codec-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot create a scratch folder");
    mFolder = name.data();
}

CodecScratch::~CodecScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

void CodecScratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CodecScratch::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CodecScratch::exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(path(name), ignored);
}

std::string CodecScratch::listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        names.insert(entry.path().filename().string());
    }
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

}  // namespace TolvaneTest
