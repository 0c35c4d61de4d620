// The values a camera template hands to its manager: skin smoothing, complexion, face reshaping
// and chroma keying. Plain records; the template handle fills them from the application's
// camera template.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

struct FaceBeautySettings {
    bool enable = false;
    int32_t blur = 0;
    int32_t skinColorRange = 0;
    int32_t whiten = 0;
    int32_t redden = 0;
    int32_t pinking = 0;
    // Kept as the manager set it; the template handle never changes it.
    int32_t reserved = 0;
};

struct FaceBeautySettings2 {
    bool enable = false;
    int32_t complexion = 0;
    int32_t adjust = 0;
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
};

struct ChromaKeySettings {
    bool enable = false;
    // Red, green, blue, alpha (0..1).
    float keyColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t similarity = 0;
    uint32_t smoothness = 0;
    uint32_t spillReduction = 0;
};

}  // namespace Tolvane::Core
