// The one place where a file name taken from a template description becomes a path.
//
// Templates are downloaded content, so every name they give (assets, image sequences, presets,
// data files, fonts, Bodymovin "u" + "p") is resolved here: relative to the template folder only,
// no absolute names, no ".." component, no NUL character, and the resolved file must lie inside
// the folder once symbolic links are followed. A refused name behaves as a missing file: the
// result is empty and one warning is logged. Names that exist nowhere are returned as their
// (lexically safe) path inside the folder, so that callers report them missing as usual.
//
// Paths that the application gives (user files, replacement files) are not template names and do
// not go through this class.
//
// A resolver made with a loaded template's log (Config::resolver) records there every path it
// gives out, so that the application can learn which files the template reads
// (TemplateFileLog); the one-shot Resolve records nothing.
#pragma once

#include <memory>
#include <string>

namespace Tolvane::Core {

class TemplateFileLog;

class TemplatePathResolver {
public:
    // folder: the template folder; a trailing "/" is optional. log, when given, records every
    // path given out.
    explicit TemplatePathResolver(std::string folder,
                                  std::shared_ptr<TemplateFileLog> log = nullptr);

    const std::string& folder() const { return mFolder; }

    // The path of a template-supplied name (such as "assets/img_0.png") inside the folder, or an
    // empty string when the name is refused. With a sub-folder ("assets/"), the name is taken
    // relative to it: the name itself must pass the checks, and the result must still lie inside
    // the template folder.
    std::string resolve(const std::string& name,
                        const std::string& subfolder = std::string()) const;

    // As resolve, but a name that is not in the template folder may also be found in the font
    // folder the application set (fontFolder; empty means none).
    std::string resolveFont(const std::string& name, const std::string& fontFolder) const;

    // A Bodymovin asset: folder part "u" and file name "p". A URI in either ("https://...",
    // "file:///...", an embedded "data:" image, which the Bodymovin builder decodes itself) is
    // refused with a log line: only files of the template folder are read here.
    std::string resolveBodymovinAsset(const std::string& u, const std::string& p) const;

    // True when the name passes the textual checks: not empty, relative, no NUL, no ".."
    // component.
    static bool IsSafeRelativeName(const std::string& name);

    // One-shot form of resolve.
    static std::string Resolve(const std::string& folder, const std::string& name,
                               const std::string& subfolder = std::string());

private:
    // The checked path of subfolder + name under base, or empty when refused; logs the refusal.
    static std::string resolveIn(const std::string& base, const std::string& subfolder,
                                 const std::string& name);

    // The path given out, recorded in the log when there is one.
    std::string noted(std::string path) const;

    std::string mFolder;  // always ends in "/" unless empty
    std::shared_ptr<TemplateFileLog> mLog;
};

}  // namespace Tolvane::Core
