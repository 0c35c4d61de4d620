#include "Render/Common/NumericSetting.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The values warned of, by variable: a setting read again for every frame on every drawing
// thread warns once, without allocating once it has. Both names are kept by value: a setting may
// be named by a string that does not outlive it.
std::mutex gWarnedMutex;
std::vector<std::pair<std::string, std::string>> gWarned;

bool warnedBefore(const char* variable, const char* text) {
    for (const auto& warned : gWarned) {
        if (warned.first == variable && warned.second == text) return true;
    }
    return false;
}

}  // namespace

NumericSetting::NumericSetting(const char* variable, Kind kind, double most, const char* unit)
    : mVariable(variable), mKind(kind), mMost(most), mUnit(unit) {}

std::optional<double> NumericSetting::parse(const char* text) const {
    if (text == nullptr || *text == '\0') return std::nullopt;
    if (mKind == Kind::kWholeNumber) {
        // Digit by digit, stopping past the most: 25 digits never overflow the count.
        double value = 0.0;
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c < '0' || *c > '9') return std::nullopt;
            value = value * 10.0 + (*c - '0');
            if (value > mMost) return std::nullopt;
        }
        return value;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // "1e400" reads as infinity, "nan" as no number at all: neither bounds anything.
    if (end == text || *end != '\0' || !std::isfinite(value) || !(value > 0.0) || value > mMost)
        return std::nullopt;
    return value;
}

double NumericSetting::valueOf(const char* text, double fallback) const {
    if (text == nullptr) return fallback;
    if (const std::optional<double> value = parse(text)) return *value;
    warnOnce(text, fallback);
    return fallback;
}

double NumericSetting::read(double fallback) const {
    return valueOf(std::getenv(mVariable), fallback);
}

void NumericSetting::warnOnce(const char* text, double fallback) const {
    {
        std::lock_guard<std::mutex> lock(gWarnedMutex);
        if (warnedBefore(mVariable, text)) return;
        gWarned.emplace_back(mVariable, text);
    }
    // What a usable value is, said in the line: "a number of work units above 0", "a whole
    // number of MiB from 0 to 1073741824 (digits only)".
    char usable[128];
    if (mKind == Kind::kWholeNumber) {
        std::snprintf(usable, sizeof usable, "a whole number of %s from 0 to %.10g (digits only)",
                      mUnit, mMost);
    } else if (std::isfinite(mMost)) {
        std::snprintf(usable, sizeof usable, "a number of %s above 0 up to %.10g", mUnit, mMost);
    } else {
        std::snprintf(usable, sizeof usable, "a number of %s above 0", mUnit);
    }
    ZELogWarn("%s=\"%s\" is not %s: it is not used; the default of %.10g %s stands", mVariable,
              text, usable, fallback, mUnit);
}

}  // namespace Tolvane::Core
