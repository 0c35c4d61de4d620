// What an editor moves in a collage layout: a point that can be dragged by a delta or placed.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class MoveablePoint {
public:
    virtual ~MoveablePoint() = default;
    virtual void movePositionBy(const Vec2T<float>& delta) = 0;
    virtual void setPosition(const Vec2T<float>& point) = 0;
    virtual void toJson(JsonWriter& writer) const = 0;
};

}  // namespace Tolvane::Core
