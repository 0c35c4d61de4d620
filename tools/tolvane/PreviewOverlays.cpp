#include "PreviewOverlays.h"

#include <memory>

#include "ArgumentParsing.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLFilter.h"
#include "tolvane/TLStickerManager.h"

namespace TolvaneHost {

namespace {

using Setter = void (*)(TLCameraTemplate& target, double value);

struct CameraSetting {
    const char* name;
    Setter set;
};

// The values of a camera template that --camera-set reaches; switches take 0 or any other number.
const CameraSetting kCameraSettings[] = {
    {"enableBeautyBasic", [](TLCameraTemplate& t, double v) { t.setEnableBeautyBasic(v != 0); }},
    {"blurAmount", [](TLCameraTemplate& t, double v) { t.setBlurAmount(static_cast<float>(v)); }},
    {"skinColorRange",
     [](TLCameraTemplate& t, double v) { t.setSkinColorRange(static_cast<float>(v)); }},
    {"whiten", [](TLCameraTemplate& t, double v) { t.setWhiten(static_cast<float>(v)); }},
    {"redden", [](TLCameraTemplate& t, double v) { t.setRedden(static_cast<float>(v)); }},
    {"pinking", [](TLCameraTemplate& t, double v) { t.setPinking(static_cast<float>(v)); }},
    {"enableBeauty", [](TLCameraTemplate& t, double v) { t.setEnableBeauty(v != 0); }},
    {"complexion", [](TLCameraTemplate& t, double v) { t.setComplexion(static_cast<int>(v)); }},
    {"adjust", [](TLCameraTemplate& t, double v) { t.setAdjust(static_cast<int>(v)); }},
    {"enableFaceReshape", [](TLCameraTemplate& t, double v) { t.setEnableFaceReshape(v != 0); }},
    {"smallChin", [](TLCameraTemplate& t, double v) { t.setSmallChin(static_cast<int>(v)); }},
    {"bigEye", [](TLCameraTemplate& t, double v) { t.setBigEye(static_cast<int>(v)); }},
    {"chinStrength", [](TLCameraTemplate& t, double v) { t.setChinStrength(static_cast<int>(v)); }},
    {"smallFace", [](TLCameraTemplate& t, double v) { t.setSmallFace(static_cast<int>(v)); }},
    {"smallMouth", [](TLCameraTemplate& t, double v) { t.setSmallMouth(static_cast<int>(v)); }},
    {"noseStrength", [](TLCameraTemplate& t, double v) { t.setNoseStrength(static_cast<int>(v)); }},
    {"noseWidth", [](TLCameraTemplate& t, double v) { t.setNoseWidth(static_cast<int>(v)); }},
    {"foreHeadStrength",
     [](TLCameraTemplate& t, double v) { t.setForeHeadStrength(static_cast<int>(v)); }},
    {"enableChromaKey", [](TLCameraTemplate& t, double v) { t.setEnableChromaKey(v != 0); }},
    {"chromaSimilarity",
     [](TLCameraTemplate& t, double v) { t.setChromaSimilarity(static_cast<float>(v)); }},
    {"chromaSmoothness",
     [](TLCameraTemplate& t, double v) { t.setChromaSmoothness(static_cast<float>(v)); }},
    {"chromaSpillReduce",
     [](TLCameraTemplate& t, double v) { t.setChromaSpillReduce(static_cast<float>(v)); }},
};

const CameraSetting* findSetting(const std::string& name) {
    for (const CameraSetting& setting : kCameraSettings) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

}  // namespace

bool parseCameraSetting(const std::string& text, std::pair<std::string, double>& setting) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(0, equals);
    double value = 0;
    if (findSetting(name) == nullptr || !parseNumber(text.substr(equals + 1), value)) return false;
    setting = {name, value};
    return true;
}

std::string cameraSettingNames() {
    std::string names;
    for (const CameraSetting& setting : kCameraSettings) {
        if (!names.empty()) names += ", ";
        names += setting.name;
    }
    return names;
}

std::string applyPreviewOverlays(const PreviewOverlayOptions& options, TLTemplate& handle) {
    if (!options.cameraSettings.empty()) {
        const std::shared_ptr<TLCameraTemplate>& cameraTemplate = handle.cameraTemplate();
        if (!cameraTemplate) return "no camera template is shown for --camera-set";
        for (const auto& entry : options.cameraSettings) {
            findSetting(entry.first)->set(*cameraTemplate, entry.second);
        }
    }
    if (!options.filterFolder.empty()) {
        std::shared_ptr<TLFilter> filter = TLFilter::create(options.filterFolder);
        if (!filter) return options.filterFolder + " holds no filter template";
        if (!handle.setFilter(filter)) return options.filterFolder + " cannot be shown";
    }
    std::shared_ptr<TLStickerManager> stickers = handle.stickerManager();
    for (const std::string& folder : options.stickerFolders) {
        if (!stickers) return "stickers cannot be shown";
        if (!stickers->addSticker(folder)) return folder + " holds no sticker that can be shown";
    }
    return std::string();
}

}  // namespace TolvaneHost
