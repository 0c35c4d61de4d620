// Fragment stage of the layer compositor. The feature switches are defined in front of this
// text by the pass: USE_MASK, USE_PEEL, BLEND_WITH_BACKGROUND, IS_3D, ADJUSTMENT, DRAW_FINAL,
// MATTE_TYPE (0 none, 1 alpha, 2 inverted alpha, 3 luma, 4 inverted luma), LAST_DEPTH_PRECISION,
// SCREEN_SOURCE (the source may be sampled at the fragment's screen position, chosen by
// useScreenCoord) and BLEND_FUNCTION, the name of the blend mode's function pasted before it.
// Colours are straight (not premultiplied) everywhere.
//
// textureCoords: (u, flipped v of the source, v as given, coverage), see the vertex stage.
// Without background, peeling, matte or screen source the screen position is not computed, so
// a plain layer costs one interpolated vector and one texture read per fragment.
varying vec4 textureCoords;
varying vec4 location;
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
uniform lowp float flip_previous;
// Where the output's screen position falls in previousTexture: scale (xy) and offset (zw).
// (1, 1, 0, 0) when it holds the whole picture; a snapshot of part of it is mapped here.
uniform vec4 previousRect;
#endif
#if MATTE_TYPE != 0
uniform sampler2D matteTexture;
uniform vec2 viewPort;
uniform mat4 matteTransform;
uniform vec2 matteSize;
uniform lowp float matteAlpha;
uniform lowp float flip_matte;
#endif

// 1 inside the unit square [0, 1) x [0, 1), else 0.
float pixelStrength(vec2 pos) {
    return step(0.0, pos.x) * (1.0 - step(1.0, pos.x)) * step(0.0, pos.y) * (1.0 - step(1.0, pos.y));
}

// 1 - y for a flip of -1, y for 1.
float flipY(float y, float f) {
    return y * sign(f) + step(f, 0.0);
}

void main() {
    vec2 screenCoordsOrigin = location.xy / location.w / 2.0 + 0.5;
#ifdef USE_PEEL
    float lastDepth = texture2D(lastDepthTexture, screenCoordsOrigin * 0.9999999).r;
    if (lastDepth == 0.0 || gl_FragCoord.z >= lastDepth) {
        discard;
    }
#endif
#ifdef BLEND_WITH_BACKGROUND
    vec2 backgroundCoords = screenCoordsOrigin * previousRect.xy + previousRect.zw;
    vec4 background = texture2D(previousTexture,
                                vec2(backgroundCoords.x, flipY(backgroundCoords.y, flip_previous)));
#endif
#ifdef SCREEN_SOURCE
    vec2 coords = mix(textureCoords.xz, screenCoordsOrigin, useScreenCoord);
    vec4 source = texture2D(sourceTexture, vec2(coords.x, flipY(coords.y, flip_source)));
#else
    vec4 source = texture2D(sourceTexture, textureCoords.xy);
#endif
    float mask_a = 1.0;
#ifdef USE_MASK
    mask_a = texture2D(maskTexture, vec2(textureCoords.x, flipY(textureCoords.z, maskFlip))).a;
    source.a *= mask_a;
#endif
    float alpha_s = textureCoords.w;
#if MATTE_TYPE != 0
    vec4 p = matteTransform * vec4(screenCoordsOrigin.x * viewPort.x,
                                   (1.0 - screenCoordsOrigin.y) * viewPort.y, 0.0, 1.0);
    vec2 mc = p.xy / matteSize;
    mc.y = 1.0 - mc.y;
    float inside = pixelStrength(mc);
    mc.y = flipY(mc.y, flip_matte);
    vec4 matte = texture2D(matteTexture, mc) * inside;
#if MATTE_TYPE == 1
    alpha_s *= matte.a * matteAlpha;
#elif MATTE_TYPE == 2
    alpha_s *= 1.0 - matte.a * matteAlpha;
#elif MATTE_TYPE == 3
    alpha_s *= dot(matte.rgb, vec3(0.299, 0.587, 0.114)) * matte.a * matteAlpha;
#else
    alpha_s *= 1.0 - dot(matte.rgb, vec3(0.299, 0.587, 0.114)) * matte.a * matteAlpha;
#endif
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
