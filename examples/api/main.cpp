// Exports a template to an MP4 with its replaceable photo replaced by an image of your own:
//
//   export-photo TEMPLATE_FOLDER IMAGE OUT.mp4
//
// The steps every application takes: open the template, hand it the user's file, create the
// exporter, commit (which builds the render tree and applies the replacement), check that the
// replacement was applied, start, and wait for the delegate. The exporter reports on the
// process's main queue; this program serves that queue from its own main thread, so the
// delegate's methods run here, one at a time.
//
// The image is fitted into the photo's box whatever its size: "adapt_type" 2 shows all of it,
// centred, transparent where the aspects differ (1 would cover the box and crop what lies
// outside, 0 would show the image at its own size).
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

// A one-record replacement description: the image fitted into the asset's box.
std::string replacementFor(const std::string& image) {
    std::string quoted;
    for (const char c : image) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "[{\"main_file\": \"" + quoted + "\", \"attr\": {\"adapt_type\": 2}}]";
}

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
    // The records of a replacement description fill the template's replaceable assets in
    // order: here its one photo, fitted into the photo's box.
    movie->setReplaceableJson(replacementFor(image));

    std::shared_ptr<TLTemplateRender> exporter =
        TLTemplateRender::create(movie, TLTemplateRender::templateMusicPath(*movie));
    if (!exporter) return 1;
    exporter->setOutputPath(output);
    auto watcher = std::make_shared<ExportWatcher>();
    exporter->setDelegate(watcher);
    if (!movie->commit()) {
        std::fprintf(stderr, "cannot start the export of %s\n", folder.c_str());
        return 1;
    }
    // An image that cannot be read leaves the template's own photo: say so and export nothing.
    bool replaced = false;
    for (const TLReplaceRecord& record : movie->replaceRecords()) {
        if (record.applied) {
            replaced = true;
        } else {
            std::fprintf(stderr, "the photo was not replaced by %s: %s\n", image.c_str(),
                         record.reason.c_str());
        }
    }
    if (!replaced) {
        if (movie->replaceRecords().empty())
            std::fprintf(stderr, "%s has no replaceable photo\n", folder.c_str());
        return 1;
    }
    if (!exporter->start()) {
        std::fprintf(stderr, "cannot start the export of %s\n", folder.c_str());
        return 1;
    }
    while (!watcher->done()) mainQueue.drain(std::chrono::milliseconds(100));
    exporter->waitUntilDone();
    return watcher->written() ? 0 : 1;
}
