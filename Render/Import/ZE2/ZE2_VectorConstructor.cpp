/*
 * Turns one JSON child node into a shape object and hangs it in a group. ConstructItem picks the
 * object from the match name, lets ZE2_StreamConstructor fill its property streams from the same
 * node, and only then hands it to the target with the child's index. For a group, the filling step
 * carries the new group along, so that nested items can land in it. ConstructRoot enters the same
 * stream code from the layer's root group.
 */
#include "Render/Import/ZE2/ZE2_VectorConstructor.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/BaseStream.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLEffector.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGradientStrokeBrush.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPolyStar.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLRepeatEffector.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Shape/PLTrimEffector.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kRootVectors = "ADBE Root Vectors Group";
constexpr const char* kVectors = "ADBE Vectors Group";

// Compares the whole name exactly, case included; an empty result sends ConstructItem on to the
// effector names.
std::shared_ptr<PLBrush> makeBrush(const std::string& m) {
    if (m == "ADBE Vector Graphic - Stroke") return std::make_shared<PLSolidStrokeBrush>(1, 1, 1);
    if (m == "ADBE Vector Graphic - Fill") return std::make_shared<PLSolidFillBrush>(0, 0, 0);
    if (m == "ADBE Vector Graphic - G-Stroke") return std::make_shared<PLGradientStrokeBrush>();
    if (m == "ADBE Vector Graphic - G-Fill") return std::make_shared<PLGradientFillBrush>();
    return nullptr;
}

// The constructor arguments are starting values, in force until the node's streams are read. An
// empty result means the name is no path, and ConstructItem tries makeBrush next.
std::shared_ptr<PLPath> makePath(const std::string& m) {
    if (m == "ADBE Vector Shape - Rect") {
        auto rect = std::make_shared<PLRect>(Vec2T<float>(100, 100), Vec2T<float>(0, 0), 0.0f);
        // Square corners unless the description says otherwise.
        rect->roundnessStream()->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
        return rect;
    }
    if (m == "ADBE Vector Shape - Ellipse")
        return std::make_shared<PLEllipse>(Vec2T<float>(0, 0), Vec2T<float>(0, 0));
    if (m == "ADBE Vector Shape - Star") {
        return std::make_shared<PLPolyStar>(kPLPolyStarStar, 5.0f, Vec2T<float>(0, 0), 50.0f,
                                            100.0f);
    }
    if (m == "ADBE Vector Shape - Group") return std::make_shared<PLPath>();
    return nullptr;
}

}  // namespace

// The item name "ADBE Vector Group" is not one of these: it names a child, while the two names
// here mark the groups that hold children.
bool ZE2_VectorConstructor::IsVectorContents(const std::string& groupMatchName) {
    return groupMatchName == kRootVectors || groupMatchName == kVectors;
}

void ZE2_VectorConstructor::ConstructItem(RenderLayer* layer, const JsonValue& child,
                                          const std::string& m, int index, PLGroup* target) {
    // The cast also yields null for a null layer, so both cases end here.
    auto* shapeLayer = dynamic_cast<RenderShapeLayer*>(layer);
    if (shapeLayer == nullptr) return;
    // The raw pointer does not own the group; it relies on the layer keeping its root group alive
    // during the call.
    if (target == nullptr) target = shapeLayer->rootShapeGroup().get();
    if (target == nullptr) return;
    // Past the table's count for the layer no more items are built: the one past it is enough
    // for the tree to be refused when it is weighed.
    if (!shapeLayer->admitsShapeItem()) return;
    if (m == "ADBE Vector Group") {
        auto group = std::make_shared<PLGroup>(shapeLayer);
        // The new group is also the context argument, so the vector items inside it have it as
        // their target; the other branches pass null, having no group of their own to fill.
        ZE2_StreamConstructor::ConstructNamedStream(layer, group->streamGroup(), child,
                                                    group.get());
        target->addGroup(group, index);
    } else if (std::shared_ptr<PLPath> path = makePath(m)) {
        ZE2_StreamConstructor::ConstructNamedStream(layer, path->streamGroup(), child, nullptr);
        // Point counts are held as the Bodymovin reader holds them: the count sizes the
        // star's outline.
        auto* star = dynamic_cast<PLPolyStar*>(path.get());
        // Has to follow the filling step, because the keys to be limited come from the node. The
        // null test comes first, so other paths never reach the call.
        if (star != nullptr && PLPolyStar::HoldPointKeys(*star->pointsStream())) {
            ZELogWarn("Star point counts above %lld are limited",
                      static_cast<long long>(WorkLimits::kMaxStarPoints));
        }
        target->addPath(path, index);
    } else if (std::shared_ptr<PLBrush> brush = makeBrush(m)) {
        ZE2_StreamConstructor::ConstructNamedStream(layer, brush->streamGroup(), child, nullptr);
        target->addBrush(brush, index);
    } else if (m == PLTrimEffector::kMatchName || m == PLRepeatEffector::kMatchName) {
        // Only the two names tested above get here; an empty result adds nothing and logs nothing.
        std::shared_ptr<PLEffector> effector = PLEffector::Create(m);
        if (!effector) return;
        ZE2_StreamConstructor::ConstructNamedStream(layer, effector->streamGroup(), child, nullptr);
        target->addEffector(effector, index);
    } else {
        // The target stays unchanged, and indexes are not closed up: after a skipped child 1,
        // child 2 is still added with index 2.
        ZELogWarn("Vector item '%s' is not supported; skipped", m.c_str());
    }
}

// A kind other than the two tested builds nothing, without a warning.
void ZE2_VectorConstructor::ConstructRoot(RenderLayer* layer, const JsonValue& node, int kind) {
    auto* shapeLayer = dynamic_cast<RenderShapeLayer*>(layer);
    if (shapeLayer == nullptr || !shapeLayer->rootShapeGroup()) return;
    PLGroup& root = *shapeLayer->rootShapeGroup();
    if (kind == BaseStream::kIndexedGroup) {
        // Root serves twice: its contents receive the children, and it is the context group those
        // items are added to.
        ZE2_StreamConstructor::ConstructIndexedStream(layer, root.contents(), node, &root);
    } else if (kind == BaseStream::kNamedGroup) {
        ZE2_StreamConstructor::ConstructNamedStream(layer, root.streamGroup(), node, &root);
    }
}

}  // namespace Tolvane::Core
