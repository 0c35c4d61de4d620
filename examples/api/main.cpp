// Exports a template to an MP4 with its replaceable photo replaced by an image of your own:
//
//   export-photo TEMPLATE_FOLDER IMAGE OUT.mp4
//
// The steps every application takes: open the template, hand it the user's file, create the
// exporter, commit (which builds the render tree), start, and wait for the delegate. The
// exporter reports on the process's main queue; this program serves that queue from its own
// main thread, so the delegate's methods run here, one at a time.
#include <tolvane/MainQueue.h>
#include <tolvane/TLCommon.h>
#include <tolvane/TLTemplate.h>
#include <tolvane/TLTemplateRender.h>
#include <tolvane/TLTemplateRenderDelegate.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class ExportWatcher : public TLTemplateRenderDelegate {
public:
    void templateRenderStarted() override { std::printf("exporting\n"); }
    void templateRenderProgress(float progress) override {
        const int percent = static_cast<int>(progress * 100);
        if (percent / 10 != mShownTenth) {
            mShownTenth = percent / 10;
            std::printf("%d%%\n", percent);
        }
    }
    void templateRenderFinished(const std::string& path) override {
        std::printf("wrote %s\n", path.c_str());
        mDone = true;
        mWritten = true;
    }
    void templateRenderFailed(const ZEError& error) override {
        std::fprintf(stderr, "export failed: %s\n", error.message().c_str());
        mDone = true;
    }
    void templateRenderCancelled() override { mDone = true; }

    bool done() const { return mDone; }
    bool written() const { return mWritten; }

private:
    int mShownTenth = -1;
    bool mDone = false;
    bool mWritten = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: export-photo TEMPLATE_FOLDER IMAGE OUT.mp4\n");
        return 2;
    }
    const std::string folder = argv[1], image = argv[2], output = argv[3];
    // Warnings and errors of the engine (its default); 3 would add its informational lines.
    TLCommon::setLogLevel(4);
    // This thread serves the main queue (before anything is posted to it).
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    mainQueue.setDrainedByHost(true);

    std::shared_ptr<TLTemplate> movie = TLTemplate::create(folder, TLTemplate::kTypeRender);
    if (!movie || !movie->isVaild()) {
        std::fprintf(stderr, "%s holds no template\n", folder.c_str());
        return 1;
    }
    // The user's files fill the template's replaceable assets in order: here its one photo.
    movie->setReplaceableFilePaths({image});

    std::shared_ptr<TLTemplateRender> exporter =
        TLTemplateRender::create(movie, TLTemplateRender::templateMusicPath(*movie));
    if (!exporter) return 1;
    exporter->setOutputPath(output);
    auto watcher = std::make_shared<ExportWatcher>();
    exporter->setDelegate(watcher);
    if (!movie->commit() || !exporter->start()) {
        std::fprintf(stderr, "cannot start the export of %s\n", folder.c_str());
        return 1;
    }
    while (!watcher->done()) mainQueue.drain(std::chrono::milliseconds(100));
    exporter->waitUntilDone();
    return watcher->written() ? 0 : 1;
}
