/*
 * Builds a collage layout from JSON and keeps its points, vectors and cells in step while they are
 * edited. Every point exists twice under the same id, as a source point that is written back and
 * as a working copy that the geometry reads, and the setters change both. Moving a point does not
 * update the cells by itself: after a batch of changes updateEdgeInset has to run, even with an
 * unchanged inset. Corner and vector points are also listed by position, which lets numbered
 * parameters find their ids.
 */
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"

#include <algorithm>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/SuperGridGeometryTool.h"

namespace Tolvane::Core {

SuperGridLayoutModel::SuperGridLayoutModel(const JsonValue& json, const Vec2T<float>& size,
                                           int32_t index)
    : mSize(size), mIndex(index) {
    // Runs in the body, when all members have their initial values. The points, vectors and cells
    // made here receive this model's address, which is one reason the model cannot be copied.
    loadFromJson(json, size);
}

// Members are destroyed in reverse order of declaration, so the cells and vectors go before the
// points.
SuperGridLayoutModel::~SuperGridLayoutModel() = default;

// Sections are read in the order points, vectors, frames, because the rank of an implied corner
// depends on how many points are already stored. Nothing is cleared first, so a second call would
// append its cells to the existing ones and keep the old point wherever ids are equal.
void SuperGridLayoutModel::loadFromJson(const JsonValue& json, const Vec2T<float>& size) {
    if (!json.IsObject()) return;
    auto id = json.FindMember("id");
    if (id != json.MemberEnd() && id->value.IsString()) mId = id->value.GetString();
    auto index = json.FindMember("index");
    // An index in the JSON replaces the one given to the constructor, which stays in force only
    // when this member is absent or not an integer.
    if (index != json.MemberEnd() && index->value.IsInt()) mIndex = index->value.GetInt();

    auto points = json.FindMember("points");
    if (points != json.MemberEnd() && points->value.IsArray()) {
        int32_t position = 0;
        for (const JsonValue& element : points->value.GetArray()) {
            auto point = std::make_unique<PointModel>(element, size, this, position++);
            // Copied before the move, since addSourcePoint destroys a point whose id is already
            // taken.
            const std::string pointId = point->id();
            addSourcePoint(std::move(point), pointId);
        }
    }
    auto vectors = json.FindMember("vectors");
    if (vectors != json.MemberEnd() && vectors->value.IsArray()) {
        int32_t position = 0;
        for (const JsonValue& element : vectors->value.GetArray()) {
            auto vector = std::make_unique<VectorModel>(element, this, position++);
            const std::string vectorId = vector->id();
            mVectors.emplace(vectorId, std::move(vector));  // the first of equal ids wins
        }
    }
    auto frames = json.FindMember("frames");
    if (frames != json.MemberEnd() && frames->value.IsArray()) {
        for (const JsonValue& element : frames->value.GetArray()) {
            auto polygon = std::make_unique<SuperGridPolygonModel>(element, this);
            for (const std::string& pointId : polygon->pointIds()) {
                // Frames may name the four corners without listing them under "points", so these
                // are created on demand; other ids must come from the list.
                if (!SuperGridGeometryTool::isEdgePoint(pointId)) continue;
                // Ranked with the last point read so far: the corners follow the listed points.
                const int32_t rank = static_cast<int32_t>(mSourcePoints.size()) - 1;
                // A corner shared by several frames is offered each time but stored once. With 4
                // points stored, a new corner gets rank 3 and the next new one rank 4, while a
                // repeated corner does not raise the count.
                addSourcePoint(
                    std::make_unique<PointModel>(
                        pointId,
                        SuperGridGeometryTool::transformEdgePointToPointModelWithId(pointId), size,
                        this, rank),
                    pointId);
            }
            mPolygons.push_back(std::move(polygon));
        }
        // Waits until every frame is read, so that all the implied corners exist before any cell's
        // outline is computed. During construction mInset is still 0.
        for (auto& polygon : mPolygons) polygon->insetPolygon(mInset);
    }
    auto active = json.FindMember("activePoint");
    // An active point that names no stored point is ignored, so a selection taken from JSON refers
    // to an existing one.
    if (active != json.MemberEnd() && active->value.IsString() &&
        mSourcePoints.count(active->value.GetString()) != 0) {
        mActivePointId = active->value.GetString();
    }
    // Comes last because the implied corners added by the frames have to be ranked together with
    // the listed points.
    updatePointIDs();
}

void SuperGridLayoutModel::addSourcePoint(std::unique_ptr<PointModel> point,
                                          const std::string& id) {
    if (!point) return;
    // The copy is made before the source is moved into its map below. It is given the map key as
    // its id, so the two agree even if the caller chose another name. As both maps keep the first
    // entry for an id, they hold the same set of ids.
    if (mWorkingPoints.count(id) == 0) {
        auto copy = std::make_unique<PointModel>(*point);
        copy->setId(id);
        mWorkingPoints.emplace(id, std::move(copy));
    }
    mSourcePoints.emplace(id, std::move(point));
}

void SuperGridLayoutModel::updatePointIDs() {
    mCornerPointIds.clear();
    mVectorPointIds.clear();
    // Points of any other type enter neither list and keep their index. Call this again after
    // adding points, or the lists will not contain them.
    for (const auto& [id, point] : mSourcePoints) {
        if (point->getPointType() == PointModel::kFixed) mCornerPointIds.push_back(id);
        if (point->getPointType() == PointModel::kOnVector) mVectorPointIds.push_back(id);
    }
    for (std::vector<std::string>* ids : {&mCornerPointIds, &mVectorPointIds}) {
        // Map iteration delivers the ids in alphabetical order, and the stable sort keeps that
        // order for points of equal index, so the numbering is the same on every run.
        std::stable_sort(ids->begin(), ids->end(),
                         [this](const std::string& a, const std::string& b) {
                             return mSourcePoints.at(a)->index() < mSourcePoints.at(b)->index();
                         });
        // Closes gaps, separately for each list: fixed points with the indices 0, 2 and 5 become
        // 0, 1 and 2, and the vector points start at 0 again. The numbers are written to the
        // source points.
        for (size_t i = 0; i < ids->size(); ++i)
            mSourcePoints.at((*ids)[i])->setIndex(static_cast<int32_t>(i));
    }
}

std::string SuperGridLayoutModel::idAt(const std::vector<std::string>& ids, int position) {
    return position >= 0 && static_cast<size_t>(position) < ids.size() ? ids[position]
                                                                       : std::string();
}

int SuperGridLayoutModel::positionOf(const std::vector<std::string>& ids, const std::string& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it != ids.end() ? static_cast<int>(it - ids.begin()) : -1;
}

std::string SuperGridLayoutModel::getCornerPointID(int position) const {
    return idAt(mCornerPointIds, position);
}
std::string SuperGridLayoutModel::getVectorPointID(int position) const {
    return idAt(mVectorPointIds, position);
}
std::string SuperGridLayoutModel::getMoveButtonID(int position) const {
    return idAt(mMoveButtonIds, position);
}
int SuperGridLayoutModel::getCornerPointIndex(const std::string& id) const {
    return positionOf(mCornerPointIds, id);
}
int SuperGridLayoutModel::getVectorPointIndex(const std::string& id) const {
    return positionOf(mVectorPointIds, id);
}
int SuperGridLayoutModel::getMoveButtonIndex(const std::string& id) const {
    return positionOf(mMoveButtonIds, id);
}

const VectorModel* SuperGridLayoutModel::getVectorById(const std::string& id) const {
    auto it = mVectors.find(id);
    return it != mVectors.end() ? it->second.get() : nullptr;
}

// The model keeps ownership. A change made through this pointer reaches the working copy only, so
// use setPoint, movePoint or setPointScalar where the source has to follow.
PointModel* SuperGridLayoutModel::getPointById(const std::string& id) const {
    auto it = mWorkingPoints.find(id);
    return it != mWorkingPoints.end() ? it->second.get() : nullptr;
}

PointModel* SuperGridLayoutModel::getSourcePointById(const std::string& id) const {
    auto it = mSourcePoints.find(id);
    return it != mSourcePoints.end() ? it->second.get() : nullptr;
}

SuperGridPolygonModel* SuperGridLayoutModel::polygon(size_t position) const {
    return position < mPolygons.size() ? mPolygons[position].get() : nullptr;
}

void SuperGridLayoutModel::getPoints(std::vector<PointModel*>& out) const {
    // Appends without clearing, so a caller that reuses the vector has to empty it first.
    for (const auto& entry : mWorkingPoints) out.push_back(entry.second.get());
}

void SuperGridLayoutModel::getMovablePoints(std::vector<PointModel*>& out) const {
    for (const auto& entry : mWorkingPoints) {
        if (entry.second->isMoveable()) out.push_back(entry.second.get());
    }
}

void SuperGridLayoutModel::setPoint(const std::string& id, const Vec2T<float>& position) {
    PointModel* source = getSourcePointById(id);
    if (source == nullptr) return;
    source->setPosition(position);
    // Both copies end at the same position, even if they differed before. The cells keep their old
    // outline until the next updateEdgeInset.
    if (PointModel* working = getPointById(id)) working->setPosition(position);
}

void SuperGridLayoutModel::movePoint(const std::string& id, const Vec2T<float>& delta) {
    PointModel* source = getSourcePointById(id);
    if (source == nullptr) return;
    source->movePositionBy(delta);
    // The delta is added to each copy separately, so unlike setPoint this preserves any difference
    // between them: a source at x = 10 and a working point at x = 12 moved by 5 end at 15 and 17.
    if (PointModel* working = getPointById(id)) working->movePositionBy(delta);
}

void SuperGridLayoutModel::setPointScalar(const std::string& id, float scalar) {
    PointModel* source = getSourcePointById(id);
    if (source == nullptr) return;
    source->setVectorPointScalar(scalar);
    if (PointModel* working = getPointById(id)) working->setVectorPointScalar(scalar);
}

void SuperGridLayoutModel::updateEdgeInset(float inset) {
    mInset = inset;
    // There is no shortcut for an equal inset, because this call is also what makes the cells
    // follow points moved since the last one.
    for (auto& polygon : mPolygons) polygon->insetPolygon(inset);
}

void SuperGridLayoutModel::resetActive() {
    mActivePointId.clear();
    mActiveMoveButtonId.clear();
}

void SuperGridLayoutModel::reset() {
    for (auto& entry : mSourcePoints) entry.second->reset();
    for (auto& entry : mWorkingPoints) entry.second->reset();
    // Has to follow the two loops above, since the outlines are computed from the restored points.
    // The current inset is kept, not set back to 0.
    for (auto& polygon : mPolygons) polygon->insetPolygon(mInset);
    resetActive();
}

void SuperGridLayoutModel::toJson(JsonWriter& writer) const {
    writer.StartObject();
    // The selection keys are written only when something is selected, so a layout without a
    // selection has no empty entries.
    if (!mActiveMoveButtonId.empty()) {
        writer.Key("activeMoveButton");
        writer.String(mActiveMoveButtonId.c_str());
    }
    if (!mActivePointId.empty()) {
        writer.Key("activePoint");
        writer.String(mActivePointId.c_str());
    }
    writer.Key("index");
    writer.Int(mIndex);
    writer.Key("id");
    writer.String(mId.c_str());
    writer.Key("points");
    writer.StartArray();
    // Source points are written, so a change made to a working copy alone is lost. Corners implied
    // by frames are in this map too and become listed points in the output; on reading, the listed
    // ones win over those the frames would create.
    for (const auto& entry : mSourcePoints) entry.second->toJson(writer);
    writer.EndArray();
    writer.Key("vectors");
    writer.StartArray();
    for (const auto& entry : mVectors) entry.second->toJson(writer);
    writer.EndArray();
    writer.Key("frames");
    writer.StartArray();
    // Cells keep their reading order, which is what polygon(position) counts by, whereas points
    // and vectors come out in id order. Neither the size nor the current inset is written here, so
    // a reader has to supply both.
    for (const auto& polygon : mPolygons) polygon->toJson(writer);
    writer.EndArray();
    writer.EndObject();
}

}  // namespace Tolvane::Core
