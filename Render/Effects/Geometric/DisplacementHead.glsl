// Displacement map: what both programs share before their map function. uv is as stored; each
// texture is turned upright by its own flip value.
varying highp vec2 uv;
uniform sampler2D videoTexture;
uniform float v_flip;
uniform highp vec2 viewPort;
uniform float mapGamma;
uniform float invertMap;
uniform float showMap;
uniform float reflectAmount;
uniform highp vec2 displaceOffset;
uniform highp vec2 displaceCenter;
uniform highp vec2 displaceScale;
uniform float displaceRotation;
uniform float displaceAlpha;
uniform int edgeType;
uniform float chromaticAberration;

// (x cos phi + y sin phi, -x sin phi + y cos phi)
highp vec2 rotated(highp vec2 v, float phi) {
    float c = cos(phi);
    float s = sin(phi);
    return vec2(v.x * c + v.y * s, -v.x * s + v.y * c);
}
