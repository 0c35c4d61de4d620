/*
 * Resolves, moves and serialises a layout point whose place is either stored or worked out from
 * named vectors. The kind is settled once on construction and decides which fields count
 * afterwards. Dependent points store ids, not positions, and look the vectors up through the owner
 * at each query, so they follow when the points under them move. Such a query runs from point to
 * vector and on to further points, with a depth count that ends loops. Edits take the reverse
 * path: a target position is turned back into a stored position or a fraction.
 */
#include "Render/Effects/SuperGrid/PointModel.h"

#include <cmath>
#include <cstdlib>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/SuperGridGeometryTool.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Effects/SuperGrid/VectorModel.h"

namespace Tolvane::Core {

namespace {

// A coordinate given as a number or as a string holding a decimal number.
float readCoordinate(const JsonValue& value) {
    if (value.IsNumber()) return static_cast<float>(value.GetDouble());
    // strtof reads the leading number and gives 0 for text without one, the same result as for a
    // value of another JSON type.
    if (value.IsString()) return std::strtof(value.GetString(), nullptr);
    return 0.0f;
}

const JsonValue* member(const JsonValue& json, const char* key) {
    // FindMember may be called on objects only, so other JSON values are treated as having no
    // members.
    if (!json.IsObject()) return nullptr;
    auto it = json.FindMember(key);
    return it != json.MemberEnd() ? &it->value : nullptr;
}

}  // namespace

PointModel::PointModel(const JsonValue& json, const Vec2T<float>& size, SuperGridLayoutModel* owner,
                       int32_t index)
    : mIndex(index), mOwner(owner), mSize(size) {
    if (const JsonValue* movable = member(json, "movable"); movable && movable->IsBool())
        mMovable = movable->GetBool();
    if (const JsonValue* given = member(json, "index"); given && given->IsInt())
        mIndex = given->GetInt();
    const JsonValue* id = member(json, "id");
    // Without a string id the reading stops here: the point stays fixed and unnamed, though
    // "movable" and "index" have already been applied.
    if (id == nullptr || !id->IsString()) return;
    mId = id->GetString();
    const JsonValue* x = member(json, "x");
    const JsonValue* y = member(json, "y");
    const JsonValue* vector = member(json, "vector");
    const JsonValue* scalar = member(json, "scalar");
    const JsonValue* cross = member(json, "crossVector");
    // The order of these tests is the precedence when an object carries several forms: explicit
    // coordinates win over a corner id, which wins over a vector with a scalar, then a crossing.
    // An x of "0.5" in a layout 1080 wide gives 540.
    if (x != nullptr && y != nullptr) {
        mKind = kFixed;
        mPosition = Vec2T<float>(readCoordinate(*x) * size.x, readCoordinate(*y) * size.y);
    } else if (SuperGridGeometryTool::isEdgePoint(mId)) {
        mKind = kFixed;
        const Vec2T<float> unit = SuperGridGeometryTool::transformEdgePointToPointModelWithId(mId);
        mPosition = Vec2T<float>(unit.x * size.x, unit.y * size.y);
    } else if (vector != nullptr && scalar != nullptr) {
        mKind = kOnVector;
        if (scalar->IsNumber()) mScalar = mInitialScalar = static_cast<float>(scalar->GetDouble());
        if (vector->IsString()) mVectorId = vector->GetString();
    } else if (cross != nullptr) {
        mKind = kCrossing;
        // Overrides a "movable" of true read above, since a crossing has no position or fraction
        // of its own to change.
        mMovable = false;
        if (cross->IsString()) mCrossVectorId = cross->GetString();
        if (vector != nullptr && vector->IsString()) mSecondVectorId = vector->GetString();
    }
    mStartPosition = mPosition;
}

// mStartPosition is initialised from mPosition, which works because mPosition is declared before
// it in the class.
PointModel::PointModel(const std::string& id, const Vec2T<float>& unitPosition,
                       const Vec2T<float>& size, SuperGridLayoutModel* owner, int32_t index)
    : mIndex(index),
      mOwner(owner),
      mSize(size),
      mPosition(unitPosition.x * size.x, unitPosition.y * size.y),
      mStartPosition(mPosition),
      mId(id) {}

// The owner is a borrowed pointer and is copied as such: the copy looks its vectors up in the same
// layout model, which must outlive both points.
PointModel::PointModel(const PointModel& other)
    : MoveablePoint(other),
      mIndex(other.mIndex),
      mMovable(other.mMovable),
      mKind(other.mKind),
      mOwner(other.mOwner),
      mSize(other.mSize),
      mPosition(other.mPosition),
      mStartPosition(other.mStartPosition),
      mVectorId(other.mVectorId),
      mScalar(other.mScalar),
      mInitialScalar(other.mInitialScalar),
      mCrossVectorId(other.mCrossVectorId),
      mSecondVectorId(other.mSecondVectorId) {}

PointModel::~PointModel() = default;

Vec2T<float> PointModel::getPosition(bool& valid) const { return positionAtDepth(valid, 0); }

Vec2T<float> PointModel::positionAtDepth(bool& valid, int depth) const {
    valid = false;
    // Each step through a vector passes depth + 1, so ids that refer to each other in a loop end
    // here with valid still false instead of recursing without end.
    if (depth > kMaxDepth) return {0.0f, 0.0f};
    switch (mKind) {
        case kFixed:
            valid = true;
            return mPosition;
        case kOnVector: {
            const VectorModel* vector = mOwner ? mOwner->getVectorById(mVectorId) : nullptr;
            if (vector == nullptr) return {0.0f, 0.0f};
            return vector->scalarPositionAtDepth(mScalar, valid, depth + 1);
        }
        default: {
            const VectorModel* cross = mOwner ? mOwner->getVectorById(mCrossVectorId) : nullptr;
            const VectorModel* second = mOwner ? mOwner->getVectorById(mSecondVectorId) : nullptr;
            if (cross == nullptr || second == nullptr) return {0.0f, 0.0f};
            return cross->crossPositionAtDepth(*second, valid, depth + 1);
        }
    }
}

void PointModel::setPosition(const Vec2T<float>& point) {
    if (mKind == kFixed) {
        // Each axis is clamped on its own: a target of (1200, 300) in a 1080 by 1080 layout
        // becomes (1080, 300).
        mPosition = Vec2T<float>(SuperGridGeometryTool::clamp(point.x, 0.0f, mSize.x),
                                 SuperGridGeometryTool::clamp(point.y, 0.0f, mSize.y));
        return;
    }
    if (mKind != kOnVector) return;
    Vec2T<float> start, end;
    bool valid = false;
    getScalarVectorStartAndEnd(start, end, valid);
    // When the vector cannot be resolved the old fraction is kept.
    if (!valid) return;
    const Vec2T<float> relative(point.x - start.x, point.y - start.y);
    // The result is a fraction from 0 to 1. For a vector from (100, 0) to (300, 0) and a target of
    // (250, 40), relative is (150, 40) and the fraction 0.75; the 40 across the vector is dropped.
    mScalar = SuperGridGeometryTool::clamp(
        SuperGridGeometryTool::projectPercent(relative, start, end), 0.0f, 1.0f);
}

void PointModel::movePositionBy(const Vec2T<float>& delta) {
    if (mKind == kFixed) {
        setPosition(Vec2T<float>(mPosition.x + delta.x, mPosition.y + delta.y));
        return;
    }
    if (mKind != kOnVector) return;
    bool valid = false;
    // The delta is added to the resolved position, not to the fraction, and setPosition then
    // projects the sum back onto the vector. A drag at right angles to the vector thus leaves the
    // point where it is.
    const Vec2T<float> current = getPosition(valid);
    if (!valid) return;
    setPosition(Vec2T<float>(current.x + delta.x, current.y + delta.y));
}

// Visible for fixed points only, as the other kinds do not take their position from mPosition.
void PointModel::reset() { mPosition = mStartPosition; }

void PointModel::setVectorPointScalar(float scalar) {
    if (mKind == kOnVector) mScalar = scalar;
}

void PointModel::getScalarVectorStartAndEnd(Vec2T<float>& start, Vec2T<float>& end,
                                            bool& valid) const {
    valid = false;
    if (mKind != kOnVector || mOwner == nullptr) return;
    const VectorModel* vector = mOwner->getVectorById(mVectorId);
    if (vector != nullptr) vector->getStartAndEndPosition(start, end, valid);
}

float PointModel::getScalarVectorAngle() const {
    Vec2T<float> start, end;
    bool valid = false;
    getScalarVectorStartAndEnd(start, end, valid);
    const float dx = end.x - start.x, dy = end.y - start.y;
    if (!valid || (dx == 0.0f && dy == 0.0f)) return 0.0f;
    // Radians to degrees, in the range -180 to 180: a vector from (0, 0) to (0, 100) gives 90.
    return std::atan2(dy, dx) * 57.29578f;
}

// Writes the keys the JSON constructor reads, so a point reads back as the same kind. A corner
// point is written with x and y, and because those are tested before the corner id, a moved corner
// keeps its new place.
void PointModel::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("index");
    writer.Int(mIndex);
    writer.Key("movable");
    writer.Bool(mMovable);
    writer.Key("id");
    writer.String(mId.c_str());
    if (mKind == kCrossing) {
        writer.Key("crossVector");
        writer.String(mCrossVectorId.c_str());
        writer.Key("vector");
        writer.String(mSecondVectorId.c_str());
    } else if (mKind == kOnVector) {
        writer.Key("vector");
        writer.String(mVectorId.c_str());
        writer.Key("scalar");
        writer.Double(mScalar);
    } else {
        writer.Key("x");
        // Undoes the multiplication by size done on reading: 540 in a width of 1080 is written as
        // 0.5. A zero size writes 0, because dividing would give a NaN or infinity, which JSON
        // cannot hold.
        writer.Double(mSize.x != 0.0f ? mPosition.x / mSize.x : 0.0);
        writer.Key("y");
        writer.Double(mSize.y != 0.0f ? mPosition.y / mSize.y : 0.0);
    }
    writer.EndObject();
}

}  // namespace Tolvane::Core
