// The one table of how much work a call may ask for: picture sides and pixels by kind of picture,
// frame counts and frame rates. Templates, media files and command lines come from outside; every
// size that decides an allocation is checked against this table before the allocation, so that a
// template claiming 1e9 x 1e9 pixels or 200 million frames fails the call at once instead of
// asking for gigabytes or running for days.
//
// Kinds of picture:
// - kPicture: a template's compositions and the frames drawn from them, decoded images and video
//   frames, PNG files written. 16384 is the largest texture side of the GL drivers we run on;
//   8192 x 8192 pixels are 256 MB of RGBA.
// - kVideo: a frame of an H.264 movie written (export, video compositor, reverse). 4096 x 2304 is
//   the largest frame of H.264 level 5.2; the encoder's look-ahead and threads keep dozens of
//   frames, about 1.8 GB at that size (twice as much at 4096 x 4096).
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

enum class PictureKind { kPicture = 0, kVideo = 1 };

class WorkLimits {
public:
    WorkLimits() = delete;

    struct PictureLimit {
        int64_t maxSide;    // width and height each at most this
        int64_t maxPixels;  // width x height at most this
    };
    static constexpr PictureLimit kPictureLimit{16384, int64_t{8192} * 8192};
    static constexpr PictureLimit kVideoLimit{8192, int64_t{4096} * 2304};

    // Frames of a template, an export or a written movie: far beyond any real length (38 days at
    // 30 fps) but short of overflowing the arithmetic on frame numbers.
    static constexpr int64_t kMaxFrames = 100000000;
    // Frames per second of a template or a movie.
    static constexpr double kMaxFrameRate = 1000.0;
    // Layer instances one frame of a template draws: every layer of the main composition plus,
    // for each layer that shows a composition, that composition's instances again. Compositions
    // that show each other several times multiply (22 levels of three copies are 3^21 paths in
    // a few kilobytes); every walk over the tree (drawing, time ranges, source times, bounds,
    // sound) is bounded by this count, so a tree above it is refused when it is built. A tree
    // costs a few hundred kilobytes per layer: this keeps it near a gigabyte at most.
    static constexpr int64_t kMaxLayerInstances = 4096;
    // Characters one text lays out (each costs its glyph records and pictures, about 20 KB).
    static constexpr int64_t kMaxTextCharacters = 10000;
    // Records of one replacement description or one text of first-generation records, and so
    // the user files a dynamic template is laid out over: each record may make a source, a
    // fitting composition or a segment of the layout, and a layout has far fewer layers
    // (kMaxLayerInstances) than this.
    static constexpr int64_t kMaxRecords = 10000;
    // Effects on one layer. Each is a pass over the layer's picture on every frame; real
    // templates stack a few dozen at most.
    static constexpr int64_t kMaxLayerEffects = 256;
    // Masks on one layer. Every mask is cut into the layer's coverage mesh on every frame; real
    // templates carry dozens at most (1024 masks on a 512 x 512 layer draw in about a second).
    static constexpr int64_t kMaxLayerMasks = 1024;
    // Text animators on one text layer. Each is evaluated for every character on every frame;
    // real templates carry a handful.
    static constexpr int64_t kMaxTextAnimators = 256;
    // Shape items of one shape layer (groups, paths, fills, strokes and their gradients, trim
    // paths and repeaters, at any depth) and of all the shape layers one frame draws (a layer
    // counts once for each time it is drawn). Every item is prepared, meshed and painted on
    // every frame, each group into a picture of its own; real templates carry at most a few
    // thousand per layer. Measured on what costs most per item, a `frame` at 512 x 384 on
    // llvmpipe: 10000 items on one layer, 3333 triangles spread over it, each its own path and
    // fill, under one fill over every path (whose union has thousands of holes touching one
    // another), take about 3.6 s and 230 MB; the same stacked at one place 2.5 s and 190 MB (the
    // top fill's union passes its bounds and takes the coverage route), identical copies at one
    // place 2.6 s and 185 MB; 30000 over three such layers 7.5 s and 470 MB (100000 copies of a
    // group took 45 s and 2.3 GB).
    static constexpr int64_t kMaxLayerShapeItems = 10000;
    static constexpr int64_t kMaxTreeShapeItems = 30000;
    // Shape items of all the shape layers of a template, whatever their time. The tree holds
    // every item from the start, about 5 KB each (3.4 KB for a bare fill), and a layer drawn
    // keeps its shapes for its next frame while it is in its time (a layer out of it lets
    // them go): a frame-by-frame file of 1000 one-frame layers of 180 items (42 MB) is built
    // into 1.3 GB and grows to 1.6 GB over all its frames in a `render` (2.7 GB while every
    // layer kept its shapes); at this bound about 1.8 and 2.2 GB.
    // Readers build no items past it, and a tree above it is refused when it is built.
    static constexpr int64_t kMaxTemplateShapeItems = 250000;
    // Copies of paths the repeaters of one shape layer make in a frame, and the points of those
    // copies: a repeater copies every path before it in its group, the copies a repeater of a
    // group within it made too, so nested repeaters multiply (two of 1000 copies make a
    // million). Making 100000 copies of a rectangle takes 0.1 s, 4000000 points of copied
    // outlines 0.16 s and 64 MB; painting them costs what their meshes cost. A layer whose
    // repeaters make more at every key is refused when it is built; where keys or their ease
    // give more, the repeaters make as many whole copies as fit, with a log line.
    static constexpr int64_t kMaxLayerRepeatCopies = 100000;
    static constexpr int64_t kMaxLayerRepeatPoints = 4000000;
    // Points of a star or polygon, held there at its keys and wherever an ease carries the count
    // between them (the format's editor offers up to 100; 1e6 points took minutes to mesh).
    static constexpr int64_t kMaxStarPoints = 100;
    // Work of uniting the outlines of one shape fill, stroke or layer's mask group into a mesh
    // (Clipper's union, boolean operations or offsetter, then the nesting and triangulation of
    // the result), in the units of UnionWork's estimate (about 0.42 ns here). The union route
    // counts its work as it runs (Clipper's loops, the nesting's and the triangulator's, each
    // step weighing UnionWork::kPerStep) and stops a shape once it passes kMaxUnionWork or what
    // is left of the frame's kMaxFrameUnionWork (UnionBudget, taken in drawing order, kept
    // results included, a stopped union taking all it was allowed): that shape is drawn from its
    // coverage instead (CoverageRasterizer), whose work is its edges times the rows they cross,
    // with one log line. The other bounds here are those of a cheap sieve, measured on the
    // outlines before any union (UnionWork: points, the longest outline, edges lying on one
    // another, close pairs of edges, crossings, the result's rings, and the work they add up
    // to): past any of them, or with an estimate past what is left of the frame's budget, the
    // shape takes the coverage route before its union starts. Measured on this machine
    // (Clipper's union with its strictly simple rings, their nesting and triangulation; the
    // estimate, then the time):
    //   - copies of a 40 px square a rounding apart, at one place: 100 copies 0.09 s / 0.05 s,
    //     200: 0.3 s / 0.15 s, 400: 7.6 s / 2.0 s, 1000: 190 s / more than 60 s (the work
    //     grows as the square of the pairs of edges on one line; exact copies cost Clipper
    //     far less but are weighed alike);
    //   - even-odd fill over circles 120 to 220 px wide: 100 circles (9000 crossings) 0.4 s /
    //     0.43 s, 200 (36000) 5 s / 5.3 s, 400 (147000) 30 s / 74 s;
    //   - non-zero: 3333 triangles spread over 320 x 240 (7300 rings of the result) 2.0 s /
    //     1.7 s (counted: 126 million steps, 3.0e9), 400 random triangles stacked 2.3 s /
    //     2.4 s, a random path of 600 points 0.37 s / 0.67 s, of 1000 1.5 s / 2.7 s, of 2000
    //     out of bound; 800 circles 0.25 px apart (325000 crossings, almost all inside the
    //     filled area) 0.67 s / 0.06 s; a path to and fro between two far points whose edges lie
    //     within 10 px of one another all along, 88 points 0.0002 s / 0.1 s (counted 9e8), 500
    //     points far out never ends (stopped at the bound in 1.5 s);
    //   - strokes: a 6000-point ring wavering 4 px, round joins, 2 wide 1.0 s / 0.27 s, 10
    //     wide 2.3 s / 2.4 s, 30 wide out of bound (10 s).
    // kMaxUnionWork keeps the spread triangles, the heaviest union the project's own files draw,
    // on the mesh; the frame's budget is the same, so that a frame of many costly fills spends
    // about that on unions and draws the rest from their coverage (24 fills over a repeater grid
    // of 99000 circles: 2 meshed, 22 from their coverage; a fill whose outlines alone weigh more
    // than what is left, kPerOutline each, goes there before they are collected).
    static constexpr int64_t kMaxUnionPoints = int64_t{1} << 20;
    static constexpr int64_t kMaxUnionContour = int64_t{1} << 18;
    static constexpr int64_t kMaxUnionOverlaps = 100000;
    static constexpr int64_t kMaxUnionPairs = 32000000;
    static constexpr int64_t kMaxUnionCrossings = 4000000;
    static constexpr int64_t kMaxUnionHoles = 200000;
    static constexpr int64_t kMaxUnionWork = 6000000000;
    static constexpr int64_t kMaxFrameUnionWork = 6000000000;
    // Drawing work of one frame: the work of every coverage worked out for a fill or stroke
    // (CoverageRasterizer::workEstimate, known before it is made: its edges times the rows they
    // cross, times the 16 sample lines of a row, plus its pixels; and the sorting of its sample
    // lines, counted as it is made, CoverageSortWork; each of its units taken as
    // kCoverageWorkScale of the union's) and of every union the frame built (UnionBudget), summed
    // in drawing order (FrameWork). A coverage shared with another paint or kept from an earlier
    // frame (CoverageCache) costs nothing more. Past the bound the frame fails, naming the layer
    // whose coverage passes it (before it is made where its estimate passes, where its sorting
    // passes once that is counted); TOLVANE_MAX_FRAME_WORK in the environment sets another bound.
    // A unit is weighed as 10 ns (24 of the union's 0.42 ns). Measured by
    // bench/CrowdedRowBench.cpp (a resolve's time over its weight): 4.0 to 11.1 ns, 7.2 to 11.1
    // in rows crowded with crossings (by the estimate alone those took up to 93 ns: each of
    // their lines is sorted whole). The bound, 4e10 of the union's units (1.7e9 of the
    // coverage's, 17 s at 10 ns), passes every single coverage of the costly files with the
    // frame's unions (6e9 at most) beside it: a cross-hatch of 98000 rectangles weighs 7.1e8
    // (6.9 s for the `frame`), a random open path of 60000 points stroked 300 px wide (8.4 s);
    // a closed path of 400,000 points crossing every row (1.5e9 ahead) is refused by its
    // sorting after 2.9 s, of 800,000 points at 320 x 120 after 4.9 s (README).
    static constexpr double kCoverageWorkScale = 24.0;
    static constexpr int64_t kMaxFrameWork = int64_t{40000000000};
    // Bytes of coverages kept for reuse by a tree (CoverageCache), least recently used let go
    // first; a coverage larger than a quarter of it is not kept.
    static constexpr int64_t kMaxKeptCoverageBytes = int64_t{64} << 20;
    // Crossings of the outlines of one even-odd fill past which it takes the coverage route
    // before its union: Clipper's even-odd union of many crossing outlines comes out with holes
    // touching holes, whose triangles the area check then refuses after the work is done. Of even-
    // odd fills over 20 to 150 random circles 120 to 220 px wide (64 points each, 12 seeds each)
    // the check refused 7 of 36 with 360 to 3300 crossings and 27 of 48 with 5700 to 20800, whose
    // unions cost 0.2 to 1.9 s.
    static constexpr int64_t kMaxEvenOddCrossings = 4096;
    // Steps the triangulation of one polygon of a union's result may take for each of its
    // points before it gives up (most take well under a thousand; the union of 3333 triangles
    // spread under one fill, thousands of holes touching one another, about 4000). Its steps
    // also count on the union's work.
    static constexpr int64_t kMaxMeshWorkPerPoint = 16384;
    // Bytes of the GL buffers (vertices, indices, anti-alias band) one draw of a path or mask
    // mesh holds, and all such draws of one frame together. A mesh beyond them is not handed to
    // GL: the driver's allocations are not checked, and one failing there ends the process.
    // The frame's bound is eight times one draw's.
    static constexpr int64_t kMaxDrawBufferBytes = int64_t{64} << 20;
    static constexpr int64_t kMaxFrameDrawBufferBytes = int64_t{512} << 20;
    // Bytes of geometry the shape layers drawn in a frame keep for the next (KeptGeometry): the
    // copies their repeaters made, their path caches, meshes and GL buffers, and what caches
    // across frames hold. Past it, each layer drawn lets go of its geometry once it is drawn
    // (in drawing order) and builds it again when next drawn, which costs its meshes' unions
    // again (the repeaters copy every frame anyway). Measured with `tolvane` at 320 x 240: a
    // layer of the 99000-circle grid keeps about 23 MB (its copies), 81 MB where its union is
    // meshed; 80 such layers, all kept, peaked at 2.0 GB in one `frame` and 35 s for a 10-frame
    // `render`; at this bound 0.65 GB and 3.1 s, and 0.73 GB and 25 s; keeping nothing 0.36 GB
    // and 31 s (the two meshed unions built again every frame). KeptGeometry::bound() may set it
    // otherwise (TOLVANE_KEPT_GEOMETRY_MIB).
    static constexpr int64_t kMaxKeptGeometryBytes = int64_t{512} << 20;
    // Bytes of the pictures the compositions being drawn hold at once: a composition that shows
    // another holds the picture its layer draws into and its depth buffer (4 bytes a pixel each
    // at its drawn size) while the one it shows is drawn into its own, so nested compositions
    // hold a pair for each level, the main one's included (RenderComp::heldPictureBytes). A
    // composition whose pair would take the sum past the bound is not drawn and the frame is
    // refused, naming it, before its pictures are made. At 16384 x 4096 a pair is 512 MiB: the
    // main composition and one precomposition fit, a second one nested in it does not (it took
    // 2.4 GB, 8 levels 5.5 GB, and deeper files ran out of memory); at 1920 x 1080 a pair is
    // 16 MiB, and 64 levels fit.
    static constexpr int64_t kMaxFramePictureBytes = int64_t{1} << 30;
    // Bytes of one template file the engine reads whole: a description (ze.json, config.json,
    // data.json, a text style), a data file of its datas/ folder, or a pack of any of them. The
    // file is held in memory and parsed into a tree several times its size; real descriptions
    // are a few megabytes (tens with embedded pictures), and a larger file would keep a call
    // reading and parsing for minutes. Checked on the opened file before a byte is read.
    static constexpr int64_t kMaxTemplateFileBytes = int64_t{256} << 20;
    // Bytes the document parsed from one JSON text may hold (its values, strings and the
    // parser's stack of open arrays and objects, as JsonTextCheck counts them before the
    // document is built): RapidJSON takes 16 bytes a value however short its text, and as many
    // again while its list is open, so a file within kMaxTemplateFileBytes of 134 million
    // one-digit numbers would ask for 4.3 GB (without this bound the host's `info` ended with a
    // signal after 16 s at 2.4 GB). Measured with the host under an address space of 4 GiB, at
    // the bound: a ze.json of 14.9 million zeros (30 MB, 509 MiB by the count) takes `info`
    // 9-11 s and 640 MB, `frame` 7 s and 610 MB; 11 million strings of 14 letters (169 MB,
    // 491 MiB) 14 s and 1.0 GB, 11 s and 870 MB. Past it, 256 MiB of numbers or 200 MiB of
    // one-letter strings are refused by `info` in 1.3-3.2 s and by `frame` (which reads the
    // description once more to tell why) in 2.2-5.2 s, holding little more than the text.
    static constexpr int64_t kMaxJsonDocumentBytes = int64_t{512} << 20;

    static constexpr const PictureLimit& limit(PictureKind kind) {
        return kind == PictureKind::kVideo ? kVideoLimit : kPictureLimit;
    }
    static bool sizeFits(PictureKind kind, int64_t width, int64_t height);

    // Empty when width x height fits the kind; else the reason, such as "the size 20000x10 is too
    // large (at most 16384 pixels a side and 67108864 in all)".
    static std::string sizeProblem(PictureKind kind, int64_t width, int64_t height);
    // Empty when a positive, finite frame rate up to kMaxFrameRate and 1 to kMaxFrames frames;
    // else the reason.
    static std::string lengthProblem(double frameRate, int64_t frames);
    // Empty when a list of count records keeps to kMaxRecords; else the reason, such as
    // "20000 records are too many (at most 10000)".
    static std::string recordsProblem(int64_t count);
    // "is larger than 256 MiB": the reason a template file past kMaxTemplateFileBytes is
    // refused, to follow its name.
    static std::string templateFileProblem();
    // "would take more than 512 MiB of memory once parsed": the reason a JSON text whose
    // document passes kMaxJsonDocumentBytes is refused, to follow its name.
    static std::string jsonDocumentProblem();
};

}  // namespace Tolvane::Core
