// The listener of a TLCameraTemplate: told at once of every change of its values. The template
// handle that shows the camera template is its delegate and passes the values on to the
// engine. Every method has an empty default.
#pragma once

#include "tolvane/TLValue.h"

class TLCameraTemplateDelegate {
public:
    virtual ~TLCameraTemplateDelegate() = default;
    // The skin touch-up values changed (enableBeautyBasic, blurAmount, skinColorRange, whiten,
    // redden, pinking).
    virtual void updateBeautyBasic() {}
    // The beauty values changed (enableBeauty, complexion, adjust).
    virtual void updateBeauty() {}
    // The face-reshape values changed.
    virtual void updateFaceReshape() {}
    virtual void setEnableChromaKey(bool enable) { (void)enable; }
    virtual void updateChromaSimilarity(float value) { (void)value; }
    virtual void updateChromaSmoothness(float value) { (void)value; }
    virtual void updateChromaSpillReduce(float value) { (void)value; }
    virtual void updateChromaColor(const TLColor& color) { (void)color; }
};
