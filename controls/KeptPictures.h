#pragma once

#include <cstddef>

// The drawn pictures of the panels that can draw theirs again from a
// thumbnail. Only the KeptPictureCount most recently drawn or painted keep
// theirs; older ones are let go, so that a grid of any size holds a bounded
// number of pictures. Main thread only.
namespace KeptPictures {

constexpr std::size_t KeptPictureCount = 1000;

// Something that holds a picture it can let go and draw again.
class TKeeper {
public:
    virtual void LetPictureGo() = 0;

protected:
    ~TKeeper() = default;
};

// The keeper's picture was drawn or painted now: it is the most recent, and
// the least recent one beyond the count lets its picture go.
void Touch(TKeeper* keeper);
// The keeper has no picture to keep any more, or goes.
void Forget(TKeeper* keeper);
// How many pictures are kept now.
std::size_t Count();

}  // namespace KeptPictures
