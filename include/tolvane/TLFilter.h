// TLFilter: a colour-filter template (a template folder of the filter kind, type bit 4) that a
// bound TLTemplate lays over its whole picture (TLTemplate::setFilter, preloadFilter,
// transitToFilter). Application's thread.
//
// The engine shares the filter's description (getConfig) and keeps it for as long as the filter
// is shown, so the object may be let go of at any time.
#pragma once

#include <memory>
#include <string>

namespace Tolvane::Core {
class Config;
}  // namespace Tolvane::Core

class TLFilter {
public:
    // Reads the folder in full; null, with "TLFilter: config is not match" in the log, when it
    // holds no valid template of the filter kind.
    static std::shared_ptr<TLFilter> create(const std::string& folder);
    ~TLFilter();
    TLFilter(const TLFilter&) = delete;
    TLFilter& operator=(const TLFilter&) = delete;

    // The template's description and version texts.
    const std::string& name() const { return mName; }
    const std::string& version() const { return mVersion; }
    // 1 when the template is newer than the core in major or minor number, -1 when older, else 0.
    int compareWithCurrentVersion() const;
    // The opacity last given through TLTemplate::setFilterAlpha (0 at creation).
    float alpha() const { return mAlpha; }
    void setAlpha(float alpha) { mAlpha = alpha; }

    const std::shared_ptr<Tolvane::Core::Config>& getConfig() const { return mConfig; }

private:
    explicit TLFilter(std::shared_ptr<Tolvane::Core::Config> config);

    std::shared_ptr<Tolvane::Core::Config> mConfig;
    float mAlpha = 0.0f;
    std::string mName;
    std::string mVersion;
};
