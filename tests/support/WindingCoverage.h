// An exact reference picture for shape tests: how much of each pixel a set of polygons covers
// under the non-zero or the even-odd rule, found by supersampling (samples x samples points per
// pixel, each inside when its winding number is not zero, or odd), and the PSNR of a picture the
// host drew against it.
//
// Coordinates are the picture's pixels: x right, y down, pixel (i, j) spanning [i, i + 1) x
// [j, j + 1). Polygons are closed (the last point joins the first); circles are added as
// polygons of many points. Rows are worked as scanlines (each sample row's crossings with the
// edges that span it, sorted once), so a 320 x 240 picture of a thousand circles of 256 points
// takes about a second.
#pragma once

#include <cstdint>
#include <vector>

namespace TolvaneTest {

struct PngPicture;

class WindingCoverage {
public:
    WindingCoverage(int width, int height, int samples = 16);

    // A closed polygon of x, y pairs.
    void addPolygon(const std::vector<double>& xy);
    // A circle as a polygon of `points` points, counter-clockwise on screen.
    void addCircle(double cx, double cy, double radius, int points = 1024);

    // Coverage of each pixel in 0..1, top row first.
    std::vector<double> coverage(bool nonZero) const;

    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    struct Edge {
        double ax, ay, bx, by;
    };
    int mWidth;
    int mHeight;
    int mSamples;
    std::vector<Edge> mEdges;
};

// The PSNR in dB (over red, green and blue, 0..255) of a picture against the colour `fill`
// (r, g, b in 0..255) laid over `background` with the coverage as its opacity; infinity for
// equal pictures, 0 when the sizes differ. rgba: straight red, green, blue, alpha, top row
// first.
double CoveragePsnr(const std::vector<double>& coverage, int width, int height,
                    const std::vector<uint8_t>& rgba, const double fill[3],
                    const double background[3]);
// The same for a PNG the host wrote.
double CoveragePsnr(const std::vector<double>& coverage, const PngPicture& picture,
                    const double fill[3], const double background[3]);

}  // namespace TolvaneTest
