// A shape-group item that rewrites the polylines of the paths before it in its group, every
// frame after they were flattened: trim paths and the repeater. The group hands the effector its
// path list, then calls prepareForTime and applyEffect; the brushes after it paint what it left.
//
// Used on the thread that draws the render tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class PLPath;

class PLEffector : public NamedStreamCollector {
public:
    // The effector for a template match name; empty for any other name.
    static std::shared_ptr<PLEffector> Create(const std::string& matchName);

    explicit PLEffector(const char* matchName);
    PLEffector& operator=(const PLEffector&) = delete;
    ~PLEffector() override;

    virtual void runEffector() = 0;
    virtual void prepareForTime(const TimeUnit& time) = 0;
    virtual std::shared_ptr<PLEffector> copy() const = 0;

    // Inserts at index when it is a position of the list, otherwise appends.
    void addPath(const std::shared_ptr<PLPath>& path, int index);
    // Removes the entry at index, or the last one when index is not a position of the list.
    void removePath(int index);
    void setPaths(std::vector<std::shared_ptr<PLPath>> paths);
    void clearPaths();
    const std::vector<std::shared_ptr<PLPath>>& paths() const { return mPaths; }
    // The listed paths' ids, concatenated.
    std::string currentPathListId() const;
    // Whether the listed paths are paths, in order (compared by id).
    bool holdsPaths(const std::vector<std::shared_ptr<PLPath>>& paths) const;

    // Marks the effector changed when a path changed, runs it, passes a change on to every path
    // and clears the effector's change state. An unchanged effector over unchanged paths cuts
    // the same polylines again without marking the paths, so their meshes stay.
    void applyEffect();

protected:
    // Copies of the listed paths.
    PLEffector(const PLEffector& other);

    std::vector<std::shared_ptr<PLPath>> mPaths;
};

}  // namespace Tolvane::Core
