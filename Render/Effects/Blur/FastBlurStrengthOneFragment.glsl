// The nine taps averaged in a gamma of `blendGamma` (rgb raised to it before the mean and to its
// inverse after); alpha averaged linearly.
varying vec2 vTexCoord;
varying vec4 vTexCoords[4];
uniform sampler2D source;
uniform float blendGamma;

vec4 gammaRead(vec2 p) {
    vec4 c = texture2D(source, p);
    return vec4(pow(c.rgb, vec3(blendGamma)), c.a);
}

void main() {
    vec4 sum = gammaRead(vTexCoord);
    sum += gammaRead(vTexCoords[0].xy) + gammaRead(vTexCoords[0].zw);
    sum += gammaRead(vTexCoords[1].xy) + gammaRead(vTexCoords[1].zw);
    sum += gammaRead(vTexCoords[2].xy) + gammaRead(vTexCoords[2].zw);
    sum += gammaRead(vTexCoords[3].xy) + gammaRead(vTexCoords[3].zw);
    sum /= 9.0;
    gl_FragColor = vec4(pow(sum.rgb, vec3(1.0 / blendGamma)), sum.a);
}
