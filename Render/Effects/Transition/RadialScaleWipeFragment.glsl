// "CC Radial ScaleWipe": a circle of radius R about the centre wipes the layer (forward) or keeps
// only what lies inside it (reverse); the ring from R to 1.25 R shows the picture squeezed (or
// stretched) radially. pos is y down from the top left. A radius of 0 leaves the picture whole
// (forward) or wipes it all (reverse).
varying highp vec2 uv;
uniform sampler2D currTexture;
uniform lowp float flip;
uniform highp vec2 viewSize;
uniform highp vec2 center;
uniform float completion;
uniform float reverseTransition;
uniform highp float maxRadius;

const float kFeather = 0.25;

vec4 sampleAt(highp vec2 at) {
    return texture2D(currTexture, vec2(at.x, at.y * sign(flip) + step(flip, 0.0)));
}

vec4 ring(highp vec2 pos, highp vec2 n, highp float R, float s) {
    highp vec2 q = center + s * R * n;
    return sampleAt(vec2(q.x / viewSize.x, 1.0 - q.y / viewSize.y));
}

void main() {
    highp vec2 pos = vec2(gl_FragCoord.x, viewSize.y - gl_FragCoord.y);
    highp vec2 toPixel = pos - center;
    highp float dist = length(toPixel);
    highp vec2 n = dist > 0.0 ? toPixel / dist : vec2(0.0);
    bool reverse = reverseTransition > 0.5;
    highp float R = maxRadius * (reverse ? 1.0 - completion : completion);
    if (R <= 0.0) {
        gl_FragColor = reverse ? vec4(0.0) : sampleAt(uv);
        return;
    }
    highp float x = dist / R - 1.0;
    if (!reverse) {
        if (x >= kFeather) {
            gl_FragColor = sampleAt(uv);
        } else if (x <= 0.0) {
            gl_FragColor = vec4(0.0);
        } else {
            gl_FragColor = ring(pos, n, R * (1.0 + kFeather), smoothstep(0.0, 1.0, x / kFeather));
        }
    } else {
        if (x <= 0.0) {
            gl_FragColor = sampleAt(uv);
        } else if (x > kFeather) {
            gl_FragColor = vec4(0.0);
        } else {
            gl_FragColor = ring(pos, n, R, 1.0 - smoothstep(0.0, 1.0, x / kFeather));
        }
    }
}
