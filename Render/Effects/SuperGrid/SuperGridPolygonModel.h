// One cell of a collage layout: its outline as point ids of the layout, and the outline inset
// by the layout's edge inset (closed polylines in layout units, normally one). Answers the
// cell's bounds, the transform that fits a picture into it and its outline as a path with
// rounded corners.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class PLPath;
class SuperGridLayoutModel;

class SuperGridPolygonModel {
public:
    // How a picture is fitted into the cell (getFitTransform).
    enum FitKind : int32_t {
        kFitOwnSize = 1,  // the picture at its own size
        kFitCover = 2,    // covers the cell
        kFitStretch = 3,  // stretched to the cell
        kFitWidth = 4,    // the cell's width
        kFitHeight = 5,   // the cell's height
        kFitInside = 6,   // wholly inside the cell
    };

    // "id" (a string) and every element of "polygon" as a point id.
    SuperGridPolygonModel(const JsonValue& json, SuperGridLayoutModel* owner);

    // The outline from the working positions of its points, shrunk by inset on every side (grown
    // for a negative inset). An inset of exactly 0 grows the cell by one unit, so neighbouring
    // cells overlap instead of leaving a seam. An inset beyond half the cell's smaller side is
    // held there: the cell shrinks to nothing and has no outline.
    void insetPolygon(float inset);
    // (smallest x, smallest y, width, height) of the inset outline; with no outline x and y
    // are the largest float and the size is negative.
    RectT<float> getBounds() const;
    // The area-weighted centroid of the inset outline's points taken as one polygon.
    Vec2T<float> getWeightCenter() const;
    // Even-odd test against each polyline of the inset outline.
    bool isPointInside(const Vec2T<float>& p) const;
    // Maps a picture of the given size into the cell: scaled by kind and centred on the bounds;
    // an unknown kind scales by 0.
    AffineT<float> getFitTransform(const Vec2T<float>& size, int32_t kind) const;
    // Overwrites the inset outline's points in order from the list.
    void updatePolygonPoint(const std::vector<Vec2T<float>>& points);
    // Adds the inset outline to the path and closes it: with 0 < roundness <= 1 every corner is
    // rounded, the arc touching both edges at roundness times half the shorter edge; otherwise
    // sharp.
    void getPolygonPathCommands(PLPath& path, float roundness) const;
    void toJson(JsonWriter& writer) const;

    const std::string& id() const { return mId; }
    const std::vector<std::string>& pointIds() const { return mPointIds; }
    const std::vector<std::vector<Vec2T<float>>>& insetOutline() const { return mOutline; }

private:
    SuperGridLayoutModel* mOwner = nullptr;
    std::string mId;
    std::vector<std::string> mPointIds;
    std::vector<std::vector<Vec2T<float>>> mOutline;
};

}  // namespace Tolvane::Core
