// "ZE_Transition_Kit": uniforms and the stages both variants share. uv is as stored; each picture
// is turned upright by its own flip value.
varying highp vec2 uv;
uniform highp vec2 viewPort;
uniform sampler2D previousTexture;
uniform sampler2D nextTexture;
uniform lowp float previousFlip;
uniform lowp float nextFlip;
uniform float factor;
uniform float lensDistortion0;
uniform float lensDistortion1;
uniform float chromaticAberration;
uniform float tint;
uniform float hueAdjust;
uniform float saturation;
uniform float brightness;
uniform float contrast;
uniform highp mat3 transform0;
uniform highp mat3 transform1;
uniform vec4 tintColor;
uniform int layerMode;
