/*
 * Carries a layer matrix between the 2D and centred 3D conventions by conjugation: the inverse
 * goes into the matrix's own convention, the matrix acts there, and the result is brought back.
 */
#include "Render/Tree/TransformManager.h"

namespace Tolvane {
namespace Core {

namespace {

// The axis flips of both conventions with the given translation column.
Mat4T<float> conventionMatrix(float tx, float ty) {
    Mat4T<float> c;
    c.elements[5] = -1.0f;
    c.elements[10] = -1.0f;
    c.elements[12] = tx;
    c.elements[13] = ty;
    return c;
}

Mat4T<float> conjugate(const Mat4T<float>& c, const Mat4T<float>& m) {
    Mat4T<float> inverse;
    c.getInverse(inverse);
    return c * m * inverse;
}

}  // namespace

Mat4T<float> TransformManager::ConvertCoordinateFrom2DTo3D(const Mat4T<float>& matrix,
                                                           float width, float height) {
    // For a 200 x 100 layer this C takes (0, 0) to (-100, 50) and (200, 100) to (100, -50).
    return conjugate(conventionMatrix(-width / 2.0f, height / 2.0f), matrix);
}

Mat4T<float> TransformManager::ConvertCoordinateFrom3DTo2D(const Mat4T<float>& matrix,
                                                           float width, float height) {
    return conjugate(conventionMatrix(width / 2.0f, height / 2.0f), matrix);
}

}  // namespace Core
}  // namespace Tolvane
