// A number an environment variable sets for every program of the engine (a bound of work or of
// memory). A value set but unusable (not a number, out of range, empty) is never dropped without
// a word: the default stays in force and one warning line names the variable and the value, once
// for each variable and value in the process (a setting read for every frame warns once). The
// variable unset is the default, silently.
#pragma once

#include <optional>

namespace Tolvane::Core {

class NumericSetting {
public:
    // What a value must be to be used.
    enum class Kind {
        // A finite number above 0 as strtod reads it ("2e11", " 10"), up to the most (infinity:
        // no most).
        kPositive,
        // Digits only ("0", "0512"; no sign, space or point), up to the most.
        kWholeNumber,
    };

    // variable: the environment variable's name; unit names what one counts ("work units", "MiB")
    // in the warning. Both are kept as given and must outlive the setting (string literals).
    NumericSetting(const char* variable, Kind kind, double most, const char* unit);

    // The number text gives when it is a usable value of the kind; nothing otherwise (null too).
    std::optional<double> parse(const char* text) const;
    // The number text gives (the variable's value; null when it is not set), else fallback, with
    // the warning when text is set and unusable.
    double valueOf(const char* text, double fallback) const;
    // valueOf the variable's value in the environment now.
    double read(double fallback) const;

    const char* variable() const { return mVariable; }

private:
    void warnOnce(const char* text, double fallback) const;

    const char* mVariable;
    Kind mKind;
    double mMost;
    const char* mUnit;
};

}  // namespace Tolvane::Core
