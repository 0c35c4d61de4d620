// A GL test that builds render trees of a template folder it writes: open() builds a render
// context of the folder the way the host builds one (the template opened by its format, its
// description model kept for as long as the test runs).
#pragma once

#include <memory>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

namespace TolvaneTest {

class TemplateTreeTest : public GLTest {
protected:
    // A render context of mFolder's template, drawn at the resolution ratio; null (with a failed
    // expectation) when it cannot be opened.
    std::unique_ptr<Tolvane::Core::RenderContext> open(float resolutionRatio = 1.0f);

    TemplateFolder mFolder;
    std::vector<std::unique_ptr<Tolvane::Core::Config>> mConfigs;
};

}  // namespace TolvaneTest
