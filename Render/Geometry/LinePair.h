// Two overlapping segment pieces whose crossing the curve intersection search refines.
#pragma once

namespace Tolvane::Core {

class Line;

struct LinePair {
    Line* left = nullptr;
    Line* right = nullptr;
};

}  // namespace Tolvane::Core
