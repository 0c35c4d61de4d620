// The nine taps averaged in a gamma of `blendGamma` (rgb raised to it before the mean and to its
// inverse after), each weighted by its alpha; alpha averaged linearly. The source holds
// premultiplied colour (linear fetches between texels then mix alpha-weighted colour); the output
// is premultiplied, or straight colour when `straightOut` is 1 (the last pass).
varying vec2 vTexCoord;
varying vec4 vTexCoords[4];
uniform sampler2D source;
uniform float blendGamma;
uniform float straightOut;

vec4 gammaRead(vec2 p) {
    vec4 c = texture2D(source, p);
    vec3 straight = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    return vec4(pow(straight, vec3(blendGamma)) * c.a, c.a);
}

void main() {
    vec4 sum = gammaRead(vTexCoord);
    sum += gammaRead(vTexCoords[0].xy) + gammaRead(vTexCoords[0].zw);
    sum += gammaRead(vTexCoords[1].xy) + gammaRead(vTexCoords[1].zw);
    sum += gammaRead(vTexCoords[2].xy) + gammaRead(vTexCoords[2].zw);
    sum += gammaRead(vTexCoords[3].xy) + gammaRead(vTexCoords[3].zw);
    vec3 rgb = sum.a > 0.0 ? pow(sum.rgb / sum.a, vec3(1.0 / blendGamma)) : vec3(0.0);
    float alpha = sum.a / 9.0;
    gl_FragColor = straightOut > 0.5 ? vec4(rgb, alpha) : vec4(rgb * alpha, alpha);
}
