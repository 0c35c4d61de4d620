// Fragment stage of the layer compositor. The feature switches are defined in front of this
// text by the pass: USE_MASK, USE_PEEL, BLEND_WITH_BACKGROUND, IS_3D, ADJUSTMENT, DRAW_FINAL,
// MATTE_TYPE (0 none, 1 alpha, 2 inverted alpha, 3 luma, 4 inverted luma), LAST_DEPTH_PRECISION,
// SCREEN_SOURCE (the source may be sampled at the fragment's screen position, chosen by
// useScreenCoord) and BLEND_FUNCTION, the name of the blend mode's function pasted before it.
// Colours are straight (not premultiplied) everywhere.
//
// textureCoords: (u, flipped v of the source, v as given, coverage), see the vertex stage.
// Every coordinate that depends on the fragment's place on the screen (the screen position, the
// background's and the matte's texture coordinates) is an affine function of gl_FragCoord whose
// coefficients the pass works out once per draw (screenMap, backgroundMap, matteMapX/Y), so a
// fragment pays one multiply-add for each instead of a division and a matrix product.
varying vec4 textureCoords;
// gl_FragCoord.xy * screenMap.xy + screenMap.zw: the position in the viewport, 0..1.
uniform vec4 screenMap;
#ifdef SCREEN_SOURCE
uniform lowp float useScreenCoord;
#endif
#ifdef USE_MASK
uniform sampler2D maskTexture;
uniform float maskFlip;
#endif
uniform LAST_DEPTH_PRECISION sampler2D lastDepthTexture;
uniform sampler2D sourceTexture;
uniform lowp float alpha;
uniform lowp float flip_source;
#ifdef BLEND_WITH_BACKGROUND
uniform sampler2D previousTexture;
// gl_FragCoord.xy * backgroundMap.xy + backgroundMap.zw: the fragment's texture coordinate in
// previousTexture (the part of the picture it holds and its flip folded in).
uniform vec4 backgroundMap;
#endif

// 1 - y for a flip of -1, y for 1.
float flipY(float y, float f) {
    return y * sign(f) + step(f, 0.0);
}

void main() {
    vec2 screenCoordsOrigin = gl_FragCoord.xy * screenMap.xy + screenMap.zw;
#ifdef USE_PEEL
    float lastDepth = texture2D(lastDepthTexture, screenCoordsOrigin * 0.9999999).r;
    if (lastDepth == 0.0 || gl_FragCoord.z >= lastDepth) {
        discard;
    }
#endif
#ifdef BLEND_WITH_BACKGROUND
    vec4 background =
        texture2D(previousTexture, gl_FragCoord.xy * backgroundMap.xy + backgroundMap.zw);
#endif
#ifdef SCREEN_SOURCE
    vec2 coords = mix(textureCoords.xz, screenCoordsOrigin, useScreenCoord);
    vec4 source = texture2D(sourceTexture, vec2(coords.x, flipY(coords.y, flip_source)));
#else
    vec4 source = texture2D(sourceTexture, textureCoords.xy);
#endif
    float mask_a = 1.0;
#ifdef USE_MASK
#if defined(SCREEN_SOURCE) && !defined(ADJUSTMENT)
    // The mask of a picture read at the screen position lies on the screen too.
    mask_a = texture2D(maskTexture, vec2(coords.x, flipY(coords.y, maskFlip))).a;
#else
    mask_a = texture2D(maskTexture, vec2(textureCoords.x, flipY(textureCoords.z, maskFlip))).a;
#endif
    source.a *= mask_a;
#endif
#if defined(SCREEN_SOURCE) && !defined(ADJUSTMENT)
    // The quad under a picture read at the screen position is not the picture's outline (the
    // picture has its own edges), so its coverage is not applied: interpolated in perspective
    // across a large quad it would come out only nearly 1.
    float alpha_s = 1.0;
#else
    float alpha_s = textureCoords.w;
#endif
#if MATTE_TYPE != 0
    alpha_s *= trackMatte();
#endif
    source.a *= alpha_s;
#ifdef DRAW_FINAL
    source.a *= alpha;
#endif
#ifdef IS_3D
    // Transparent pixels write no depth.
    if (source.a == 0.0) {
        discard;
    }
#endif
#ifndef BLEND_WITH_BACKGROUND
    gl_FragColor = source;
#else
#ifdef ADJUSTMENT
#ifdef DRAW_FINAL
    float k = alpha_s * alpha * mask_a;
#else
    float k = alpha_s;
#endif
#else
    float k = source.a;
#endif
    float fragAlpha = source.a + background.a * (1.0 - k);
    if (fragAlpha == 0.0) {
        gl_FragColor = source;
    } else {
        float share = source.a / fragAlpha;
        vec3 mixed = (1.0 - background.a) * source.rgb +
                     background.a * BLEND_FUNCTION(background.rgb, source.rgb);
        vec3 colour = (1.0 - share) * background.rgb + share * mixed;
#ifdef DRAW_FINAL
        gl_FragColor = vec4(colour, fragAlpha);
#else
        gl_FragColor = vec4(colour, source.a);
#endif
    }
#endif
}
