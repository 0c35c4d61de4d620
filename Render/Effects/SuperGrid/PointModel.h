// A named point of a collage layout, of one of three kinds:
//   - fixed (kind 0): a position of its own, kept inside the layout when moved;
//   - on a vector (kind 1): a fraction (scalar) along a named vector between two points; moving
//     it projects onto the vector and clamps to its ends;
//   - crossing (kind 2): where two vectors' lines meet; it never moves.
// Positions are layout units. The owner (the layout model) resolves vector and point ids.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/MoveablePoint.h"

namespace Tolvane::Core {

class SuperGridLayoutModel;

class PointModel : public MoveablePoint {
public:
    enum Kind : int32_t {
        kFixed = 0,
        kOnVector = 1,
        kCrossing = 2,
    };

    // Reads a point object of the layout format: "id", "x"/"y" (numbers or decimal strings), a
    // corner id, "vector"/"scalar" or "crossVector"/"vector"; "movable" (a JSON boolean only)
    // and "index" (an integer, replacing the given one).
    PointModel(const JsonValue& json, const Vec2T<float>& size, SuperGridLayoutModel* owner,
               int32_t index);
    // A fixed point at unit position times size.
    PointModel(const std::string& id, const Vec2T<float>& unitPosition, const Vec2T<float>& size,
               SuperGridLayoutModel* owner, int32_t index);
    // Every field but the id, which stays empty.
    PointModel(const PointModel& other);
    PointModel& operator=(const PointModel&) = delete;
    ~PointModel() override;

    // The position by kind; valid is false when a vector or point it depends on is missing,
    // the two vectors of a crossing are parallel, or the ids refer to each other in a loop.
    Vec2T<float> getPosition(bool& valid) const;
    void movePositionBy(const Vec2T<float>& delta) override;
    void setPosition(const Vec2T<float>& point) override;
    void toJson(JsonWriter& writer) const override;
    // Back to the start position (the scalar stays).
    void reset();
    // Kind 1 only: the fraction along the vector, not clamped.
    void setVectorPointScalar(float scalar);

    float getScalar() const { return mScalar; }
    bool isMoveable() const { return mMovable; }
    int32_t getPointType() const { return mKind; }
    int32_t index() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }
    const std::string& id() const { return mId; }
    void setId(const std::string& id) { mId = id; }
    const std::string& vectorId() const { return mVectorId; }
    // Kind 1: the start and end positions of its vector.
    void getScalarVectorStartAndEnd(Vec2T<float>& start, Vec2T<float>& end, bool& valid) const;
    // Kind 1: the vector's direction in degrees; 0 otherwise.
    float getScalarVectorAngle() const;

    // Longest chain of points and vectors a position is resolved through.
    static constexpr int kMaxDepth = 32;
    Vec2T<float> positionAtDepth(bool& valid, int depth) const;

private:
    int32_t mIndex = 0;
    bool mMovable = true;
    int32_t mKind = kFixed;
    SuperGridLayoutModel* mOwner = nullptr;
    Vec2T<float> mSize;
    Vec2T<float> mPosition;
    Vec2T<float> mStartPosition;
    std::string mVectorId;
    float mScalar = 0.0f;
    float mInitialScalar = 0.0f;
    std::string mCrossVectorId;
    std::string mSecondVectorId;
    std::string mId;
};

}  // namespace Tolvane::Core
