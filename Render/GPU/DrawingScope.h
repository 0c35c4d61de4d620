// What the drawing thread is drawing now, for the reason a picture the GL driver would not make
// gives (PictureFailure): a composition opens a scope naming itself while it draws, a layer one
// naming itself while it draws (the compositions it shows open theirs inside it). Scopes nest on
// the thread that opens them and close in the opposite order; the innermost names the drawing.
//
// A scope lives on the stack and keeps a reference to the name it is given (a member of the
// layer or composition), which must outlive it; nothing is copied or formatted until a name is
// asked for, so opening one costs two pointer writes.
#pragma once

#include <string>

namespace Tolvane::Core {

class DrawingScope {
public:
    enum class Kind { kMainComposition, kPrecomposition, kLayer };

    DrawingScope(Kind kind, const std::string& name);
    ~DrawingScope();

    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

    // The innermost scope of this thread, as a refusal names it: "the precomposition "X"", "the
    // main composition", "its layer 3" for a layer of the main composition and "its layer 3 in
    // the precomposition "X"" for one of a precomposition; "the frame" with no scope open.
    static std::string current();

private:
    Kind mKind;
    const std::string& mName;
    DrawingScope* mOuter;
};

}  // namespace Tolvane::Core
