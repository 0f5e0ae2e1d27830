// readFilterList: the filter-list record of PlaceObject3 read into a
// SurfaceFilterList, one filter appended per record.
//
// Invariant: nothing is read outside the tag: a read past the tag end (or
// the reader's end) yields zero and sets the reader's error flag, and the
// position moves on as if the bytes were there. No allocation grows with the
// input beyond the 255 × 255 floats a convolution record can declare.
#pragma once

#include <cstdint>

#include "player/movie/SParser.h"
#include "render/filters/SurfaceFilter.h"

namespace player {

// Reads a filter list at the reader's position and appends its filters to
// list (callers clear it first when they replace a list); returns the
// position after the list. An unknown filter id ends the list there with the
// error flag: its record length is unknown, so nothing after it can be read.
int32_t readFilterList(SParser& reader, render::SurfaceFilterList* list);

}  // namespace player
