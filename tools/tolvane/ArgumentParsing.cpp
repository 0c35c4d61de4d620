/*
 * Turns option text into numbers, spans, sizes and lists, and judges whether a wanted size suits a
 * template. The composite parsers cut the text at a separator and pass the pieces to parseNumber
 * or parseCount, which must use up the whole piece. Failure is reported only through the return
 * value, so the wording of the message is left to the caller.
 */
#include "ArgumentParsing.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tolvane/TLLimits.h"

namespace TolvaneHost {

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "5px" leaves `end` short of the text's
    // end. Overflow shows in errno, which is why it is cleared first, and isfinite refuses "inf"
    // and "nan", which strtod accepts.
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool parseCount(const std::string& text, long long& value) {
    // Fifteen digits always fit a long long, so atoll below cannot overflow. Signs fail the digit
    // test.
    if (text.empty() || text.size() > 15) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoll(text.c_str());
    return true;
}

bool parseSpan(const std::string& text, double& a, double& b) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && parseNumber(text.substr(0, colon), a) &&
           parseNumber(text.substr(colon + 1), b) && a >= 0 && b > a;
}

bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    const long long maxSide = TLLimits::maxSide(TLLimits::kPicture);
    long long w = 0, h = 0;
    // The outputs are assigned only after both sides pass. "640x480x2" fails because its second
    // piece, "480x2", is not all digits.
    if (x == std::string::npos || !parseCount(text.substr(0, x), w) ||
        !parseCount(text.substr(x + 1), h) || w < 1 || h < 1 || w > maxSide || h > maxSide) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

SizeFit fitSize(int wantWidth, int wantHeight, int width, int height, double& ratio) {
    if (width <= 0 || height <= 0) return SizeFit::TooLarge;
    ratio = static_cast<double>(wantWidth) / width;
    if (ratio > 2.0) return SizeFit::TooLarge;
    // For a 1080 x 1920 template and a wanted 540 x 962, ratio is 0.5 and the matching height 960;
    // the difference of 2 gives OffAspect, while 961 would pass.
    if (std::fabs(static_cast<double>(wantHeight) - height * ratio) > 1.0) {
        return SizeFit::OffAspect;
    }
    return SizeFit::Ok;
}

}  // namespace TolvaneHost

namespace TolvaneHost {

bool parseNumberList(const std::string& text, std::vector<double>& values) {
    std::string inner = text;
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
        inner = inner.substr(1, inner.size() - 2);
    }
    std::vector<double> parsed;
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        std::string piece =
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = piece.find_first_not_of(' ');
        const size_t last = piece.find_last_not_of(' ');
        // A piece of spaces only, or none at all as in "4,,6" or after a last comma, becomes empty
        // and parseNumber refuses it.
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        double value = 0;
        if (!parseNumber(piece, value)) return false;
        parsed.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    values = std::move(parsed);
    return true;
}

}  // namespace TolvaneHost
