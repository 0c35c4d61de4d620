/*
 * Links the open scopes of a thread into a stack through the scope objects themselves: the
 * constructor pushes, the destructor pops, and current walks outward from the innermost to build a
 * name.
 */
#include "Render/GPU/DrawingScope.h"

namespace Tolvane::Core {

namespace {

thread_local DrawingScope* tInnermost = nullptr;

std::string precomposition(const std::string& name) {
    return "the precomposition \"" + name + "\"";
}

}  // namespace

DrawingScope::DrawingScope(Kind kind, const std::string& name)
    : mKind(kind), mName(name), mOuter(tInnermost) {
    tInnermost = this;
}

DrawingScope::~DrawingScope() { tInnermost = mOuter; }

std::string DrawingScope::current() {
    const DrawingScope* scope = tInnermost;
    if (scope == nullptr) return "the frame";
    switch (scope->mKind) {
        case Kind::kMainComposition:
            return "the main composition";
        case Kind::kPrecomposition:
            return precomposition(scope->mName);
        case Kind::kLayer:
            break;
    }
    // A layer is named with the composition it belongs to, the nearest one open around it.
    const DrawingScope* comp = scope->mOuter;
    while (comp != nullptr && comp->mKind == Kind::kLayer) comp = comp->mOuter;
    // Layers in between are skipped: layer 3 inside layer 1 inside precomposition "X" gives "its
    // layer 3 in the precomposition "X"".
    const std::string layer = "its layer " + scope->mName;
    if (comp == nullptr || comp->mKind == Kind::kMainComposition) return layer;
    return layer + " in " + precomposition(comp->mName);
}

}  // namespace Tolvane::Core
