// Malformed Bodymovin files: a hand-written set (self-containing precompositions, escaping and
// embedded asset names, stars of 0, negative and huge point counts, wrong member types, huge and
// negative numbers, deep nesting, truncation, text layers with wrong types, extreme values and
// missing fonts) and mutations of well-formed files from a fixed-seed generator. Every file
// builds and draws a frame, or fails to load with a log line; none crashes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Builds JSON text for small Bodymovin files and feeds each through the whole import path: written
// to disk, opened, modelled, turned into a render context and drawn at two times. The string
// helpers wrap a fragment in ever larger shells, shapes into a layer and layers into a file, and
// they paste their arguments in unchecked, which is how broken values get through. The handwritten
// list carries an expected result for each file by its position. The mutated files carry none, so
// for them the test is that the process survives, with a loose count of successes for the shape
// and precomposition seeds.
std::string file(const std::string& assets, const std::string& layers) {
    // Both arguments are JSON array text with their own brackets, unlike a bare list of members.
    // Frames 0 to 20 at 10 a second last 2 s, so both draws of the fixture fall inside the
    // composition.
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 32, "h": 32, "assets": )" + assets +
           R"(, "layers": )" + layers + "}";
}

// Gives the complete "layers" array with its one shape layer, so the result goes straight into
// file() as the second argument. The shapes given must be an array with its brackets.
std::string shapeLayer(const std::string& shapes) {
    return R"([{"ind": 1, "ty": 4, "ip": 0, "op": 20, "shapes": )" + shapes + "}]";
}

// The point count is taken as text so that literals such as 1e30 or 2147483648 reach the file
// digit for digit, with no C++ number type in between to round or wrap them. The fill after the
// star gives its outline something to paint.
std::string star(const std::string& points) {
    return shapeLayer(R"([{"ty": "sr", "sy": 1, "pt": {"k": )" + points +
                      R"(}, "or": {"k": 10}, "ir": {"k": 5}, "p": {"k": [16, 16]}},
                         {"ty": "fl", "c": {"k": [1, 1, 1]}}])");
}

// Each round opens an array and a group whose "it" is left waiting for a value, and the next round
// supplies it. For depth 2 the text is [{gr, it: [{gr, it: [rc, fl]}]}]. Each group adds two JSON
// levels, an array and an object, so a depth of 200 nests about 400 levels and tests the parser as
// well as the walk over groups.
std::string nestedGroups(int depth) {
    std::string shapes;
    for (int i = 0; i < depth; ++i) shapes += R"([{"ty": "gr", "it": )";
    shapes += R"([{"ty": "rc", "s": {"k": [4, 4]}}, {"ty": "fl", "c": {"k": [1, 0, 0]}}])";
    // One closing pair for each group opened above; the innermost array has already closed itself.
    // An unequal count would make the file fail as bad JSON before the nesting is ever tried.
    for (int i = 0; i < depth; ++i) shapes += "}]";
    return shapeLayer(shapes);
}

// A file with one text layer whose "t" is given, and a fonts list.
std::string textFile(const std::string& text, const std::string& fonts = "[]") {
    // The text is pasted in as the value of "t", so callers pass a complete object, while the
    // fonts list is an array with its brackets.
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 32, "h": 32, "assets": [],
        "fonts": {"list": )" +
           fonts + R"(}, "layers": [{"ind": 1, "ty": 5, "ip": 0, "op": 20,
        "ks": {"p": {"k": [2, 20, 0]}}, "t": )" +
           text + "}]}";
}

// A text document keyframe at frame t with the members given (JSON object text without braces).
std::string document(int t, const std::string& members) {
    // In this raw string \r stays as two characters, and the JSON parser turns them into a
    // carriage return inside the text. The members follow a comma, so an empty string here would
    // leave a trailing comma and invalid JSON.
    return R"({"t": )" + std::to_string(t) + R"(, "s": {"t": "Ab\rc", "s": 12, )" + members + "}}";
}

// The well-formed files the mutations start from.
const std::string kSeeds[] = {
    file(R"([{"id": "pre", "layers": [{"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8,
                                       "ip": 0, "op": 20}]}])",
         R"([{"ind": 1, "ty": 0, "refId": "pre", "w": 8, "h": 8, "ip": 0, "op": 20,
              "ks": {"p": {"k": [{"t": 0, "s": [0, 0, 0], "o": {"x": 0.3, "y": 0},
                                  "i": {"x": 0.7, "y": 1}, "to": [1, 0, 0], "ti": [0, 1, 0]},
                                 {"t": 10, "s": [16, 16, 0]}]}},
              "masksProperties": [{"mode": "a", "pt": {"k": [{"t": 0, "s": [{"c": true,
                  "v": [[0, 0], [8, 0], [8, 8]], "i": [[0, 0], [0, 0], [0, 0]],
                  "o": [[0, 0], [0, 0], [0, 0]]}]}, {"t": 10, "s": [{"c": true,
                  "v": [[0, 0], [4, 0], [4, 4]], "i": [[0, 0], [0, 0], [0, 0]],
                  "o": [[0, 0], [0, 0], [0, 0]]}]}]}}]},
             {"ind": 2, "ty": 4, "td": 1, "ip": 0, "op": 20, "shapes": [
                 {"ty": "el", "s": {"k": [10, 10]}, "p": {"k": [16, 16]}},
                 {"ty": "fl", "c": {"k": [1, 1, 1]}}]},
             {"ind": 3, "ty": 1, "tt": 1, "sc": "#00ff00", "sw": 32, "sh": 32, "ip": 0, "op": 20,
              "sr": 2, "st": 5}])"),
    file("[]", shapeLayer(R"([{"ty": "gr", "it": [
        {"ty": "sh", "ks": {"k": {"c": true, "v": [[0, 0], [10, 0], [10, 10]],
                                  "i": [[0, 0], [-2, 0], [0, 0]], "o": [[2, 0], [0, 0], [0, 0]]}}},
        {"ty": "rc", "s": {"k": [8, 8]}, "p": {"k": [20, 20]}, "r": {"k": 2}, "d": 3},
        {"ty": "sr", "sy": 2, "pt": {"k": 5}, "or": {"k": 6}, "p": {"k": [8, 24]}},
        {"ty": "st", "c": {"k": [0, 0, 1]}, "w": {"k": 2}, "lc": 2, "lj": 1, "ml": 4},
        {"ty": "gf", "t": 2, "s": {"k": [0, 0]}, "e": {"k": [32, 32]}, "h": {"k": 10},
         "a": {"k": 30}, "g": {"p": 2, "k": {"k": [{"t": 0, "s": [0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0.5]},
                                                    {"t": 10, "s": [0, 0, 1, 0, 1, 1, 0, 0]}]}}},
        {"ty": "gs", "w": {"k": 1}, "g": {"p": 1, "k": {"k": [0, 1, 1, 1]}}},
        {"ty": "tr", "p": {"k": [1, 1]}, "s": {"k": [90, 90]}, "r": {"k": 10}, "o": {"k": 90}}]}])")),
};

// Well-formed files with a text layer that the text mutations start from.
const std::string kTextSeeds[] = {
    textFile("{\"d\": {\"k\": [" + document(0, R"("f": "F", "fc": [1, 0, 0], "tr": 10)") + ", " +
                 document(5, R"("ps": [0, 0], "sz": [30, 30], "j": 2, "lh": 14)") +
                 R"(]}, "a": [{"s": {"r": 1, "b": 1, "sh": 2, "s": {"k": [{"t": 0, "s": [0],
                     "o": {"x": 0.5, "y": 0}, "i": {"x": 0.5, "y": 1}}, {"t": 10, "s": [100]}]},
                     "e": {"k": 100}, "o": {"k": 0}},
                     "a": {"o": {"k": 0}, "p": {"k": [0, -5, 0]}, "fc": {"k": [0, 1, 0, 1]},
                           "t": {"k": 20}, "sk": {"k": 10}}}]})",
             R"([{"fName": "F", "fFamily": "DejaVu Sans", "fStyle": "Book"}])"),
};

// Malformed files written by hand.
std::vector<std::string> handWritten() {
    // Order matters: the test tells the files that must load from those that must not by position
    // alone. The two that fail have to stay at the end, and a new file that should build goes
    // before them. Being malformed is no excuse for failing to load: every file ahead of the last
    // two is expected to give an output texture.
    return {
        // A precomposition that shows itself, directly and through another.
        file(R"([{"id": "a", "layers": [{"ind": 1, "ty": 0, "refId": "a", "w": 8, "h": 8}]}])",
             R"([{"ind": 1, "ty": 0, "refId": "a", "w": 8, "h": 8}])"),
        file(R"([{"id": "a", "layers": [{"ind": 1, "ty": 0, "refId": "b"}]},
                 {"id": "b", "layers": [{"ind": 1, "ty": 0, "refId": "a"}]}])",
             R"([{"ind": 1, "ty": 0, "refId": "b"}])"),
        // Escaping, absolute and embedded asset names.
        file(R"([{"id": "i", "u": "../../", "p": "etc/passwd"}, {"id": "j", "u": "/", "p": "x"},
                 {"id": "k", "u": "", "p": "data:image/png;base64,iVBORw0KGgo=", "e": 1}])",
             R"([{"ind": 1, "ty": 2, "refId": "i"}, {"ind": 2, "ty": 2, "refId": "j"},
                 {"ind": 3, "ty": 2, "refId": "k"}])"),
        // Stars of 0, negative, fractional and huge point counts.
        file("[]", star("0")),
        file("[]", star("-5")),
        file("[]", star("0.5")),
        file("[]", star("1e30")),
        file("[]", star("2147483648")),
        // Wrong member types everywhere.
        file(R"([{"id": 5, "w": "x"}, {"id": "x", "layers": [7, "y"]}])",
             R"([{"ind": "1", "ty": "4", "ks": [], "shapes": {},
              "masksProperties": {}, "ef": "x", "sy": 7, "tm": [], "pe": 1, "t": []}])"),
        file("[]", shapeLayer(R"([{"ty": "rc", "s": "big", "p": [1, 2], "r": {"k": "x"}},
                                  {"ty": "fl", "c": {"k": {"x": 1}}, "o": {"k": [[1]]}},
                                  {"ty": "gf", "g": {"p": "2", "k": {"k": [[0, 1]]}}},
                                  {"ty": "gf", "g": {"p": 9, "k": {"k": [0, 1]}}},
                                  {"ty": "sh", "ks": {"k": [{"t": 0, "s": 5}, {"t": "x"}]}},
                                  {"ty": "sh", "ks": {"k": {"v": [[0]], "i": [[]], "o": [1]}}}])")),
        // Huge and negative numbers.
        file("[]", R"([{"ind": -2147483648, "ty": 1, "sc": "#fff", "sw": -5, "sh": 2147483647,
                        "st": -1e308, "ip": 1e308, "op": -1e308, "sr": -1e-300, "parent": 7,
                        "bm": -2147483648, "tt": 99, "ks": {"s": {"k": [1e30, -1e30, 0]},
                        "r": {"k": 1e308}, "o": {"k": -1e9}}}])"),
        file("[]", shapeLayer(R"([{"ty": "rc", "s": {"k": [1e9, 1e9]}, "p": {"k": [-1e9, 0]}},
                                  {"ty": "st", "c": {"k": [1, 1, 1]}, "w": {"k": 1e9}, "bm": -3,
                                   "lc": -1, "lj": 1e9, "ml": -1e308}])")),
        file("[]", shapeLayer(R"([{"ty": "el", "s": {"k": [{"t": 0, "s": [0, 0], "h": 1e40},
                                   {"t": -1e308, "s": [1e20, 1]}, {"t": 1e308, "s": [4, 4]}]}},
                                  {"ty": "fl", "c": {"k": [1, 1, 1]}}])")),
        // Deep nesting of groups, and of arrays inside a value.
        file("[]", nestedGroups(200)),
        file("[]", shapeLayer(R"([{"ty": "fl", "c": {"k": )" + std::string(400, '[') +
                              std::string(400, ']') + "}}]")),
        // Text layers: wrong member types in documents, animators and selectors.
        textFile(R"({"d": {"k": {"t": 0}}, "a": {"x": 1}})"),
        textFile(R"({"d": [], "a": [{"s": [], "a": []}, {"s": {"r": "2", "b": 1e40, "sh": -7,
                     "rn": {}, "s": 5, "e": [], "xe": "x"}, "a": {"o": 5, "p": {"k": "x"},
                     "fc": {"k": {"r": 1}}, "t": {"k": [[]]}, "bl": 3}}, 5, [], {}]})"),
        textFile(R"({"d": {"k": [{"t": "0", "s": []}, {"t": 0, "s": {"t": ["x"], "s": "big",
                     "f": 5, "fc": "red", "sc": [1], "j": "c", "tr": {}, "lh": [], "of": 2,
                     "ps": "x", "sz": {}}}, {"t": 5, "s": 7}, null]}})"),
        // Huge, tiny and negative sizes, spacings, boxes and animator values.
        textFile("{\"d\": {\"k\": [" + document(0, R"("s": 1e30, "tr": 1e308, "lh": -1e308)") +
                 ", " + document(5, R"("s": 1e-30, "tr": -1e308, "lh": 1e308)") + ", " +
                 document(10, R"("s": -40, "sw": 1e30, "sc": [1, 1, 1])") + ", " +
                 document(11, R"("ps": [1e20, -1e20], "sz": [1e20, 1e20])") + ", " +
                 document(12, R"("ps": [-2147483648, 2147483647], "sz": [4294967295, 1])") +
                 R"(]}, "a": [{"s": {"r": 2, "b": 99, "sh": 99, "s": {"k": -1e308},
                     "e": {"k": 1e308}, "o": {"k": 1e308}, "a": {"k": -1e308}},
                     "a": {"t": {"k": 1e308}, "s": {"k": [1e30, 1e30, 100]}, "r": {"k": 1e308},
                     "p": {"k": [-1e30, 1e30, 0]}, "ls": {"k": [0, -1e30]},
                     "sw": {"k": 1e30}, "sk": {"k": 1e308}, "o": {"k": -1e9}}}]})"),
        // Fonts that are missing from the list, or whose files are missing or escape the folder.
        textFile("{\"d\": {\"k\": [" + document(0, R"("f": "Nowhere")") + ", " +
                     document(4, R"("f": "Up")") + ", " + document(8, R"("f": "Abs")") + ", " +
                     document(12, R"("f": "Gone")") + "]}}",
                 R"([{"fName": "Up", "fFamily": "Up", "fPath": "../../etc/passwd"},
                     {"fName": "Abs", "fFamily": "Abs", "fPath": "/usr/share/fonts"},
                     {"fName": "Gone", "fFamily": "Gone Family", "fStyle": "Bold",
                      "fPath": "fonts/gone.ttf"}, {"fName": "", "fFamily": "Empty"}, 5])"),
        // Frame rate 0 and a truncated file fail to load.
        R"({"fr": 0, "w": 8, "h": 8, "op": 10, "layers": [{"ind": 1, "ty": 1, "sw": 8, "sh": 8}]})",
        R"({"fr": 10, "w": 8, "h": 8, "op": 10, "layers": [{"ind": 1, "ty": 1, "sw)",
    };
}

// Fixed-seed mutations of the seeds: truncations, numbers replaced by extreme ones, values
// replaced by values of other types, names replaced by escaping or self-referencing ones.
template <size_t N>
std::vector<std::string> mutations(const std::string (&seeds)[N], size_t count) {
    // The standard fixes the output of mt19937 for a given seed, but not that of its
    // distributions. Drawing with plain % therefore gives the same files with each standard
    // library. Adding, removing or reordering a draw changes every file that follows.
    std::mt19937 random(20261213u);
    // This also finds digits inside strings: "5.7.4" gives 5.7 and 4, and "#ff0000" gives 0000.
    // Putting "x" with its quotes there ends the string early, so some edits break the JSON syntax
    // and not just a value.
    const std::regex number(R"(-?\d+(\.\d+)?([eE][-+]?\d+)?)");
    // The quotes belong to the match, so only whole strings count and the replacements bring their
    // own quotes. Keys match as well as values: "a" is a mask mode in one place and a member name
    // in another, so an edit can also rename a member.
    const std::regex name(R"re("(pre|a|#[0-9a-f]+|rc|el|sr|gr|fl|st|gf|gs|sh|tr)")re");
    // Several of these sit just past a type's range: 2147483648 and -2147483649 are one beyond a
    // signed 32-bit integer and 4294967296 is one beyond an unsigned one. 1e308 fits a double but
    // not a float, and 1e-300 becomes 0 as a float.
    const char* extremes[] = {"1e308", "-1e308", "2147483648", "-2147483649", "-1",
                              "0",     "1e-300", "4294967296", "0.5",         "99999999"};
    const char* others[] = {"\"x\"", "[]", "{}", "null", "true", "[[1]]", "{\"k\": {}}"};
    const char* names[] = {"\"../x\"", "\"/etc\"", "\"pre\"", "\"\"", "\"data:x\"", "\"sr\""};
    std::vector<std::string> out;
    // Seeds are taken in turn, so 240 files from two seeds make 120 of each.
    for (size_t i = 0; i < count; ++i) {
        const std::string& seed = seeds[i % N];
        std::string text = seed;
        // One to three edits, each applied to the result of the one before. A file can still end
        // up equal to its seed, for instance when a 0 is replaced by 0.
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const unsigned kind = random() % 4;
            if (kind == 0) {
                // The length kept runs from 0 to the whole text. The + 1 makes the full length
                // possible and also keeps the divisor above 0 once an earlier cut has left the
                // text empty.
                text = text.substr(0, random() % (text.size() + 1));
                continue;
            }
            // Kinds 1 and 2 both aim at numbers and differ only in what they put there; kind 3
            // aims at names.
            const std::regex& pattern = kind == 3 ? name : number;
            std::vector<std::pair<size_t, size_t>> spans;
            // The matches are collected anew for each edit, since the one before may have moved or
            // removed them. They are kept as offsets because the iterators point into the text
            // that is about to change.
            for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
                 it != std::sregex_iterator(); ++it) {
                spans.emplace_back(it->position(), it->length());
            }
            // A short cut can leave nothing to match, and the choice below would then take a
            // remainder by 0. The edit is dropped and the file keeps the ones it already has.
            if (spans.empty()) continue;
            const auto& span = spans[random() % spans.size()];
            // The divisors 10, 7 and 6 are the lengths of the three tables and must change with
            // them: too large reads past the end, too small never picks the last entries.
            const char* replacement = kind == 1   ? extremes[random() % 10]
                                      : kind == 2 ? others[random() % 7]
                                                  : names[random() % 6];
            // With kind 2 and the entry [], "sw": 8 becomes "sw": []. With kind 3 the quotes go
            // too, so "refId": "pre" can become "refId": "../x".
            text.replace(span.first, span.second, replacement);
        }
        out.push_back(std::move(text));
    }
    return out;
}

class BodymovinMalformed : public GLTest {
protected:
    // Loads text and draws a frame when it built; true when it built.
    bool loadAndDraw(const std::string& text) {
        // Every call writes the same name, so a test's files go through one folder one after
        // another.
        mFolder.write("data.json", text);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        // A file may be turned down at three stages: here, by the config, or by the context. Each
        // is an ordinary false and no test failure, because only the caller knows what to expect.
        // The reader has to be checked before it is moved into the config.
        if (!opened.reader) return false;
        Config config(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        if (!config.isValid()) return false;
        // The context is given a pointer to the config, so the config is declared first and
        // thereby destroyed last.
        RenderContext context(&config, mGL->context(), false, 0, -1);
        if (!context.valid()) return false;
        // One context draws both times. At 10 frames a second 0.55 s is frame 5.5: between the
        // seeds' keyframes at 0 and 10, where values are interpolated, and past the second text
        // document at 5.
        for (double seconds : {0.0, 0.55}) context.draw(nullptr, TimeUnit(seconds, 10.0));
        return context.getOutputTexture() != nullptr;
    }

    TemplateFolder mFolder;
};

TEST_F(BodymovinMalformed, HandWrittenFilesBuildOrFailCleanly) {
    const std::vector<std::string> files = handWritten();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // With 22 files, index 19 gives 21 < 22 and must build, while 20 gives 22 < 22 and must
        // not. Adding on the left avoids subtracting from an unsigned size.
        const bool built = loadAndDraw(files[i]);
        // Only the last two cannot be loaded.
        EXPECT_EQ(built, i + 2 < files.size());
    }
}

TEST_F(BodymovinMalformed, MutatedFilesNeverCrash) {
    // The seeds themselves must build first; otherwise a mutation that fails would say nothing
    // about the edit made to it.
    for (const std::string& seed : kSeeds) EXPECT_TRUE(loadAndDraw(seed));
    size_t built = 0;
    const std::vector<std::string> files = mutations(kSeeds, 240);
    for (size_t i = 0; i < files.size(); ++i) {
        // The trace is the file's whole text, so a failure reported in this scope can be
        // reproduced without running the generator.
        SCOPED_TRACE(files[i]);
        if (loadAndDraw(files[i])) ++built;
    }
    // Most mutations leave a file that still builds; truncations do not.
    EXPECT_GT(built, 0u);
    // Together the bounds show that both outcomes occur: some files get as far as drawing and at
    // least one is turned down. An exact count would tie the test to every detail of the generator
    // and the reader.
    EXPECT_LT(built, files.size());
}

TEST_F(BodymovinMalformed, MutatedTextFilesNeverCrash) {
    for (const std::string& seed : kTextSeeds) EXPECT_TRUE(loadAndDraw(seed));
    for (const std::string& text : mutations(kTextSeeds, 120)) {
        SCOPED_TRACE(text);
        // The result is ignored on purpose, as a mutated text file may build or not; getting
        // through the loop is what is tested.
        loadAndDraw(text);
    }
}

}  // namespace
