/*
 * Opens a template folder and hands it out as a filter when its config is valid and its type
 * carries the filter bit; otherwise the caller gets null and a log line. The filter keeps the
 * config and takes its description and version once, at construction.
 */
#include "tolvane/TLFilter.h"

#include "Render/Foundation/VersionManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/TemplateOpener.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::Config;

namespace {

constexpr int kErrorLevel = 5;

}  // namespace

std::shared_ptr<TLFilter> TLFilter::create(const std::string& folder) {
    Tolvane::Core::ReaderOptions options;
    options.prefixNames = true;
    Tolvane::Core::OpenedTemplate opened = Tolvane::Core::TemplateOpener::Open(folder, options);
    auto config = std::make_shared<Config>(folder, opened.type, std::move(opened.reader));
    // The type is a set of bits, so a template that carries others beside the filter bit is
    // accepted too.
    if (!config->isValid() || (config->templateType() & Tolvane::Core::TemplateTypeFilter) == 0) {
        TLCommon::printLog("TLFilter: config is not match", kErrorLevel);
        return nullptr;
    }
    return std::shared_ptr<TLFilter>(new TLFilter(std::move(config)));
}

// The name and version are read through mConfig because the parameter has been moved from by then,
// so mConfig must stay declared before them in the class.
TLFilter::TLFilter(std::shared_ptr<Config> config)
    : mConfig(std::move(config)), mName(mConfig->description()), mVersion(mConfig->version()) {}

TLFilter::~TLFilter() = default;

int TLFilter::compareWithCurrentVersion() const {
    return Tolvane::Core::VersionManager::compareVersion(mVersion, TLTemplate::getCoreVersion(),
                                                         false);
}
