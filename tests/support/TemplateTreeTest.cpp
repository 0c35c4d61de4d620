/*
 * Opens the written folder as a template, hands its reader to a Config and builds a render context
 * over that on the test's GL context. The template's files must be in place before open() is
 * called.
 */
#include "support/TemplateTreeTest.h"

#include <gtest/gtest.h>

#include <utility>

#include "Render/Import/ReaderOptions.h"
#include "Render/Import/TemplateOpener.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

std::unique_ptr<RenderContext> TemplateTreeTest::open(float resolutionRatio) {
    OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
    EXPECT_TRUE(opened.reader);
    if (!opened.reader) return nullptr;
    // The context is given a raw pointer to this Config, so the fixture owns it and earlier
    // contexts stay usable after another open().
    mConfigs.push_back(
        std::make_unique<Config>(mFolder.folder() + "/", opened.type, std::move(opened.reader)));
    if (resolutionRatio != 1.0f)
        mConfigs.back()->getSettings()->setResolutionRatio(resolutionRatio);
    auto context =
        std::make_unique<RenderContext>(mConfigs.back().get(), mGL->context(), false, 0, -1);
    EXPECT_TRUE(context->valid());
    return context;
}

}  // namespace TolvaneTest
