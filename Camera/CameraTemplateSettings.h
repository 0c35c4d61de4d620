// The live values of the camera layer's effects: chroma keying, skin touch-up, beauty and face
// reshaping. Plain records copied in and out; the template handle fills them from the
// application's camera template, and the camera template manager applies a record to the
// effects only when it differs from the one it holds (operator!=).
#pragma once

#include <cstdint>

#include "Render/Foundation/Math/ColorT.h"

namespace Tolvane::Core {

struct ChromaKeySettings {
    bool enable = false;
    // Red, green, blue, alpha (0..1); compared within 1e-6 per channel.
    ColorT<float> keyColor{0.0f, 1.0f, 0.0f, 1.0f};
    uint32_t similarity = 70;
    uint32_t smoothness = 50;
    uint32_t spillReduction = 50;

    bool operator==(const ChromaKeySettings& o) const {
        return enable == o.enable && keyColor.equal(o.keyColor) && similarity == o.similarity &&
               smoothness == o.smoothness && spillReduction == o.spillReduction;
    }
    bool operator!=(const ChromaKeySettings& o) const { return !(*this == o); }
};

// Skin touch-up.
struct FaceBeautySettings {
    bool enable = false;
    int32_t blur = 5;
    int32_t skinColorRange = 10;
    int32_t whiten = 30;
    int32_t redden = 40;
    int32_t pinking = 40;
    // Hue of the skin mask, in hundredths; the template handle never changes it.
    int32_t skinHue = 5;

    bool operator==(const FaceBeautySettings& o) const {
        return enable == o.enable && blur == o.blur && skinColorRange == o.skinColorRange &&
               whiten == o.whiten && redden == o.redden && pinking == o.pinking &&
               skinHue == o.skinHue;
    }
    bool operator!=(const FaceBeautySettings& o) const { return !(*this == o); }
};

// Beauty: complexion and adjustment intensities.
struct FaceBeautySettings2 {
    bool enable = false;
    int32_t complexion = 50;
    int32_t adjust = 50;

    bool operator==(const FaceBeautySettings2& o) const {
        return enable == o.enable && complexion == o.complexion && adjust == o.adjust;
    }
    bool operator!=(const FaceBeautySettings2& o) const { return !(*this == o); }
};

struct FaceReshapeSettings {
    bool enable = false;
    int32_t smallChin = 0;
    int32_t bigEye = 0;
    int32_t chinStrength = 0;
    int32_t smallFace = 0;
    int32_t smallMouth = 0;
    int32_t noseStrength = 0;
    int32_t noseWidth = 0;
    int32_t foreheadStrength = 0;

    bool operator==(const FaceReshapeSettings& o) const {
        return enable == o.enable && smallChin == o.smallChin && bigEye == o.bigEye &&
               chinStrength == o.chinStrength && smallFace == o.smallFace &&
               smallMouth == o.smallMouth && noseStrength == o.noseStrength &&
               noseWidth == o.noseWidth && foreheadStrength == o.foreheadStrength;
    }
    bool operator!=(const FaceReshapeSettings& o) const { return !(*this == o); }
};

}  // namespace Tolvane::Core
