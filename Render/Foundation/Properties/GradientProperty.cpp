/*
 * Blends gradients stop by stop and carries them to and from JSON. Colour and opacity stops sit in
 * two maps keyed by integer position, so a position holds one stop and iteration runs in position
 * order; lerpValue pairs stops by that order and toJson writes them in it. The two kinds of stop
 * are mixed independently into a new property, leaving both inputs untouched. JSON holds positions
 * as fractions, and the reading and writing helpers are matched so that a stored position survives
 * a round trip.
 */
#include "Render/Foundation/Properties/GradientProperty.h"

#include <cmath>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

constexpr float kScale = static_cast<float>(GradientProperty::kPositionScale);

uint32_t positionFromFraction(double p) {
    return PropertyJson::truncateToUInt32(p * GradientProperty::kPositionScale);
}

// The fraction written for a stored position: position / 10000, nudged up by the least amount
// where the division rounds below the position, so that reading it back (which truncates)
// restores the same position.
double fractionFromPosition(uint32_t position) {
    double p = static_cast<double>(position) / GradientProperty::kPositionScale;
    if (positionFromFraction(p) < position) p = std::nextafter(p, HUGE_VAL);  // one step suffices
    return p;
}

// Drops the fraction of a mixed position to get a map key, so stops less than one unit apart can
// land on the same key.
uint32_t truncatePosition(float v) { return PropertyJson::truncateToUInt32(v); }

// Mixes the four channels linearly. It doesn't clamp tc, so the caller passes a ratio already
// limited to 0..1.
ColorT<float> mixColor(const ColorT<float>& a, const ColorT<float>& b, float tc) {
    const float mt = 1.0f - tc;
    return ColorT<float>(a.r * mt + b.r * tc, a.g * mt + b.g * tc, a.b * mt + b.b * tc,
                         a.a * mt + b.a * tc);
}

// Pairs two position-ordered stop lists index by index over the longer list and stores each
// mixed stop at its interpolated position; a later stop at a position already produced replaces
// it. mix(a, b) mixes two stop values.
template <typename Stop, typename Mix>
void pairStops(const std::map<uint32_t, Stop>& mine, const std::map<uint32_t, Stop>& theirs,
               float t, Mix mix, std::map<uint32_t, Stop>& out) {
    // Maps can't be indexed, so both are copied into vectors to pair the i-th stop of one with the
    // i-th stop of the other.
    const std::vector<std::pair<uint32_t, Stop>> a(mine.begin(), mine.end());
    const std::vector<std::pair<uint32_t, Stop>> b(theirs.begin(), theirs.end());
    const size_t count = std::max(a.size(), b.size());
    // Both lists must hold at least one stop: once the shorter list runs out, the branches below
    // read its last stop through back().
    for (size_t i = 0; i < count; ++i) {
        uint32_t position = 0;
        Stop stop;
        if (i < a.size() && i < b.size()) {
            const uint32_t pa = a[i].first;
            const uint32_t pb = b[i].first;
            // Equal positions bypass the arithmetic, because a rounding error just below the
            // integer would be truncated to one unit less. Otherwise 2500 and 5000 at t = 0.25
            // give 0.75 * 2500 + 0.25 * 5000 = 3125.
            position = pa == pb ? pa
                                : truncatePosition((1.0f - t) * static_cast<float>(pa) +
                                                   t * static_cast<float>(pb));
            stop = mix(a[i].second, b[i].second);
        } else if (i < a.size()) {
            // Only in this value: the stop travels to the end.
            const uint32_t pa = a[i].first;
            // A stop at 4000 with t = 0.25 moves to 0.25 * 10000 + 0.75 * 4000 = 5500, while its
            // value heads for the other list's last stop. One already at the end stays there.
            position = pa == GradientProperty::kPositionScale
                           ? pa
                           : truncatePosition(t * kScale + (1.0f - t) * static_cast<float>(pa));
            stop = mix(a[i].second, b.back().second);
        } else {
            // Only in the other value: the stop arrives from the end.
            const uint32_t pb = b[i].first;
            // The mirror case: a stop bound for 4000 is at 0.75 * 10000 + 0.25 * 4000 = 8500 when
            // t = 0.25, and reaches 4000 at t = 1.
            position = pb == GradientProperty::kPositionScale
                           ? pb
                           : truncatePosition((1.0f - t) * kScale + t * static_cast<float>(pb));
            stop = mix(a.back().second, b[i].second);
        }
        out[position] = stop;
    }
}

}  // namespace

// Each constructor allocates mData and nothing releases it early, which is why value() can
// dereference it without a check.
GradientProperty::GradientProperty()
    : PropertyValue(kNoData, nullptr), mData(std::make_unique<GradientData>()) {}

GradientProperty::GradientProperty(const GradientData& data)
    : PropertyValue(kNoData, nullptr), mData(std::make_unique<GradientData>(data)) {}

GradientProperty::GradientProperty(const GradientProperty& other)
    : PropertyValue(other.type(), nullptr), mData(std::make_unique<GradientData>(*other.mData)) {}

GradientProperty& GradientProperty::operator=(const GradientProperty& other) {
    // The stops are assigned into the existing allocation, so a reference obtained earlier from
    // value() stays valid and shows the new stops.
    if (this == &other) return *this;
    setType(other.type());
    *mData = *other.mData;
    return *this;
}

std::shared_ptr<PropertyValue> GradientProperty::copy() const {
    return std::make_shared<GradientProperty>(*this);
}

std::shared_ptr<PropertyValue> GradientProperty::lerpValue(
    const std::shared_ptr<PropertyValue>& other, float t) const {
    auto result = std::make_shared<GradientProperty>();
    // A null other gives a null cast result too, so it takes the same path as a value of another
    // class: a log entry and an empty gradient, not a null pointer.
    const auto* end = dynamic_cast<const GradientProperty*>(other.get());
    if (!end) {
        ZELogError("GradientProperty lerp failed because of wrong type");
        return result;
    }
    if (mData->colorStops.empty() || end->mData->colorStops.empty()) {
        ZELogError("Empty gradient color");
        return result;
    }
    // Only the colour mix uses the clamped ratio; stop positions and opacities are computed from t
    // as passed in.
    const float tc = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    pairStops(
        mData->colorStops, end->mData->colorStops, t,
        [tc](const ColorT<float>& a, const ColorT<float>& b) { return mixColor(a, b, tc); },
        result->mData->colorStops);

    const auto& alphaA = mData->alphaStops;
    const auto& alphaB = end->mData->alphaStops;
    if (alphaA.empty() || alphaB.empty()) {
        // Nothing to pair with: keep the opacity of the side that has it.
        result->mData->alphaStops = alphaA.empty() ? alphaB : alphaA;
    } else {
        // Equal opacities are returned as they are, so a constant opacity isn't disturbed by
        // rounding at any ratio.
        pairStops(
            alphaA, alphaB, t,
            [t](float a, float b) { return a == b ? a : (1.0f - t) * a + t * b; },
            result->mData->alphaStops);
    }
    return result;
}

void GradientProperty::fromJson(const JsonValue& value) {
    // A value that isn't an object leaves the gradient as it was. Stops that are read join those
    // already held, and a repeated position keeps the stop read last.
    if (!value.IsObject()) return;
    auto colors = value.FindMember("c");
    if (colors != value.MemberEnd() && colors->value.IsArray()) {
        const auto& list = colors->value;
        // Four numbers make one stop, and an incomplete group at the end is ignored: a list of ten
        // numbers gives two stops.
        for (rapidjson::SizeType i = 0; i + 4 <= list.Size(); i += 4) {
            double v[4];
            bool numeric = true;
            for (rapidjson::SizeType k = 0; k < 4 && numeric; ++k) {
                numeric = PropertyJson::readNumber(list[i + k], v[k]);
            }
            // One bad number discards its whole group, but the loop still advances by four, so
            // later stops stay aligned.
            if (!numeric) continue;
            // A fraction of 0.25 becomes key 2500. Alpha is fixed at 1 because opacity comes from
            // the separate list below.
            mData->colorStops[positionFromFraction(v[0])] = ColorT<float>(
                static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]), 1.0f);
        }
    }
    auto alphas = value.FindMember("a");
    if (alphas != value.MemberEnd() && alphas->value.IsArray()) {
        const auto& list = alphas->value;
        for (rapidjson::SizeType i = 0; i + 2 <= list.Size(); i += 2) {
            double position = 0.0;
            double alpha = 0.0;
            if (!PropertyJson::readNumber(list[i], position) ||
                !PropertyJson::readNumber(list[i + 1], alpha)) {
                continue;
            }
            mData->alphaStops[positionFromFraction(position)] = static_cast<float>(alpha);
        }
    }
}

// Writes both arrays even when they are empty. The alpha of a colour stop is left out, since
// fromJson sets it to 1 when reading.
void GradientProperty::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("c");
    writer.StartArray();
    for (const auto& stop : mData->colorStops) {
        PropertyJson::writeDouble(writer, fractionFromPosition(stop.first));
        PropertyJson::writeDouble(writer, stop.second.r);
        PropertyJson::writeDouble(writer, stop.second.g);
        PropertyJson::writeDouble(writer, stop.second.b);
    }
    writer.EndArray();
    writer.Key("a");
    writer.StartArray();
    for (const auto& stop : mData->alphaStops) {
        PropertyJson::writeDouble(writer, fractionFromPosition(stop.first));
        PropertyJson::writeDouble(writer, stop.second);
    }
    writer.EndArray();
    writer.EndObject();
}

// Registers the gradient type under the match names of gradient parameters.
static ArbPropertyRegistrar<GradientProperty> sGradientPropertyRegistrar(
    {"ADBE Vector Grad Colors"});

}  // namespace Tolvane::Core
