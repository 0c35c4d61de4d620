// Levels of a colour: the input range minInput..maxInput stretched to 0..1 (and clamped there),
// raised to 1 / gamma, then spread over minOutput..maxOutput. The effects keep maxInput away
// from minInput and gamma above 0.
#define GammaCorrection(color, gamma) pow(color, 1.0 / (gamma))
#define LevelsControlInputRange(color, minInput, maxInput) clamp(max((color) - (minInput), vec3(0.0)) / ((maxInput) - (minInput)), vec3(0.0), vec3(1.0))
#define LevelsControlInput(color, minInput, gamma, maxInput) GammaCorrection(LevelsControlInputRange(color, minInput, maxInput), gamma)
#define LevelsControlOutputRange(color, minOutput, maxOutput) mix(minOutput, maxOutput, color)
#define LevelsControl(color, minInput, gamma, maxInput, minOutput, maxOutput) LevelsControlOutputRange(LevelsControlInput(color, minInput, gamma, maxInput), minOutput, maxOutput)
