// Parsing of the option values the host's commands share.
#pragma once

#include <string>
#include <vector>

namespace TolvaneHost {

// The largest decode-cache budget the commands accept, in MiB.
constexpr long long kMaxCacheMb = 65536;

// The whole text as a finite number.
bool parseNumber(const std::string& text, double& value);

// The whole text as a non-negative integer written with digits only.
bool parseCount(const std::string& text, long long& value);

// "A:B" in seconds with 0 <= A < B.
bool parseSpan(const std::string& text, double& a, double& b);

// "WxH" in whole pixels, each side 1 to 16384.
bool parseSize(const std::string& text, int& width, int& height);

// How a --size of wantWidth x wantHeight fits a width x height template: drawn at ratio
// wantWidth / width, at most twice the template's size, with the height within a pixel of the
// template's aspect.
enum class SizeFit { Ok, TooLarge, OffAspect };
SizeFit fitSize(int wantWidth, int wantHeight, int width, int height, double& ratio);

// One number or several separated by commas ("50", "4,6,0"), optionally in brackets
// ("[4, 6, 0]"); values is left unchanged when a piece is not a finite number.
bool parseNumberList(const std::string& text, std::vector<double>& values);

}  // namespace TolvaneHost
