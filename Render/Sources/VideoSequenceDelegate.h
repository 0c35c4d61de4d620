// What an application hears from a video sequence source, on the thread that reads it (the
// drawing thread, or a worker of the decode cache). Every method has a default, so an
// application overrides only what it needs. One delegate may serve several providers.
#pragma once

#include <string>

namespace Tolvane::Core {

class VideoSequenceDelegate {
public:
    virtual ~VideoSequenceDelegate() = default;

    // Before a file is opened for a read at localSeconds inside it; false keeps it closed (the
    // read then shows nothing new and still reports true).
    virtual bool willOpenFile(const std::string& path, double localSeconds) {
        (void)path;
        (void)localSeconds;
        return true;
    }
    // The provider left the file it had open.
    virtual void didCloseFile(const std::string& path) { (void)path; }
    // A provider using this delegate is being destroyed.
    virtual void didReleaseProvider() {}
};

}  // namespace Tolvane::Core
