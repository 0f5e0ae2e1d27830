// Stem darkening of CFF outlines: thin stems at small sizes are thickened by
// offsetting every segment of the outline in character space, sideways by
// the x amount and upward by up to twice the y amount, by the direction the
// segment runs; neighbouring offset segments meet at the intersection of
// their lines (a miter) unless it lies too far out. All values are 16.16
// font units.
//
// Invariant: the offsets depend only on a segment's direction, so an outer
// contour running counter-clockwise (the fonts' own winding) grows by the x
// amount on the left and on the right and by twice the y amount at its top,
// and a counter inside it shrinks by the same; a contour wound the other way
// is drawn with the reverse flag, which negates the directions.
#pragma once

#include <cstdint>

namespace cts {

struct DarkeningVector {
  int32_t x, y;
};

// The darkening amount for a stem of width w (16.16 font units; 0 or less
// for the default) at em factor e (1000 times the FontMatrix entry, 16.16)
// and pixel size p (16.16 pixels to the em, at least 4 counted). An em
// factor at or below 654 (just under 0.01) computes nothing and answers
// previous.
int32_t FCM_DarkeningAmount(int32_t previous, int32_t w, int32_t e, int32_t p);

// The offset of a segment running (dx, dy) at amounts (x, y); reverse
// negates the direction first.
DarkeningVector FCM_DarkeningOffset(int32_t dx, int32_t dy, int32_t x, int32_t y, bool reverse);

// Where two offset segments meet: the old one ends at a and runs along u
// there, the new one starts at b and runs along v. Answers false for
// parallel lines and for an intersection farther than limit, in either
// axis, from the midpoint of a and b; else the intersection, a coordinate
// within 0.1 unit of an axis-parallel segment's own taken as that segment's.
bool FCM_JoinOffsetSegments(DarkeningVector a, DarkeningVector u, DarkeningVector b, DarkeningVector v,
                            int32_t limit, DarkeningVector& meet);

}  // namespace cts
