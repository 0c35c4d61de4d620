// TLCameraTemplate: a camera template (a template folder of the camera kind, type bit 0x100)
// with the live values of its camera layer's effects: skin touch-up ("beauty basic"), beauty,
// face reshape and chroma key. Every change is passed at once to the delegate, the TLTemplate
// that shows it (TLTemplate::setCameraTemplate), which hands the values to the engine; they take
// effect at the next frame.
//
// The template keeps its description (getConfig) for as long as it lives; a handle showing it
// refers to it, so keep the object while it is shown. Application's thread.
#pragma once

#include <memory>
#include <string>

#include "tolvane/TLCameraTemplateDelegate.h"
#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class Config;
}  // namespace Tolvane::Core

class TLCameraTemplate {
public:
    // Reads the folder in full; null, with "config is not match" in the log, when it holds no
    // valid template of the camera kind.
    static std::shared_ptr<TLCameraTemplate> create(const std::string& folder);
    ~TLCameraTemplate();
    TLCameraTemplate(const TLCameraTemplate&) = delete;
    TLCameraTemplate& operator=(const TLCameraTemplate&) = delete;

    // The template's description and version texts.
    const std::string& name() const { return mName; }
    const std::string& version() const { return mVersion; }
    // 1 when the template is newer than the core in major or minor number, -1 when older, else 0.
    int compareWithCurrentVersion() const;

    // The delegate is held weakly.
    void setDelegate(const std::weak_ptr<TLCameraTemplateDelegate>& delegate) {
        mDelegate = delegate;
    }
    std::shared_ptr<TLCameraTemplateDelegate> delegate() const { return mDelegate.lock(); }
    Tolvane::Core::Config* getConfig() const { return mConfig.get(); }

    // --- Skin touch-up (each setter then calls updateBeautyBasic) ---
    bool enableBeautyBasic() const { return mEnableBeautyBasic; }
    void setEnableBeautyBasic(bool enable);
    float blurAmount() const { return mBlurAmount; }
    void setBlurAmount(float value);
    float skinColorRange() const { return mSkinColorRange; }
    void setSkinColorRange(float value);
    float whiten() const { return mWhiten; }
    void setWhiten(float value);
    float redden() const { return mRedden; }
    void setRedden(float value);
    float pinking() const { return mPinking; }
    void setPinking(float value);

    // --- Beauty (each setter then calls updateBeauty) ---
    bool enableBeauty() const { return mEnableBeauty; }
    void setEnableBeauty(bool enable);
    int complexion() const { return mComplexion; }
    void setComplexion(int value);
    int adjust() const { return mAdjust; }
    void setAdjust(int value);

    // --- Face reshape (each setter then calls updateFaceReshape) ---
    bool enableFaceReshape() const { return mEnableFaceReshape; }
    void setEnableFaceReshape(bool enable);
    int smallChin() const { return mSmallChin; }
    void setSmallChin(int value);
    int bigEye() const { return mBigEye; }
    void setBigEye(int value);
    int chinStrength() const { return mChinStrength; }
    void setChinStrength(int value);
    int smallFace() const { return mSmallFace; }
    void setSmallFace(int value);
    int smallMouth() const { return mSmallMouth; }
    void setSmallMouth(int value);
    int noseStrength() const { return mNoseStrength; }
    void setNoseStrength(int value);
    int noseWidth() const { return mNoseWidth; }
    void setNoseWidth(int value);
    int foreHeadStrength() const { return mForeHeadStrength; }
    void setForeHeadStrength(int value);

    // --- Chroma key (each setter tells the delegate the one value changed) ---
    bool enableChromaKey() const { return mEnableChromaKey; }
    void setEnableChromaKey(bool enable);
    float chromaSimilarity() const { return mChromaSimilarity; }
    void setChromaSimilarity(float value);
    float chromaSmoothness() const { return mChromaSmoothness; }
    void setChromaSmoothness(float value);
    float chromaSpillReduce() const { return mChromaSpillReduce; }
    void setChromaSpillReduce(float value);
    const TLColor& chromaColor() const { return mChromaColor; }
    void setChromaColor(const TLColor& color);

    // Tell the delegate.
    void updateBeautyBasic();
    void updateBeauty();
    void updateFaceReshape();

private:
    explicit TLCameraTemplate(std::unique_ptr<Tolvane::Core::Config> config);

    std::unique_ptr<Tolvane::Core::Config> mConfig;
    bool mEnableBeautyBasic = false;
    bool mEnableBeauty = false;
    bool mEnableFaceReshape = false;
    bool mEnableChromaKey = false;
    float mBlurAmount = 9;
    float mSkinColorRange = 10;
    float mWhiten = 30;
    float mRedden = 0;
    float mPinking = 0;
    int mComplexion = 50;
    int mAdjust = 50;
    int mSmallChin = 0;
    int mBigEye = 0;
    int mChinStrength = 0;
    int mSmallFace = 0;
    int mSmallMouth = 0;
    int mNoseStrength = 0;
    int mNoseWidth = 0;
    int mForeHeadStrength = 0;
    float mChromaSimilarity = 70;
    float mChromaSmoothness = 50;
    float mChromaSpillReduce = 50;
    std::string mName;
    std::string mVersion;
    TLColor mChromaColor{{0.0f, 1.0f, 0.0f, 1.0f}};
    std::weak_ptr<TLCameraTemplateDelegate> mDelegate;
};
