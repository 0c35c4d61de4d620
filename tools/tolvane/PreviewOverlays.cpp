/*
 * Puts the command line's extras on a template handle: camera template values, a filter and
 * stickers. One table pairs each setting name with a function that converts the number and calls
 * the setter; parsing, the list of names and applying all read it, so a new row reaches all three.
 * Settings must have passed parseCameraSetting() before applyPreviewOverlays() gets them, because
 * it uses the table lookup without a null check, and the handle must have its camera template by
 * then.
 */
#include "PreviewOverlays.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "ArgumentParsing.h"
#include "Command.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLFilter.h"
#include "tolvane/TLStickerManager.h"

namespace TolvaneHost {

namespace {

using Setter = void (*)(TLCameraTemplate& target, double value);

// A value from the command line as an int, saturated at the type's limits (a conversion out of
// range is undefined); NaN gives 0.
int saturatingInt(double value) {
    // NaN compares false with both limits, so without this line it would reach the cast.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

// The same as a float: beyond the largest float, the largest float.
float saturatingFloat(double value) {
    // fmin and fmax pass over a NaN and return their other argument, so without this line NaN
    // would become the largest float.
    if (std::isnan(value)) return 0.0f;
    return static_cast<float>(
        std::fmax(-static_cast<double>(FLT_MAX), std::fmin(value, static_cast<double>(FLT_MAX))));
}

// Setter is a plain function pointer, so the lambdas in the table cannot capture anything.
struct CameraSetting {
    const char* name;
    Setter set;
};

// The values of a camera template that --camera-set reaches; switches take 0 or any other number.
const CameraSetting kCameraSettings[] = {
    {"enableBeautyBasic", [](TLCameraTemplate& t, double v) { t.setEnableBeautyBasic(v != 0); }},
    {"blurAmount", [](TLCameraTemplate& t, double v) { t.setBlurAmount(saturatingFloat(v)); }},
    {"skinColorRange",
     [](TLCameraTemplate& t, double v) { t.setSkinColorRange(saturatingFloat(v)); }},
    {"whiten", [](TLCameraTemplate& t, double v) { t.setWhiten(saturatingFloat(v)); }},
    {"redden", [](TLCameraTemplate& t, double v) { t.setRedden(saturatingFloat(v)); }},
    {"pinking", [](TLCameraTemplate& t, double v) { t.setPinking(saturatingFloat(v)); }},
    {"enableBeauty", [](TLCameraTemplate& t, double v) { t.setEnableBeauty(v != 0); }},
    {"complexion", [](TLCameraTemplate& t, double v) { t.setComplexion(saturatingInt(v)); }},
    {"adjust", [](TLCameraTemplate& t, double v) { t.setAdjust(saturatingInt(v)); }},
    {"enableFaceReshape", [](TLCameraTemplate& t, double v) { t.setEnableFaceReshape(v != 0); }},
    {"smallChin", [](TLCameraTemplate& t, double v) { t.setSmallChin(saturatingInt(v)); }},
    {"bigEye", [](TLCameraTemplate& t, double v) { t.setBigEye(saturatingInt(v)); }},
    {"chinStrength", [](TLCameraTemplate& t, double v) { t.setChinStrength(saturatingInt(v)); }},
    {"smallFace", [](TLCameraTemplate& t, double v) { t.setSmallFace(saturatingInt(v)); }},
    {"smallMouth", [](TLCameraTemplate& t, double v) { t.setSmallMouth(saturatingInt(v)); }},
    {"noseStrength", [](TLCameraTemplate& t, double v) { t.setNoseStrength(saturatingInt(v)); }},
    {"noseWidth", [](TLCameraTemplate& t, double v) { t.setNoseWidth(saturatingInt(v)); }},
    {"foreHeadStrength",
     [](TLCameraTemplate& t, double v) { t.setForeHeadStrength(saturatingInt(v)); }},
    {"enableChromaKey", [](TLCameraTemplate& t, double v) { t.setEnableChromaKey(v != 0); }},
    {"chromaSimilarity",
     [](TLCameraTemplate& t, double v) { t.setChromaSimilarity(saturatingFloat(v)); }},
    {"chromaSmoothness",
     [](TLCameraTemplate& t, double v) { t.setChromaSmoothness(saturatingFloat(v)); }},
    {"chromaSpillReduce",
     [](TLCameraTemplate& t, double v) { t.setChromaSpillReduce(saturatingFloat(v)); }},
};

// Names must match exactly, case included. The result points into the static table and stays
// valid; an unknown name gives null.
const CameraSetting* findSetting(const std::string& name) {
    for (const CameraSetting& setting : kCameraSettings) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

// Why an overlay folder cannot be shown: its description's refusal for a bound of the engine, or
// else the folder followed by `otherwise`.
std::string refusedOr(const std::string& folder, const char* otherwise) {
    const std::string refusal = templateRefusal(folder);
    return refusal.empty() ? folder + otherwise : refusal;
}

}  // namespace

bool parseCameraSetting(const std::string& text, std::pair<std::string, double>& setting) {
    // Splits at the first equals sign: "whiten=0.5" gives "whiten" and 0.5. A further one stays in
    // the value's text for parseNumber() to judge. setting is written only on success.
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
        // Applied in the order given, so of "bigEye=10" and "bigEye=20" the setter is called with
        // 20 last.
        for (const auto& entry : options.cameraSettings) {
            findSetting(entry.first)->set(*cameraTemplate, entry.second);
        }
    }
    if (!options.filterFolder.empty()) {
        std::shared_ptr<TLFilter> filter = TLFilter::create(options.filterFolder);
        // Two failures are told apart: the folder gave no filter, or the handle did not take the
        // one it gave.
        if (!filter) return refusedOr(options.filterFolder, " holds no filter template");
        if (!handle.setFilter(filter)) return refusedOr(options.filterFolder, " cannot be shown");
    }
    std::shared_ptr<TLStickerManager> stickers = handle.stickerManager();
    for (const std::string& folder : options.stickerFolders) {
        // Checked inside the loop, so a missing sticker manager is an error only when a sticker
        // was asked for.
        if (!stickers) return "stickers cannot be shown";
        // The first sticker that fails ends the call; settings, filter and stickers applied before
        // it are not taken back.
        if (!stickers->addSticker(folder))
            return refusedOr(folder, " holds no sticker that can be shown");
    }
    return std::string();
}

}  // namespace TolvaneHost
