// A collage layout made for one size: named points (source points as read and working copies
// that all geometry reads), named vectors and one cell polygon per frame. The collage effect
// pushes its point and slider parameters in every frame (setPoint, setPointScalar) and re-insets
// every cell (updateEdgeInset); an editor may also move points, select them, reset the layout
// and write it back as JSON. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/PointModel.h"
#include "Render/Effects/SuperGrid/SuperGridPolygonModel.h"
#include "Render/Effects/SuperGrid/VectorModel.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class SuperGridLayoutModel {
public:
    SuperGridLayoutModel(const JsonValue& json, const Vec2T<float>& size, int32_t index);
    SuperGridLayoutModel(const SuperGridLayoutModel&) = delete;
    SuperGridLayoutModel& operator=(const SuperGridLayoutModel&) = delete;
    virtual ~SuperGridLayoutModel();

    // Reads "id", "index", "points", "vectors", "frames" and "activePoint"; members of the wrong
    // type are skipped.
    void loadFromJson(const JsonValue& json, const Vec2T<float>& size);
    // Keeps the point under id unless the id is taken; a working copy likewise. Takes the point.
    void addSourcePoint(std::unique_ptr<PointModel> point, const std::string& id);
    // Rebuilds the corner (fixed) and vector-point lists in index order and renumbers them.
    void updatePointIDs();

    size_t numCornerPoints() const { return mCornerPointIds.size(); }
    size_t numVectorPoints() const { return mVectorPointIds.size(); }
    size_t numMoveButtons() const { return mMoveButtonIds.size(); }
    size_t numPolygons() const { return mPolygons.size(); }
    // Empty out of range.
    std::string getCornerPointID(int position) const;
    std::string getVectorPointID(int position) const;
    std::string getMoveButtonID(int position) const;
    // -1 when absent.
    int getCornerPointIndex(const std::string& id) const;
    int getVectorPointIndex(const std::string& id) const;
    int getMoveButtonIndex(const std::string& id) const;

    const VectorModel* getVectorById(const std::string& id) const;
    // The working point.
    PointModel* getPointById(const std::string& id) const;
    PointModel* getSourcePointById(const std::string& id) const;
    SuperGridPolygonModel* polygon(size_t position) const;
    // Working points in id order: all, or those flagged movable.
    void getPoints(std::vector<PointModel*>& out) const;
    void getMovablePoints(std::vector<PointModel*>& out) const;

    const Vec2T<float>& getSize() const { return mSize; }
    float getInset() const { return mInset; }
    int32_t index() const { return mIndex; }
    const std::string& id() const { return mId; }

    // Each acts on the source point of that id and its working point; nothing when absent.
    void setPoint(const std::string& id, const Vec2T<float>& position);
    void movePoint(const std::string& id, const Vec2T<float>& delta);
    void setPointScalar(const std::string& id, float scalar);

    // Stores the inset and re-insets every cell with it.
    void updateEdgeInset(float inset);
    bool isActive() const { return !mActivePointId.empty() || !mActiveMoveButtonId.empty(); }
    void resetActive();
    const std::string& activePointId() const { return mActivePointId; }
    // Every point back to its start, every cell re-inset, nothing active.
    void reset();
    void toJson(JsonWriter& writer) const;

private:
    static std::string idAt(const std::vector<std::string>& ids, int position);
    static int positionOf(const std::vector<std::string>& ids, const std::string& id);

    Vec2T<float> mSize;
    float mInset = 0.0f;
    int32_t mIndex = 0;
    std::string mId;
    std::map<std::string, std::unique_ptr<PointModel>> mSourcePoints;
    std::map<std::string, std::unique_ptr<PointModel>> mWorkingPoints;
    std::vector<std::string> mCornerPointIds;
    std::vector<std::string> mVectorPointIds;
    std::vector<std::string> mMoveButtonIds;
    std::string mActivePointId;
    std::string mActiveMoveButtonId;
    std::map<std::string, std::unique_ptr<VectorModel>> mVectors;
    std::vector<std::unique_ptr<SuperGridPolygonModel>> mPolygons;
};

}  // namespace Tolvane::Core
