#include "Render/Sources/TemplateStreamPathData.h"

#include <cerrno>
#include <cstdlib>

#include "Render/Import/Model/ZE2_Utils.h"

namespace Tolvane::Core {

namespace {

// The leading base-10 number of text the way strtol reads it; 0 when there is none. end receives
// the index just after the number (0 when there is none).
long long leadingNumber(const std::string& text, size_t& end) {
    const char* begin = text.c_str();
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &stop, 10);
    end = static_cast<size_t>(stop - begin);
    return value;
}

}  // namespace

std::shared_ptr<TemplateStreamPathData> TemplateStreamPathData::CreateStreamPathData(
    const std::string& text) {
    std::vector<std::string> pieces;
    ZE2_Utils::split(text, pieces, "$");
    if (pieces.empty()) return nullptr;

    std::vector<std::string> head;
    ZE2_Utils::split(pieces[0], head, ":");
    if (head.size() != 2) return nullptr;

    std::vector<std::string> compParts;
    ZE2_Utils::split(head[0], compParts, "&");
    std::vector<std::string> layerParts;
    ZE2_Utils::split(head[1], layerParts, "-");
    // A part made only of separators leaves nothing to take: not a path.
    if (compParts.empty() || layerParts.empty()) return nullptr;

    std::shared_ptr<TemplateStreamPathData> path(new TemplateStreamPathData());
    path->mCompId = compParts.size() == 2 ? compParts[1] : compParts[0];
    path->mLayerId = head[1][0] == '-' ? "-" + layerParts[0] : layerParts[0];

    for (size_t i = 1; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        size_t end = 0;
        long long number = leadingNumber(piece, end);
        // The low 32 bits of the index; the one character after the number ends it.
        int32_t index =
            static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(number)));
        std::string name = end + 1 < piece.size() ? piece.substr(end + 1) : std::string();
        path->mSteps.emplace_back(index, std::move(name));
    }
    return path;
}

std::string TemplateStreamPathData::generateStreamPath() const {
    std::string text = mCompId + ":" + mLayerId;
    for (const Step& step : mSteps) {
        text += "$$" + std::to_string(step.first) + ":" + step.second;
    }
    return text;
}

int64_t TemplateStreamPathData::getCompIdNumber() const {
    size_t end = 0;
    return static_cast<int64_t>(leadingNumber(mCompId, end));
}

}  // namespace Tolvane::Core
