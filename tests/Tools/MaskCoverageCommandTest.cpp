// `tolvane frame` on a Bodymovin file whose one white solid carries 100 Difference masks of 10
// random points each, spread over the whole picture: combining them by clipping passes the mask
// mesher's bound of work, so the group takes the coverage route (the masks' coverages worked out
// on the CPU and combined there). The frame is compared with an exact picture worked out here:
// every mask even-odd, their exclusive or is the even-odd fill of all their edges together,
// whose area in each pixel is summed over 16 rows of each pixel exactly along the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

constexpr int kSize = 2048;
constexpr int kMasks = 100;
constexpr int kPoints = 10;

struct Point {
    double x, y;
};

// The masks' points: a fixed linear congruential sequence (the same file on every platform),
// one decimal each, as written into the file.
std::vector<std::vector<Point>> randomMasks() {
    uint64_t state = 20240601;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 33) / static_cast<double>(1ULL << 31);
    };
    std::vector<std::vector<Point>> masks(kMasks);
    for (auto& mask : masks) {
        for (int i = 0; i < kPoints; ++i) {
            const double x = std::round(next() * kSize * 10.0) / 10.0;
            const double y = std::round(next() * kSize * 10.0) / 10.0;
            mask.push_back({x, y});
        }
    }
    return masks;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string maskJson(const std::vector<Point>& points) {
    std::string zeros, vertices;
    for (size_t i = 0; i < points.size(); ++i) {
        zeros += std::string(i ? "," : "") + "[0,0]";
        vertices +=
            std::string(i ? "," : "") + "[" + number(points[i].x) + "," + number(points[i].y) + "]";
    }
    return R"({"mode":"f","inv":false,"o":{"a":0,"k":100},"x":{"a":0,"k":0},)"
           R"("pt":{"a":0,"k":{"c":true,"i":[)" +
           zeros + "],\"o\":[" + zeros + "],\"v\":[" + vertices + "]}}}";
}

std::string animation(const std::vector<std::vector<Point>>& masks) {
    std::string list;
    for (size_t i = 0; i < masks.size(); ++i) list += (i ? "," : "") + maskJson(masks[i]);
    const std::string size = std::to_string(kSize);
    return R"({"v":"5.7.0","fr":10,"ip":0,"op":10,"w":)" + size + ",\"h\":" + size +
           R"(,"layers":[{"ty":1,"ind":1,"ip":0,"op":10,"st":0,"sr":1,"sc":"#ffffff","sw":)" +
           size + ",\"sh\":" + size +
           R"(,"ks":{"a":{"a":0,"k":[0,0,0]},"p":{"a":0,"k":[0,0,0]},)"
           R"("s":{"a":0,"k":[100,100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}},)"
           R"("hasMask":true,"masksProperties":[)" +
           list + "]}]}";
}

// The exclusive or of the masks, each even-odd, is the even-odd fill of all their edges: each
// pixel's covered share, from kRows rows across it, each row's covered length within the pixel
// taken exactly from the row's crossings.
std::vector<double> exactCoverage(const std::vector<std::vector<Point>>& masks) {
    constexpr int kRows = 16;
    std::vector<double> coverage(static_cast<size_t>(kSize) * kSize, 0.0);
    std::vector<double> crossings;
    for (int row = 0; row < kSize * kRows; ++row) {
        const double y = (row + 0.5) / kRows;
        crossings.clear();
        for (const auto& mask : masks) {
            for (size_t i = 0, j = mask.size() - 1; i < mask.size(); j = i++) {
                const Point& a = mask[j];
                const Point& b = mask[i];
                if ((a.y > y) != (b.y > y))
                    crossings.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        double* line = coverage.data() + static_cast<size_t>(row / kRows) * kSize;
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double from = std::clamp(crossings[k], 0.0, static_cast<double>(kSize));
            const double to = std::clamp(crossings[k + 1], 0.0, static_cast<double>(kSize));
            for (int x = static_cast<int>(from); x < kSize && x < to; ++x)
                line[x] += (std::min(to, x + 1.0) - std::max(from, static_cast<double>(x))) / kRows;
        }
    }
    return coverage;
}

}  // namespace

// The frame is drawn (clipping every mask took minutes), grey where the masks cover the white
// solid over the frame's black, within 30 dB of the exact picture (32.0 dB measured): the error
// left lies in pixels where edges of several masks meet, whose coverages combine as independent
// shares.
TEST(HostMaskCoverage, HundredDifferenceMasksOfRandomPointsMatchTheExactPicture) {
    const std::vector<std::vector<Point>> masks = randomMasks();
    const std::string description = animation(masks);
    EXPECT_NEAR(static_cast<double>(description.size()), 39000.0, 2000.0);
    CodecScratch files;
    files.write("data.json", description);
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    EXPECT_NE(files.read("stderr").find("takes the coverage route"), std::string::npos)
        << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(out));
    ASSERT_EQ(picture.width, kSize);
    ASSERT_EQ(picture.height, kSize);

    const std::vector<double> exact = exactCoverage(masks);
    double squares = 0.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = picture.at(x, y);
            const double error = p[2] - exact[static_cast<size_t>(y) * kSize + x] * 255.0;
            squares += error * error;
        }
    }
    const double mse = squares / (static_cast<double>(kSize) * kSize);
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / mse);
    std::printf("PSNR against the exact picture: %.2f dB\n", psnr);
    EXPECT_GE(psnr, 30.0);
}
