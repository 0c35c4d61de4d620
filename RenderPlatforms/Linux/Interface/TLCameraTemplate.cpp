#include "tolvane/TLCameraTemplate.h"

#include "Render/Foundation/VersionManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/TemplateOpener.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::Config;

namespace {

constexpr int kErrorLevel = 5;

}  // namespace

std::shared_ptr<TLCameraTemplate> TLCameraTemplate::create(const std::string& folder) {
    Tolvane::Core::ReaderOptions options;
    options.prefixNames = true;
    Tolvane::Core::OpenedTemplate opened = Tolvane::Core::TemplateOpener::Open(folder, options);
    auto config = std::make_unique<Config>(folder, opened.type, std::move(opened.reader));
    if (!config->isValid() || (config->templateType() & Tolvane::Core::TemplateTypeCamera) == 0) {
        TLCommon::printLog("config is not match", kErrorLevel);
        return nullptr;
    }
    return std::shared_ptr<TLCameraTemplate>(new TLCameraTemplate(std::move(config)));
}

TLCameraTemplate::TLCameraTemplate(std::unique_ptr<Config> config)
    : mConfig(std::move(config)), mName(mConfig->description()), mVersion(mConfig->version()) {}

TLCameraTemplate::~TLCameraTemplate() = default;

int TLCameraTemplate::compareWithCurrentVersion() const {
    return Tolvane::Core::VersionManager::compareVersion(mVersion, TLTemplate::getCoreVersion(),
                                                         false);
}

void TLCameraTemplate::updateBeautyBasic() {
    if (auto d = delegate()) d->updateBeautyBasic();
}

void TLCameraTemplate::updateBeauty() {
    if (auto d = delegate()) d->updateBeauty();
}

void TLCameraTemplate::updateFaceReshape() {
    if (auto d = delegate()) d->updateFaceReshape();
}

#define TL_CAMERA_TEMPLATE_SETTER(Setter, Type, member, notify) \
    void TLCameraTemplate::Setter(Type value) {                 \
        member = value;                                         \
        notify();                                               \
    }

TL_CAMERA_TEMPLATE_SETTER(setEnableBeautyBasic, bool, mEnableBeautyBasic, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setBlurAmount, float, mBlurAmount, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setSkinColorRange, float, mSkinColorRange, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setWhiten, float, mWhiten, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setRedden, float, mRedden, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setPinking, float, mPinking, updateBeautyBasic)
TL_CAMERA_TEMPLATE_SETTER(setEnableBeauty, bool, mEnableBeauty, updateBeauty)
TL_CAMERA_TEMPLATE_SETTER(setComplexion, int, mComplexion, updateBeauty)
TL_CAMERA_TEMPLATE_SETTER(setAdjust, int, mAdjust, updateBeauty)
TL_CAMERA_TEMPLATE_SETTER(setEnableFaceReshape, bool, mEnableFaceReshape, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setSmallChin, int, mSmallChin, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setBigEye, int, mBigEye, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setChinStrength, int, mChinStrength, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setSmallFace, int, mSmallFace, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setSmallMouth, int, mSmallMouth, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setNoseStrength, int, mNoseStrength, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setNoseWidth, int, mNoseWidth, updateFaceReshape)
TL_CAMERA_TEMPLATE_SETTER(setForeHeadStrength, int, mForeHeadStrength, updateFaceReshape)

#undef TL_CAMERA_TEMPLATE_SETTER

void TLCameraTemplate::setEnableChromaKey(bool enable) {
    mEnableChromaKey = enable;
    if (auto d = delegate()) d->setEnableChromaKey(enable);
}

void TLCameraTemplate::setChromaSimilarity(float value) {
    mChromaSimilarity = value;
    if (auto d = delegate()) d->updateChromaSimilarity(value);
}

void TLCameraTemplate::setChromaSmoothness(float value) {
    mChromaSmoothness = value;
    if (auto d = delegate()) d->updateChromaSmoothness(value);
}

void TLCameraTemplate::setChromaSpillReduce(float value) {
    mChromaSpillReduce = value;
    if (auto d = delegate()) d->updateChromaSpillReduce(value);
}

void TLCameraTemplate::setChromaColor(const TLColor& color) {
    mChromaColor = color;
    if (auto d = delegate()) d->updateChromaColor(color);
}
