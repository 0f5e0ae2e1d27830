// The classic bitmap data (id 1100): an object of kind 27 whose native
// data is a render::BitmapDataCore (one reference, released by
// releaseBitmapCore). One handler serves the class by method index: 0 the
// constructor, 1 to 24 the methods, 100 to 106 the read-only properties.
// The pixel work is render/bitmap's, shared with the script BitmapData;
// this file converts the arguments, checks them and answers statuses.
//
// Invariant: every index but the constructor's presets the result to -1
// and leaves it there for a receiver without pixels (a disposed one too),
// too few arguments or an argument that does not convert; no method reads
// or writes a pixel outside the bitmap.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"

namespace render {
class BitmapDataCore;
class RasterPlayer;
}  // namespace render

namespace classic {

void bitmapDataNatives(ClassicNativeCall* call);  // id 1100

// The bitmap-data core of a value, a kind-27 object's or a clip's that
// shows a bitmap, is bitmapSourceOfValue's (DisplayLookups.h).

}  // namespace classic
