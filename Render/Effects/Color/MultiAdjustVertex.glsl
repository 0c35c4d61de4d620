// Preceded by "#define SHARPEN" when the sharpen step is on.
attribute vec4 position;
attribute vec4 inCoords;
uniform float imageWidthFactor;
uniform float imageHeightFactor;
uniform float sharpness;
uniform lowp float flip;
varying vec2 textureCoords;
#ifdef SHARPEN
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying float centerMultiplier;
varying float edgeMultiplier;
#endif

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
#ifdef SHARPEN
    vec2 widthStep = vec2(imageWidthFactor * sign(flip), 0.0);
    vec2 heightStep = vec2(0.0, imageHeightFactor * sign(flip));
    leftTextureCoordinate = textureCoords - widthStep;
    rightTextureCoordinate = textureCoords + widthStep;
    topTextureCoordinate = textureCoords + heightStep;
    bottomTextureCoordinate = textureCoords - heightStep;
    centerMultiplier = 1.0 + 4.0 * sharpness;
    edgeMultiplier = sharpness;
#endif
}
