// Layer transforms. Holds the conversions between the 2D layer convention (origin at the top
// left of a w x h layer, y downwards) and the centred 3D convention (origin at the centre,
// y upwards, z towards the viewer).
#pragma once

#include "Render/Foundation/Mat4T.h"

namespace Tolvane {
namespace Core {

class TransformManager {
public:
    // C x M x inverse(C), with C the matrix of columns (1, 0, 0, 0), (0, -1, 0, 0),
    // (0, 0, -1, 0), (-w/2, h/2, 0, 1) that takes layer pixels to centred coordinates.
    static Mat4T<float> ConvertCoordinateFrom2DTo3D(const Mat4T<float>& matrix, float width,
                                                    float height);
    // The inverse conversion: the same C with last column (w/2, h/2, 0, 1).
    static Mat4T<float> ConvertCoordinateFrom3DTo2D(const Mat4T<float>& matrix, float width,
                                                    float height);
};

}  // namespace Core
}  // namespace Tolvane
