/*
 * Maps a blend mode code to its GLSL function name, its GLSL definition and its display name. All
 * three lookups check the code and then index a table by it, so the tables must follow the enum's
 * order entry by entry. The definitions are not served straight from their table: on first use
 * they are joined with the helper functions some modes share, and the finished texts are kept for
 * the rest of the run.
 */
#include "Render/GPU/BlendModes.h"

#include <array>

// Embedded shader texts, read as C strings, so each must end in a null character. They are
// declared at global scope, so their definitions must stand outside any namespace too.
extern const char Render_GPU_BlendModes_BlendNormal_glsl[];
extern const char Render_GPU_BlendModes_BlendLighten_glsl[];
extern const char Render_GPU_BlendModes_BlendDarken_glsl[];
extern const char Render_GPU_BlendModes_BlendMultiply_glsl[];
extern const char Render_GPU_BlendModes_BlendAverage_glsl[];
extern const char Render_GPU_BlendModes_BlendAdd_glsl[];
extern const char Render_GPU_BlendModes_BlendSubtract_glsl[];
extern const char Render_GPU_BlendModes_BlendDifference_glsl[];
extern const char Render_GPU_BlendModes_BlendNegation_glsl[];
extern const char Render_GPU_BlendModes_BlendExclusion_glsl[];
extern const char Render_GPU_BlendModes_BlendScreen_glsl[];
extern const char Render_GPU_BlendModes_BlendOverlay_glsl[];
extern const char Render_GPU_BlendModes_BlendSoftLight_glsl[];
extern const char Render_GPU_BlendModes_BlendHardLight_glsl[];
extern const char Render_GPU_BlendModes_BlendColorDodge_glsl[];
extern const char Render_GPU_BlendModes_BlendColorBurn_glsl[];
extern const char Render_GPU_BlendModes_BlendLinearDodge_glsl[];
extern const char Render_GPU_BlendModes_BlendLinearBurn_glsl[];
extern const char Render_GPU_BlendModes_BlendLinearLight_glsl[];
extern const char Render_GPU_BlendModes_BlendVividLight_glsl[];
extern const char Render_GPU_BlendModes_BlendPinLight_glsl[];
extern const char Render_GPU_BlendModes_BlendHardMix_glsl[];
extern const char Render_GPU_BlendModes_BlendReflect_glsl[];
extern const char Render_GPU_BlendModes_BlendGlow_glsl[];
extern const char Render_GPU_BlendModes_BlendPhoenix_glsl[];
extern const char Render_GPU_BlendModes_BlendHue_glsl[];
extern const char Render_GPU_BlendModes_BlendSaturation_glsl[];
extern const char Render_GPU_BlendModes_BlendColor_glsl[];
extern const char Render_GPU_BlendModes_BlendLuminosity_glsl[];
extern const char Render_GPU_BlendModes_BlendNonSeparableHelpers_glsl[];
extern const char Render_GPU_BlendModes_BlendVividLightHelpers_glsl[];

namespace Tolvane::Core {

// GetBlendName goes by position and does not consult the mode field, so a misplaced row would
// return another mode's name. Each name must equal the function defined in the mode's text,
// because generated shaders call it by this name.
const StaticBlendName StaticBlendNames[kBlendModeCount] = {
    {kBlendNormal, "BlendNormal"},           {kBlendLighten, "BlendLighten"},
    {kBlendDarken, "BlendDarken"},           {kBlendMultiply, "BlendMultiply"},
    {kBlendAverage, "BlendAverage"},         {kBlendAdd, "BlendAdd"},
    {kBlendSubtract, "BlendSubtract"},       {kBlendDifference, "BlendDifference"},
    {kBlendNegation, "BlendNegation"},       {kBlendExclusion, "BlendExclusion"},
    {kBlendScreen, "BlendScreen"},           {kBlendOverlay, "BlendOverlay"},
    {kBlendSoftLight, "BlendSoftLight"},     {kBlendHardLight, "BlendHardLight"},
    {kBlendColorDodge, "BlendColorDodge"},   {kBlendColorBurn, "BlendColorBurn"},
    {kBlendLinearDodge, "BlendLinearDodge"}, {kBlendLinearBurn, "BlendLinearBurn"},
    {kBlendLinearLight, "BlendLinearLight"}, {kBlendVividLight, "BlendVividLight"},
    {kBlendPinLight, "BlendPinLight"},       {kBlendHardMix, "BlendHardMix"},
    {kBlendReflect, "BlendReflect"},         {kBlendGlow, "BlendGlow"},
    {kBlendPhoenix, "BlendPhoenix"},         {kBlendHue, "BlendHue"},
    {kBlendSaturation, "BlendSaturation"},   {kBlendColor, "BlendColor"},
    {kBlendLuminosity, "BlendLuminosity"},
};

namespace {

// Each mode's own functions; a mode listed in helpersFor() needs the helper text before them.
const char* const kDefinitions[kBlendModeCount] = {
    Render_GPU_BlendModes_BlendNormal_glsl,      Render_GPU_BlendModes_BlendLighten_glsl,
    Render_GPU_BlendModes_BlendDarken_glsl,      Render_GPU_BlendModes_BlendMultiply_glsl,
    Render_GPU_BlendModes_BlendAverage_glsl,     Render_GPU_BlendModes_BlendAdd_glsl,
    Render_GPU_BlendModes_BlendSubtract_glsl,    Render_GPU_BlendModes_BlendDifference_glsl,
    Render_GPU_BlendModes_BlendNegation_glsl,    Render_GPU_BlendModes_BlendExclusion_glsl,
    Render_GPU_BlendModes_BlendScreen_glsl,      Render_GPU_BlendModes_BlendOverlay_glsl,
    Render_GPU_BlendModes_BlendSoftLight_glsl,   Render_GPU_BlendModes_BlendHardLight_glsl,
    Render_GPU_BlendModes_BlendColorDodge_glsl,  Render_GPU_BlendModes_BlendColorBurn_glsl,
    Render_GPU_BlendModes_BlendLinearDodge_glsl, Render_GPU_BlendModes_BlendLinearBurn_glsl,
    Render_GPU_BlendModes_BlendLinearLight_glsl, Render_GPU_BlendModes_BlendVividLight_glsl,
    Render_GPU_BlendModes_BlendPinLight_glsl,    Render_GPU_BlendModes_BlendHardMix_glsl,
    Render_GPU_BlendModes_BlendReflect_glsl,     Render_GPU_BlendModes_BlendGlow_glsl,
    Render_GPU_BlendModes_BlendPhoenix_glsl,     Render_GPU_BlendModes_BlendHue_glsl,
    Render_GPU_BlendModes_BlendSaturation_glsl,  Render_GPU_BlendModes_BlendColor_glsl,
    Render_GPU_BlendModes_BlendLuminosity_glsl,
};

// Six to a row, so the rows start at codes 0, 6, 12, 18 and 24: code 12 is Soft Light. A name left
// out in the middle would shift all later ones, and the table would still compile, with a null
// pointer at its end.
const char* const kDisplayNames[kBlendModeCount] = {
    "Normal",       "Lighten",     "Darken",      "Multiply",   "Average",      "Add",
    "Subtract",     "Difference",  "Negation",    "Exclusion",  "Screen",       "Overlay",
    "Soft Light",   "Hard Light",  "Color Dodge", "Color Burn", "Linear Dodge", "Linear Burn",
    "Linear Light", "Vivid Light", "Pin Light",   "Hard Mix",   "Reflect",      "Glow",
    "Phoenix",      "Hue",         "Saturation",  "Color",      "Luminosity",
};

// After a cast the enum can hold a code that has no table entry. 28 passes; -1 and 29 do not.
bool inRange(BlendMode mode) { return mode >= 0 && mode < kBlendModeCount; }

// Helper functions several modes share, stored once: the HSL conversions of the four
// non-separable modes, and the per-channel Vivid Light that Hard Mix thresholds.
const char* helpersFor(int mode) {
    // A new mode that calls a shared helper needs a case here, or its shader will not compile for
    // want of the function.
    switch (mode) {
        case kBlendHue:
        case kBlendSaturation:
        case kBlendColor:
        case kBlendLuminosity:
            return Render_GPU_BlendModes_BlendNonSeparableHelpers_glsl;
        case kBlendVividLight:
        case kBlendHardMix:
            return Render_GPU_BlendModes_BlendVividLightHelpers_glsl;
        default:
            return nullptr;
    }
}

// The complete definition texts, put together once at first use.
const std::array<std::string, kBlendModeCount>& definitionTexts() {
    // A function-local static is initialised once, even when several threads arrive together;
    // later calls only return the reference.
    static const std::array<std::string, kBlendModeCount> texts = [] {
        std::array<std::string, kBlendModeCount> assembled;
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            if (const char* helpers = helpersFor(mode)) {
                // The line break keeps the helper text's last line apart from the mode's first.
                assembled[mode] = std::string(helpers) + "\n";
            }
            // Appends, so the helpers stay in front; a mode without helpers starts from an empty
            // string. Hard Mix, code 21, becomes the Vivid Light helpers, a line break and its own
            // text.
            assembled[mode] += kDefinitions[mode];
        }
        return assembled;
    }();
    return texts;
}

}  // namespace

std::string BlendModes::GetBlendName(BlendMode mode) {
    return inRange(mode) ? std::string(StaticBlendNames[mode].name) : std::string();
}

// Returns a copy, so a caller may extend it without touching the stored text.
std::string BlendModes::GetBlendDefineStr(BlendMode mode) {
    return inRange(mode) ? definitionTexts()[mode] : std::string();
}

// For people, not for GLSL: code 12 gives "Soft Light" here but "BlendSoftLight" from
// GetBlendName.
std::string BlendModes::GetBlendDisplayName(BlendMode mode) {
    return inRange(mode) ? std::string(kDisplayNames[mode]) : std::string();
}

}  // namespace Tolvane::Core
