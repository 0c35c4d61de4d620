/*
 * Checks the path container that holds vertices with in and out handles, one command per segment
 * and a closed flag. The tests build paths through the drawing calls and inspect the stored lists,
 * then compare, reverse, transform and interpolate them. The JSON tests send a path through the
 * two helpers, out to text and back, and feed malformed input to the reader. Handles are stored as
 * offsets from their own vertex, which most of the expected numbers rely on.
 */
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Shape/PLPathData.h"

using namespace Tolvane::Core;

namespace {
std::string toJsonText(const PLPathData& path) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    path.toJson(writer);
    // The text belongs to the local buffer; returning a std::string copies it before the buffer is
    // destroyed.
    return buffer.GetString();
}

PLPathData fromJsonText(const char* text) {
    JsonDocument document;
    // Full precision parsing gives back the exact doubles, which the comparison of rewritten text
    // relies on.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text);
    PLPathData path;
    path.fromJson(document);
    return path;
}
}  // namespace

TEST(PLPathData, Builders) {
    PLPathData line;
    // Without a moveTo the path starts at (0, 0), so one call leaves two points.
    line.lineTo({5, 5});
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[0].vertex, Vec2T<double>(0, 0));
    EXPECT_EQ(line.commands, std::vector<uint8_t>{PLPathData::kCommandLine});

    PLPathData quad;
    quad.moveTo({0, 0});
    quad.quadTo({3, 0}, {3, 3});
    // A quadratic is stored as a cubic whose handles reach two thirds of the way to the control
    // point: (3, 0) * 2/3 = (2, 0), and from the end (0, -3) * 2/3 = (0, -2).
    EXPECT_EQ(quad.points[0].outTangent, Vec2T<double>(2, 0));
    EXPECT_EQ(quad.points[1].inTangent, Vec2T<double>(0, -2));
    EXPECT_EQ(quad.commands, std::vector<uint8_t>{PLPathData::kCommandCubic});

    PLPathData cubic;
    cubic.cubicTo({1, 2}, {3, 4}, {5, 6});
    EXPECT_EQ(cubic.points[0].outTangent, Vec2T<double>(1, 2));
    EXPECT_EQ(cubic.points[1].inTangent, Vec2T<double>(-2, -2));

    PLPathData closed;
    closed.lineTo({1, 1});
    closed.closePath();
    // moveTo drops the earlier points and commands but keeps the closed flag, as does clear.
    closed.moveTo({4, 4});
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.points.size(), 1u);
    EXPECT_TRUE(closed.commands.empty());
    closed.clear();
    EXPECT_TRUE(closed.closed);

    PLPathData points;
    points.addPathPoint({0, 0}, {}, {});
    points.addPathPoint({1, 0}, {}, {});
    // Handles are tested against exact zero: even 1e-300 makes the segment arriving here a cubic,
    // while the one leaving stays a line.
    points.addPathPoint({2, 0}, {0, 1e-300}, {});
    points.addPathPoint({3, 0}, {}, {});
    EXPECT_EQ(points.commands, (std::vector<uint8_t>{0, 1, 0}));
}

TEST(PLPathData, ComparisonReverseTransformAndBox) {
    PLPathData a;
    a.moveTo({0, 0});
    a.cubicTo({1, 0}, {2, 1}, {2, 2});
    a.lineTo({0, 3});
    PLPathData b = a;
    b.commands = {0, 0};
    EXPECT_EQ(a, b);  // commands are not compared
    // Coordinates compare with a tolerance: 9e-7 passes, and the further 2e-6 brings the
    // difference to 2.9e-6, which does not.
    b.points[1].vertex.x += 9e-7;
    EXPECT_EQ(a, b);
    b.points[1].vertex.x += 2e-6;
    EXPECT_NE(a, b);
    PLPathData c = a;
    c.closePath();
    EXPECT_NE(a, c);

    PLPathData twice = a;
    twice.reversePath();
    EXPECT_EQ(twice.points[0].vertex, Vec2T<double>(0, 3));
    // Walking backwards swaps the in and out handles of each point.
    EXPECT_EQ(twice.points[1].outTangent, a.points[1].inTangent);
    twice.reversePath();
    EXPECT_EQ(twice, a);
    EXPECT_EQ(twice.commands, a.commands);

    PLPathData moved = a;
    // Maps x to 2x + 10 and y to y - 1, so (2, 2) becomes (14, 1). The handle (0, -1) is an offset
    // and must not take the translation; the x scale does not alter its zero x.
    moved.transform(AffineT<double>(2, 0, 10, 0, 1, -1));
    EXPECT_EQ(moved.points[1].vertex, Vec2T<double>(14, 1));
    EXPECT_EQ(moved.points[1].inTangent, a.points[1].inTangent);

    EXPECT_EQ(a.box(), RectT<float>(0, 0, 2, 3));
    PLPathData single;
    single.moveTo({3, 4});
    EXPECT_EQ(single.box(), RectT<float>(3, 4, 0, 0));
    EXPECT_EQ(PLPathData().box(), RectT<float>());
}

TEST(PLPathData, Lerp) {
    PLPathData a;
    a.addPathPoint({0, 0}, {}, {});
    a.addPathPoint({10, 0}, {}, {});
    a.closePath();
    PLPathData b;
    b.addPathPoint({0, 10}, {}, {});
    b.addPathPoint({20, 0}, {-4, 0}, {});
    // The closed flag comes from the first argument, as the swapped call shows. The values go a
    // quarter of the way: 10 + 0.25 * 10 = 12.5.
    const PLPathData mid = PLPathData::Lerp(a, b, 0.25f);
    ASSERT_EQ(mid.points.size(), 2u);
    EXPECT_DOUBLE_EQ(mid.points[0].vertex.y, 2.5);
    EXPECT_DOUBLE_EQ(mid.points[1].vertex.x, 12.5);
    EXPECT_EQ(mid.commands, std::vector<uint8_t>{1});  // rebuilt from the interpolated tangent
    EXPECT_TRUE(mid.closed);
    EXPECT_FALSE(PLPathData::Lerp(b, a, 0.25f).closed);

    PLPathData longer = b;
    longer.addPathPoint({1, 1}, {}, {});
    // Differing point counts cannot be paired, so the result is empty and open although the first
    // path is closed.
    const PLPathData none = PLPathData::Lerp(a, longer, 0.5f);
    EXPECT_TRUE(none.points.empty());
    EXPECT_FALSE(none.closed);
}

TEST(PLPathData, Json) {
    PLPathData path;
    path.moveTo({10, 20});
    path.cubicTo({15, 20}, {0.1, 3}, {-1.5, 2});
    path.closePath();
    const std::string text = toJsonText(path);
    // Each point is six numbers: in handle, vertex, out handle. Here the out handle is 15 - 10 =
    // 5.
    EXPECT_EQ(text.substr(0, 53), R"({"close":true,"points":[[0.0,0.0,10.0,20.0,5.0,0.0],[)");
    EXPECT_NE(text.find(R"("commands":[1]})"), std::string::npos);
    const PLPathData reread = fromJsonText(text.c_str());
    EXPECT_EQ(reread, path);
    EXPECT_EQ(toJsonText(reread), text);

    // A point with fewer than six values, or with one that is not a number, is skipped whole.
    EXPECT_TRUE(fromJsonText(R"({"points":[[1,2,3,4,5]]})").points.empty());
    EXPECT_TRUE(fromJsonText(R"({"points":[[1,2,3,"4",5,6], 7]})").points.empty());
    EXPECT_FALSE(fromJsonText(R"({"close":1})").closed);
    // 1.9 is cut to 1, the string is skipped and -1 wraps to 255 in the byte.
    EXPECT_EQ(fromJsonText(R"({"commands":[1.9, "x", -1]})").commands,
              (std::vector<uint8_t>{1, 255}));
    const PLPathData extra =
        fromJsonText(R"({"points":[[1,2,3,4,5,6,7]], "close": false, "other": 1})");
    ASSERT_EQ(extra.points.size(), 1u);
    EXPECT_EQ(extra.points[0].inTangent, Vec2T<double>(1, 2));
    EXPECT_EQ(extra.points[0].vertex, Vec2T<double>(3, 4));
    EXPECT_EQ(extra.points[0].outTangent, Vec2T<double>(5, 6));

    // Reading appends: the lists are not cleared first.
    JsonDocument document;
    document.Parse(R"({"points":[[0,0,9,9,0,0]], "commands":[0]})");
    PLPathData appended = path;
    appended.fromJson(document);
    EXPECT_EQ(appended.points.size(), 3u);
    EXPECT_EQ(appended.commands.size(), 2u);
    // A root that is not an object leaves the path as it was.
    document.Parse("[]");
    appended.fromJson(document);
    EXPECT_EQ(appended.points.size(), 3u);
}
