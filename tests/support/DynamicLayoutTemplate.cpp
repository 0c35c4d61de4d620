/*
 * Writes dynamic templates as JSON text in two dialects, one built on layer() and one on
 * ze1Layer(), with comp() shared by both. A part's layer names an asset key such as "k_s_a2", the
 * type 3 asset of that key names the composition "s_a2", and that composition shows the asset
 * "user". These links are plain strings, so a renamed composition needs its layer key and asset
 * changed with it. layoutDescription() makes the names itself and collects them while writing the
 * parts, then writes the matching sources and assets from that list.
 */
#include "support/DynamicLayoutTemplate.h"

namespace TolvaneTest::DynamicLayout {

namespace {

std::string partComp(const std::string& name, int sources, int frames,
                     std::vector<std::string>& names);

}  // namespace

std::string layer(const std::string& key, int x, int y, const std::string& uiKey, int frames) {
    // The counter runs on over all calls in the process, so ids stay distinct within a template,
    // but two calls with equal arguments give different texts.
    static int id = 0;
    // The range is in seconds, at the 30 fps that comp() writes: 30 frames give 1.000000 and 45
    // give 1.500000.
    std::string text = R"({"l": 0, "f": 5, "a": )" + std::to_string(++id) + R"(, "s": ")" + key +
                       R"(", "r": [0, 0, )" + std::to_string(frames / 30.0) + "]";
    if (!uiKey.empty()) text += R"(, "ui_key": ")" + uiKey + "\"";
    // The anchor point is at 0, so the position places the layer's top left corner rather than its
    // centre.
    text += R"(, "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", )"
            R"("g": 1, "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]}, )"
            R"({"m": "ADBE Position", "g": 0, "t": 1, "v": [)" +
            std::to_string(x) + ", " + std::to_string(y) + ", 0]}]}]}}";
    return text;
}

// The duration is in frames, unlike the range in layer(), so callers pass the same frame count to
// both. An empty layer list gives "layers": [].
std::string comp(const std::string& name, int w, int h, const std::vector<std::string>& layers,
                 int frames) {
    std::string list;
    for (const std::string& l : layers) list += (list.empty() ? "" : ", ") + l;
    return R"({"name": ")" + name + R"(", "fps": 30, "duration": )" + std::to_string(frames) +
           R"(, "size": [)" + std::to_string(w) + ", " + std::to_string(h) + R"(], "layers": [)" +
           list + "]}";
}

// The layer's key "user" resolves only if the template's asset list has an entry of that key,
// which both callers add.
std::string sourceComp(const std::string& name, int frames) {
    return comp(name, 16, 8, {layer("user", 0, 0, "_source_img_", frames)}, frames);
}

std::string description() {
    std::string assets;
    for (const char* name : {"s_in", "s_a1", "s_a2", "s_b", "s_out"}) {
        // The trailing comma of each entry is valid because the "user" entry follows.
        assets +=
            std::string(R"({"key": "k_)") + name + R"(", "type": 3, "name": ")" + name + "\"}, ";
    }
    assets += R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
              R"({"key": "green", "type": 4, "name": "#008000", "size": [32, 16]}, )"
              R"({"key": "white", "type": 4, "name": "#FFFFFF", "size": [4, 4]})";
    return R"({"config_v": 3, "type": 2, "uuid": "dynamic-assembly", "fps": 30, )"
           R"("size": [32, 16], "entrance": )" +
           comp("in", kWidth, kHeight, {layer("k_s_in", 0, 0)}) + R"(, "segments": [)" +
           comp("A", kWidth, kHeight, {layer("k_s_a1", 0, 0), layer("k_s_a2", 16, 0)}) + ", " +
           comp("B", kWidth, kHeight, {layer("k_s_b", 0, 0)}) + R"(], "exit": )" +
           comp("out", kWidth, kHeight, {layer("k_s_out", 0, 0)}) + R"(, "background": )" +
           comp("bg", kWidth, kHeight, {layer("green", 0, 0)}) + R"(, "foreground": )" +
           comp("fg", kWidth, kHeight, {layer("white", 28, 12)}) + R"(, "sources": [)" +
           sourceComp("s_in") + ", " + sourceComp("s_a1") + ", " + sourceComp("s_a2") + ", " +
           sourceComp("s_b") + ", " + sourceComp("s_out") + R"(], "assets": [)" + assets + "]}";
}

namespace {

// A ZE1 layer of the source key with its top left at (x, y), shown for 30 frames.
std::string ze1Layer(const std::string& key, int x, int y, const std::string& uiKey = "") {
    // This counter is separate from the one in layer() and gives the uuids "l1", "l2" and so on.
    static int id = 0;
    std::string text =
        R"({"type": 1, "uuid": "l)" + std::to_string(++id) + R"(", "source": ")" + key + "\"";
    if (!uiKey.empty()) text += R"(, "ui_key": ")" + uiKey + "\"";
    // Here the range is in frames, so 30 is one second, where layer() would write 1.
    return text + R"(, "range": [0, 0, 30], "transform": {"p": [)" + std::to_string(x) + ", " +
           std::to_string(y) + ", 0], \"a\": [0, 0, 0]}}";
}

std::string ze1Source(const std::string& name) {
    return comp(name, 16, 8, {ze1Layer("user", 0, 0, "_source_img_")});
}

// Names the sources after their part: "seg0" with 2 sources gives "seg0_s0" and "seg0_s1", both
// placed at (0, 0). They are appended to names, so successive calls build up one list for the
// whole template. With 0 sources the part is still written, without layers.
std::string partComp(const std::string& name, int sources, int frames,
                     std::vector<std::string>& names) {
    std::vector<std::string> layers;
    for (int i = 0; i < sources; ++i) {
        const std::string source = name + "_s" + std::to_string(i);
        names.push_back(source);
        layers.push_back(layer("k_" + source, 0, 0, "", frames));
    }
    return comp(name, kWidth, kHeight, layers, frames);
}

}  // namespace

// An entrance of 1, segments {2, 0} and no exit give the parts "in", "seg0" and "seg1" and the
// sources "in_s0", "seg0_s0" and "seg0_s1".
std::string layoutDescription(const Layout& layout) {
    std::vector<std::string> sources;
    std::string text = R"({"config_v": 3, "type": 2, "uuid": "dynamic-layout", "fps": 30, )"
                       R"("size": [32, 16])";
    // Zero counts as present: it writes an entrance without layers, while -1 leaves the key out.
    // The exit follows the same rule.
    if (layout.entrance >= 0)
        text += R"(, "entrance": )" + partComp("in", layout.entrance, layout.frames, sources);
    if (layout.exit >= 0)
        text += R"(, "exit": )" + partComp("out", layout.exit, layout.frames, sources);
    std::string segments;
    for (size_t i = 0; i < layout.segments.size(); ++i) {
        segments += (segments.empty() ? "" : ", ") +
                    partComp("seg" + std::to_string(i), layout.segments[i], layout.frames, sources);
    }
    text += R"(, "segments": [)" + segments + "]";
    // The keys have to repeat the segment names made above. Two segments with an offset of 5 give
    // {"seg0": 5, "seg1": 5}; an offset of 0 writes no "offsets" at all.
    if (layout.segmentOffset != 0) {
        std::string offsets;
        for (size_t i = 0; i < layout.segments.size(); ++i) {
            offsets += (offsets.empty() ? "\"seg" : ", \"seg") + std::to_string(i) +
                       "\": " + std::to_string(layout.segmentOffset);
        }
        text += R"(, "offsets": {)" + offsets + "}";
    }
    std::string assets = R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]})";
    // The backdrop has a length of its own, so it can be shorter or longer than the parts. The
    // green asset is added only here, where layers refer to it.
    if (layout.backdropFrames >= 0) {
        text += R"(, "background": )" +
                comp("bg", kWidth, kHeight, {layer("green", 0, 0, "", layout.backdropFrames)},
                     layout.backdropFrames) +
                R"(, "foreground": )" +
                comp("fg", kWidth, kHeight, {layer("green", 0, 0, "", layout.backdropFrames)},
                     layout.backdropFrames);
        assets += R"(, {"key": "green", "type": 4, "name": "#008000", "size": [32, 16]})";
    }
    std::string comps;
    // Each collected name gets both its composition and the "k_" asset through which the part's
    // layer finds it.
    for (const std::string& name : sources) {
        comps += (comps.empty() ? "" : ", ") + sourceComp(name, layout.frames);
        assets += R"(, {"key": "k_)" + name + R"(", "type": 3, "name": ")" + name + "\"}";
    }
    return text + R"(, "sources": [)" + comps + R"(], "assets": [)" + assets + "]}";
}

// Repeats the parts, names and positions of description(), so a change to one layout has to be
// made in both. In this dialect the composition assets carry a size and the colours have two
// leading alpha digits.
std::string ze1Description() {
    std::string assets;
    for (const char* name : {"s_in", "s_a1", "s_a2", "s_b", "s_out"}) {
        assets += std::string(R"({"key": "k_)") + name + R"(", "type": 3, "name": ")" + name +
                  R"(", "size": [16, 8]}, )";
    }
    assets += R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
              R"({"key": "green", "type": 4, "name": "#FF008000", "size": [32, 16]}, )"
              R"({"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [4, 4]})";
    return R"({"config_v": 2, "type": 2, "version": "1.5.0", "fps": 30, "size": [32, 16], )"
           R"("entrance": )" +
           comp("in", kWidth, kHeight, {ze1Layer("k_s_in", 0, 0)}) + R"(, "segments": [)" +
           comp("A", kWidth, kHeight, {ze1Layer("k_s_a1", 0, 0), ze1Layer("k_s_a2", 16, 0)}) +
           ", " + comp("B", kWidth, kHeight, {ze1Layer("k_s_b", 0, 0)}) + R"(], "exit": )" +
           comp("out", kWidth, kHeight, {ze1Layer("k_s_out", 0, 0)}) + R"(, "background": )" +
           comp("bg", kWidth, kHeight, {ze1Layer("green", 0, 0)}) + R"(, "foreground": )" +
           comp("fg", kWidth, kHeight, {ze1Layer("white", 28, 12)}) + R"(, "sources": [)" +
           ze1Source("s_in") + ", " + ze1Source("s_a1") + ", " + ze1Source("s_a2") + ", " +
           ze1Source("s_b") + ", " + ze1Source("s_out") + R"(], "assets": [)" + assets + "]}";
}

}  // namespace TolvaneTest::DynamicLayout
