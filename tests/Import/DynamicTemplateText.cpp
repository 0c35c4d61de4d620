/*
 * Serialises one DynamicTemplate into JSON in either of two dialects, with a ze2 flag handed down
 * from the two public functions to each place where the dialects differ. text() writes the header
 * and offsets, then the parts through comp() and layer(), and last the source compositions and the
 * asset table. Keys tie these together: for source "sa", a part's layer refers to "k_sa", that
 * asset names composition "sa", and its layer shows "img_sa". The prefixes must therefore match
 * wherever they are built.
 */
#include "DynamicTemplateText.h"

#include <set>

namespace TolvaneImportTest {

namespace {

// Nothing is escaped, so names and keys must not contain quotes, backslashes or control
// characters.
std::string quote(const std::string& s) { return "\"" + s + "\""; }

// The set makes a source shared by several parts yield one composition and one pair of assets, in
// sorted order.
std::set<std::string> allSources(const DynamicTemplate& t) {
    std::set<std::string> names;
    for (const auto* list : {&t.entrance, &t.segments, &t.exit}) {
        for (const DynamicPart& part : *list)
            names.insert(part.sources.begin(), part.sources.end());
    }
    return names;
}

// Duplicates are kept, so a key listed in two parts gets two asset entries.
std::vector<std::string> relatedKeys(const DynamicTemplate& t) {
    std::vector<std::string> keys;
    for (const auto* list : {&t.entrance, &t.segments, &t.exit}) {
        for (const DynamicPart& part : *list)
            keys.insert(keys.end(), part.relatedUIKeys.begin(), part.relatedUIKeys.end());
    }
    return keys;
}

// Layer JSON in either dialect.
std::string layer(bool ze2, const std::string& source, int frames, const std::string& uiKey) {
    std::string text = "{";
    // ZE2 ranges are in seconds and ZE1 ranges in whole frames: 60 frames become 2.000000 or 60.
    if (ze2) {
        text +=
            "\"s\": " + quote(source) + ", \"r\": [0, 0, " + std::to_string(frames / 30.0) + "]";
    } else {
        text += "\"type\": 1, \"source\": " + quote(source) + ", \"range\": [0, 0, " +
                std::to_string(frames) + "]";
    }
    if (!uiKey.empty()) text += ", \"ui_key\": " + quote(uiKey);
    return text + "}";
}

// Every layer spans the whole part, and the duration stays in frames in both dialects.
std::string comp(bool ze2, const DynamicPart& part) {
    std::string layers;
    for (const std::string& source : part.sources) {
        layers +=
            (layers.empty() ? "" : ", ") + layer(ze2, "k_" + source, part.duration, source + "_ui");
    }
    for (const std::string& key : part.relatedUIKeys) {
        layers += (layers.empty() ? "" : ", ") + layer(ze2, key + "_asset", part.duration, key);
    }
    return "{\"name\": " + quote(part.name) +
           ", \"fps\": 30, \"duration\": " + std::to_string(part.duration) + ", \"layers\": [" +
           layers + "]}";
}

std::string text(bool ze2, const DynamicTemplate& t) {
    std::string json = "{\"type\": 2, \"fps\": 30, \"size\": [320, 180]";
    json += ze2 ? ", \"config_v\": 3" : ", \"config_v\": 2";
    std::string offsets;
    for (const auto* list : {&t.entrance, &t.segments, &t.exit}) {
        for (const DynamicPart& part : *list) {
            // A part with offset 0 gets no entry.
            if (part.offset)
                offsets += (offsets.empty() ? "" : ", ") + quote(part.name) + ": " +
                           std::to_string(part.offset);
        }
    }
    json += ", \"offsets\": {" + offsets + "}";
    // Only the first entrance and exit are written.
    if (!t.entrance.empty()) json += ", \"entrance\": " + comp(ze2, t.entrance[0]);
    if (!t.exit.empty()) json += ", \"exit\": " + comp(ze2, t.exit[0]);
    std::string segments;
    for (const DynamicPart& part : t.segments)
        segments += (segments.empty() ? "" : ", ") + comp(ze2, part);
    json += ", \"segments\": [" + segments + "]";

    std::string sources;
    std::string assets;
    for (const std::string& name : allSources(t)) {
        DynamicPart source;
        source.name = name;
        source.duration = 90;
        const std::string showing =
            "{" + std::string(ze2 ? "\"s\": " : "\"type\": 1, \"source\": ") +
            quote("img_" + name) + ", \"ui_key\": \"_source_img_\"" +
            (ze2 ? ", \"r\": [0, 0, " + std::to_string(t.showingFrames / 30.0) + "]"
                 : ", \"range\": [0, 0, " + std::to_string(t.showingFrames) + "]") +
            "}";
        // The std::string wrapper is needed because two string literals cannot be joined with +.
        sources += std::string(sources.empty() ? "" : ", ") + "{\"name\": " + quote(name) +
                   ", \"fps\": 30, \"duration\": 90, \"layers\": [" + showing + "]}";
        assets += std::string(assets.empty() ? "" : ", ") + "{\"key\": " + quote("k_" + name) +
                  ", \"type\": 3, \"name\": " + quote(name) +
                  "}, {\"key\": " + quote("img_" + name) + ", \"type\": 1, \"name\": \"x.png\"}";
    }
    // The leading comma is unconditional, so related keys require at least one source in the
    // template.
    for (const std::string& key : relatedKeys(t)) {
        assets += ", {\"key\": " + quote(key + "_asset") +
                  ", \"type\": 1, \"name\": " + quote(key + ".png") + "}";
    }
    json += ", \"sources\": [" + sources + "], \"assets\": [" + assets + "]}";
    return json;
}

}  // namespace

std::string dynamicZE1(const DynamicTemplate& t) { return text(false, t); }
std::string dynamicZE2(const DynamicTemplate& t) { return text(true, t); }

}  // namespace TolvaneImportTest
