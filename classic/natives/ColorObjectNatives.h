// The classic colour object (id 700): setRGB (0), setTransform (1),
// getRGB (2) and getTransform (3) on the colour transform of the clip that
// the receiver's own variable "target" names, looked up again on every
// call. The object holds no native data.
//
// Invariant: every failure is silent: without a reachable clip (missing or
// undefined "target", a path that resolves to nothing or to a clip the
// running code may not access) the clip and the result stay unchanged.
#pragma once

#include "classic/natives/ClassicNatives.h"

namespace classic {

void colorObjectNatives(ClassicNativeCall* call);  // id 700

}  // namespace classic
