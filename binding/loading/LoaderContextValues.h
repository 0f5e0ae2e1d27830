// What the loader's natives read of a LoaderContext beyond the arguments
// the script side passes: the deblocking filter of a JPEGLoaderContext.
//
// Invariant: reading never throws; anything unexpected reads as 0.
#pragma once

#include "vm/core/values/Atom.h"

namespace velmora {

class PlayerToplevel;

// 0 for code of movie version 9 and below and for anything but a
// JPEGLoaderContext; else its public deblockingFilter as a Number (0 when
// reading it throws).
double jpegLoaderContextDeblockingFilter(PlayerToplevel* toplevel, Atom context);

}  // namespace velmora
