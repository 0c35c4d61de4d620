// A Bodymovin file whose one layer shows a precomposition that shows another, `levels`
// precompositions deep, the innermost holding a red rectangle (the middle half of its picture,
// opaque). Each precomposition is width x height, shown by one layer at full scale, its anchor
// at its centre and placed at the centre of the picture showing it, then shifted `shift` px
// right, turned `turn` degrees and at `opacity` percent. The main composition is mainWidth x
// mainHeight (0: width x height); the layer showing level 1 there is scaled `scale` percent and,
// when tinted, carries a Tint of amount 0 (it changes no pixel, but the layer's picture is drawn
// through it at the precomposition's full size). Ten frames at 10 fps; precomposition i (1 the
// outermost) is named "level i". A few hundred bytes a level, whatever the size.
#pragma once

#include <string>

namespace TolvaneTest {

struct NestedPictures {
    int levels = 2;
    int width = 16384;
    int height = 4096;
    double shift = 0.5;
    double turn = 1.0;
    double opacity = 99.0;
    int mainWidth = 0;
    int mainHeight = 0;
    double scale = 100.0;
    bool tinted = false;
};

// data.json of the file.
std::string NestedPicturesJson(const NestedPictures& file);

}  // namespace TolvaneTest
