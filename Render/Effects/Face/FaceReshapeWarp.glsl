precision highp float;
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform highp vec2 viewPort;
uniform float flip;
uniform int numFaces;
uniform float faceShaveStrength;
uniform float foreHeadEnlargeStrength;
uniform float eyeEnlargeStrength;
uniform float chinChangeStrength;
uniform float faceSlimStrength;
uniform float mouthAdjustStrength;
uniform float noseLengthStrength;
uniform float noseWidthStrength;

const float kHalfPi = 1.5707963;
const float kTwoPi = 2.0 * 3.1415927;

// The picture round P moves towards Q by s, fading to nothing at distance R from P.
vec2 pull(vec2 c, vec2 p, vec2 q, float s, float r) {
    if (r <= 0.0) return c;
    return c - (q - p) * s * clamp(1.0 - length(c - p) / r, 0.0, 1.0);
}

vec2 scaleAbout(vec2 c, vec2 centre, float w, bool grow) {
    if (grow) return centre + (c - centre) * w;
    return centre + (c - centre) / max(w, 1e-3);
}

// Eye-style enlargement (or shrinking for a negative strength) in a circle.
vec2 bulge(vec2 c, vec2 centre, float radius, float strength) {
    if (radius <= 0.0) return c;
    float s = abs(strength) * 0.12;
    float w = length(c - centre) / radius;
    w = clamp(1.0 - s * (1.0 - w * w), 0.0, 1.0);
    return scaleAbout(c, centre, w, strength >= 0.0);
}

vec2 rotateAbout(vec2 p, float a, vec2 centre) {
    vec2 d = p - centre;
    float cs = cos(-a);
    float sn = sin(-a);
    return centre + vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
}

float angleOf(vec2 l, vec2 r) { return -atan(r.y - l.y, r.x - l.x); }
float fixAngle(float a) { return a < 0.0 ? a + kTwoPi : a; }

// Signed distance ratio of c to the ellipse of semi-axes (a, b) about centre: 0 on the ellipse,
// positive inside, negative outside.
float ellipseRatio(vec2 c, vec2 centre, float a, float b) {
    vec2 q = abs(c - centre);
    vec2 ab = vec2(a, b);
    if (q.x > q.y) {
        q = q.yx;
        ab = ab.yx;
    }
    float l = ab.y * ab.y - ab.x * ab.x;
    float m = ab.x * q.x / l;
    float n = ab.y * q.y / l;
    float mm = m * m;
    float nn = n * n;
    float k = (mm + nn - 1.0) / 3.0;
    float kkk = k * k * k;
    float qq = kkk + 2.0 * mm * nn;
    float d = kkk + mm * nn;
    float g = m + m * nn;
    float co;
    if (d < 0.0) {
        float h = acos(qq / kkk) / 3.0;
        float s = cos(h);
        float t = sin(h) * sqrt(3.0);
        float rx = sqrt(-k * (s + t + 2.0) + mm);
        float ry = sqrt(-k * (s - t + 2.0) + mm);
        co = (ry + sign(l) * rx + abs(g) / (rx * ry) - m) / 2.0;
    } else {
        float h = 2.0 * m * n * sqrt(d);
        float s = sign(qq + h) * pow(abs(qq + h), 1.0 / 3.0);
        float u = sign(qq - h) * pow(abs(qq - h), 1.0 / 3.0);
        float rx = -s - u - 4.0 * k + 2.0 * mm;
        float ry = (s - u) * sqrt(3.0);
        float rm = sqrt(rx * rx + ry * ry);
        co = (ry / sqrt(rm - rx) + 2.0 * g / rm - m) / 2.0;
    }
    float si = sqrt(max(1.0 - co * co, 0.0));
    vec2 r = vec2(ab.x * co, ab.y * si);
    return length(r - q) / max(length(r), 1e-6) * sign(r.y - q.y);
}

vec2 forehead(vec2 c, vec2 b1, vec2 b2, vec2 s1, vec2 s2, float f, bool lift) {
    float h = foreHeadEnlargeStrength;
    vec2 eyes = (b1 + b2) / 2.0;
    if (lift) {
        vec2 topCentre = rotateAbout(eyes + 0.8 * (b1 - eyes), -kHalfPi, eyes);
        vec2 t1 = b1 - 0.8 * (eyes - b1);
        vec2 topLeft = rotateAbout(t1 + 0.6 * (eyes - t1), kHalfPi, t1);
        vec2 t2 = b2 - 0.8 * (eyes - b2);
        vec2 topRight = rotateAbout(t2 + 0.6 * (eyes - t2), -kHalfPi, t2);
        float s = h * 0.05;
        c = pull(c, s1, eyes, s, f);
        c = pull(c, s2, eyes, s, f);
        c = pull(c, topLeft, topCentre, s, f);
        return pull(c, topRight, topCentre, s, f);
    }
    vec2 circleCentre = rotateAbout(eyes + 0.3 * (b1 - eyes), -kHalfPi, eyes);
    float radius = distance(s1, s2) * 0.6;
    float leftAngle = fixAngle(angleOf(eyes, b1));
    float rightAngle = angleOf(eyes, b2);
    float pointAngle = angleOf(circleCentre, c);
    float fixedAngle = fixAngle(pointAngle);
    float middle = fixAngle(angleOf(eyes, circleCentre));
    float leftStrength = 1.0 - smoothstep(leftAngle - 0.7, leftAngle, fixedAngle);
    float rightStrength = smoothstep(rightAngle, rightAngle + 0.7, pointAngle);
    bool right = fixedAngle < middle || (pointAngle >= -kHalfPi && pointAngle < kHalfPi);
    return bulge(c, circleCentre, radius, h * (right ? rightStrength : leftStrength));
}

// One face: p0..p23 are its points in the order of FaceWarpLayout's roles.
vec2 warpFace(vec2 c, vec2 p0, vec2 p1, vec2 p2, vec2 p3, vec2 p4, vec2 p5, vec2 p6, vec2 p7,
              vec2 p8, vec2 p9, vec2 p10, vec2 p11, vec2 p12, vec2 p13, vec2 p14, vec2 p15,
              vec2 p16, vec2 p17, vec2 p18, vec2 p19, vec2 p20, vec2 p21, vec2 p22, vec2 p23,
              vec2 leftEye, vec2 rightEye, float f, bool first) {
    // Mouth: scaled inside the ellipse of the mouth corners and lips.
    float m = mouthAdjustStrength;
    vec2 mouth = vec2((p15.x + p16.x) / 2.0, (p17.y + p23.y) / 2.0);
    float vl = distance(mouth, p17);
    float hl = distance(mouth, p16) * 0.6;
    // Equal semi-axes or a flat ellipse have no ratio: the mouth is left as it is.
    if (m != 0.0 && abs(vl * vl - hl * hl) > 1e-3 && vl > 0.0 && hl > 0.0) {
        float w = clamp(ellipseRatio(c, mouth, hl, vl), -2.0, 2.0);
        w = clamp(1.0 - abs(m) * 0.12 * (1.0 - w * w), 0.0, 1.0);
        c = scaleAbout(c, mouth, w, m >= 0.0);
    }
    // Nose wings towards the nose centre.
    float r = distance(p4, p5) * 0.8;
    c = pull(c, p4, p6, noseWidthStrength * 0.12, r);
    c = pull(c, p5, p6, noseWidthStrength * 0.12, r);
    // Nose length.
    r = max(distance(p13, p4), distance(p13, p14)) * 1.2;
    c = pull(c, p12, p22, noseLengthStrength * 0.2, r);
    // Face lift.
    float s = faceSlimStrength * 0.05;
    c = pull(c, p7, p9, s, f);
    c = pull(c, p8, p9, s, f);
    c = pull(c, p10, p12, s * 0.6, f * 0.8);
    c = pull(c, p11, p12, s * 0.6, f * 0.8);
    // Face shave towards the chin centre.
    c = pull(c, p2, p0, faceShaveStrength * 0.12, f);
    c = pull(c, p3, p0, faceShaveStrength * 0.12, f);
    // Chin.
    c = pull(c, p1, p12, chinChangeStrength * 0.08, f * 1.25);
    // Eyes.
    c = bulge(c, leftEye + (rightEye - leftEye) * 0.05, f * 0.33, eyeEnlargeStrength);
    c = bulge(c, rightEye + (leftEye - rightEye) * 0.05, f * 0.33, eyeEnlargeStrength);
    return forehead(c, p18, p19, p20, p21, f, first);
}
