// An RGBA colour, channels nominally 0..1, default opaque white. A colour with any negative
// channel is "not set" (an optional colour a template left out); equal() and toHexString()
// treat such colours specially.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

template <typename T>
struct ColorT {
    T r = 1;
    T g = 1;
    T b = 1;
    T a = 1;

    constexpr ColorT() = default;
    constexpr ColorT(T r_, T g_, T b_, T a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    // "#RGB", "#ARGB", "#RRGGBB" or "#AARRGGBB" (alpha first); one digit per channel is divided
    // by 15, two by 255. Text without '#', another number of digits, or a character that is not
    // a hexadecimal digit gives opaque white.
    explicit ColorT(std::string_view text) { setWithHexString(text); }
    explicit ColorT(const std::string& text) : ColorT(std::string_view(text)) {}
    explicit ColorT(const char* text)
        : ColorT(text ? std::string_view(text) : std::string_view()) {}

    void set(T r_, T g_, T b_, T a_ = 1) {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }

    void setWithHexString(std::string_view text) {
        set(1, 1, 1, 1);
        if (text.empty() || text[0] != '#') return;
        const std::string_view digits = text.substr(1);
        const size_t n = digits.size();
        if (n != 3 && n != 4 && n != 6 && n != 8) return;
        uint32_t v = 0;
        for (char ch : digits) {
            int d = hexDigit(ch);
            if (d < 0) return;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        auto nibble = [v](int shift) {
            return static_cast<T>((v >> shift) & 0xF) / static_cast<T>(15);
        };
        auto byte = [v](int shift) {
            return static_cast<T>((v >> shift) & 0xFF) / static_cast<T>(255);
        };
        switch (n) {
            case 4:
                a = nibble(12);
                [[fallthrough]];
            case 3:
                r = nibble(8);
                g = nibble(4);
                b = nibble(0);
                break;
            case 8:
                a = byte(24);
                [[fallthrough]];
            case 6:
                r = byte(16);
                g = byte(8);
                b = byte(0);
                break;
            default:
                break;
        }
    }

    // False when any channel is negative.
    bool isSet() const { return !(r < 0 || g < 0 || b < 0 || a < 0); }

    // "#RRGGBB" or, with alpha, "#AARRGGBB" in upper-case digits; each channel x 255 truncated.
    // An unset colour gives "#000000" / "#00000000"; channels above 1 are clamped to 1.
    std::string toHexString(bool withAlpha = false) const {
        if (!isSet()) return withAlpha ? "#00000000" : "#000000";
        char buf[16];
        if (withAlpha) {
            std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", toByte(a), toByte(r), toByte(g),
                          toByte(b));
        } else {
            std::snprintf(buf, sizeof buf, "#%02X%02X%02X", toByte(r), toByte(g), toByte(b));
        }
        return buf;
    }

    // Two unset colours are equal; otherwise all four channels within 1e-6.
    bool equal(const ColorT& o) const {
        if (!isSet() && !o.isSet()) return true;
        const T e = static_cast<T>(kMathEpsilon);
        return std::fabs(r - o.r) <= e && std::fabs(g - o.g) <= e && std::fabs(b - o.b) <= e &&
               std::fabs(a - o.a) <= e;
    }

private:
    static int hexDigit(char ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    }
    static unsigned toByte(T v) {
        if (!(v < 1)) v = 1;  // also NaN
        return static_cast<unsigned>(v * 255);
    }
};

using Colorf = ColorT<float>;

}  // namespace Tolvane::Core
