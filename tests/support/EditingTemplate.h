// A small ZE2 template for the editing tests: 20 x 20 at 10 fps, one second long; layer 1 a dark
// grey (0x40) background, layer 2 a white 8 x 8 square whose top-left corner sits at (2, 2).
// Its editable properties are the square's opacity ("op", top level 0) and a group "g" (top
// level 1) holding a group "h" that holds "g" again, and "op".
#pragma once

#include <string>

namespace TolvaneTest {

std::string editingTemplateText();

// The stream paths of the square's opacity and position.
constexpr const char* kSquareOpacityPath = "main:2$$0:ADBE Transform Group$$0:ADBE Opacity";
constexpr const char* kSquarePositionPath = "main:2$$0:ADBE Transform Group$$0:ADBE Position";

}  // namespace TolvaneTest
