// A property value as the application hands it over and gets it back: nothing (nil), a number, a
// list of numbers (vectors as x, y[, z]; colours as r, g, b, a) or a text. Which engine value it
// becomes is decided by the value type code of the stream it is meant for (TLStreamData).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

struct TLValue {
    enum class Kind { Nil, Number, Array, String };

    Kind kind = Kind::Nil;
    double number = 0;
    std::vector<double> array;
    std::string text;

    static TLValue nil() { return TLValue(); }
    static TLValue fromNumber(double value) {
        TLValue v;
        v.kind = Kind::Number;
        v.number = value;
        return v;
    }
    static TLValue fromArray(std::vector<double> values) {
        TLValue v;
        v.kind = Kind::Array;
        v.array = std::move(values);
        return v;
    }
    static TLValue fromString(std::string value) {
        TLValue v;
        v.kind = Kind::String;
        v.text = std::move(value);
        return v;
    }

    bool isNil() const { return kind == Kind::Nil; }
    bool operator==(const TLValue& o) const {
        if (kind != o.kind) return false;
        switch (kind) {
            case Kind::Nil:
                return true;
            case Kind::Number:
                return number == o.number;
            case Kind::Array:
                return array == o.array;
            case Kind::String:
                return text == o.text;
        }
        return false;
    }
    bool operator!=(const TLValue& o) const { return !(*this == o); }
};

// A colour given by its components: red, green, blue and alpha (0..1) for an RGBA colour; any
// other count is a colour of another model (a grey has two).
struct TLColor {
    std::vector<float> components;
};

// A point or a pair of doubles.
struct TLPoint {
    double x = 0;
    double y = 0;
};

// A rectangle of doubles: origin and size.
struct TLRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A 4 x 4 matrix of floats stored column by column (elements 12, 13 and 14 are the translation):
// a point is a column vector multiplied on the right, as layer transforms compose. The identity
// by default.
struct TLMatrix4 {
    std::array<float, 16> elements{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};
