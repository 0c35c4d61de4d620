#include "support/TemplateFolder.h"

#include <filesystem>
#include <fstream>

#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Sources/MediaInfoProvider.h"

namespace TolvaneTest {

TemplateFolder::TemplateFolder() : mScratch("tolvane-template") {}

TemplateFolder::~TemplateFolder() = default;

std::string TemplateFolder::write(const std::string& name, const std::string& text) const {
    const std::string target = path(name);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    // Binary mode keeps line ends exactly as given, and truncation makes a second write of a name
    // replace the first.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return target;
}

bool TemplateFolder::pack(const std::string& name, bool aes) const {
    const std::filesystem::path target(path(name));
    // The codec writes beside its source, so "a.json" goes through "a.json.pack" and the rename
    // then puts the result under the name readers open.
    const std::string packed = target.string() + ".pack";
    FileCodec codec(aes ? FileCodecVersion::AES : FileCodecVersion::Scrambled);
    if (!codec.createPack(target.parent_path().string(), target.filename().string(), packed))
        return false;
    std::error_code error;
    std::filesystem::rename(packed, target, error);
    return !error;
}

namespace {

class LengthsByPath : public Tolvane::Core::MediaInfoProvider {
public:
    explicit LengthsByPath(std::map<std::string, double> lengths) : mLengths(std::move(lengths)) {}
    bool probe(const std::string& path, Tolvane::Core::MediaInfo& info) override {
        // The reset comes before the lookup, so an unknown path leaves no values of an earlier
        // probe behind.
        info = Tolvane::Core::MediaInfo();
        auto found = mLengths.find(path);
        if (found == mLengths.end()) return false;
        info.hasVideo = true;
        info.duration = found->second;
        return true;
    }

private:
    std::map<std::string, double> mLengths;
};

}  // namespace

FakeVideoLengths::FakeVideoLengths(std::map<std::string, double> secondsByPath) {
    Tolvane::Core::MediaInfoProvider::setShared(
        std::make_shared<LengthsByPath>(std::move(secondsByPath)));
}

// This clears the shared provider and does not restore an earlier one, so two guards must not
// overlap.
FakeVideoLengths::~FakeVideoLengths() { Tolvane::Core::MediaInfoProvider::setShared(nullptr); }

}  // namespace TolvaneTest
