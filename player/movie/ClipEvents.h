// The clip events' bit numbering and the small tables used around them:
// which events an object's event word enables, pixel sizes of the bitmap
// formats, blend-mode names, and the search for a button in a subtree.
//
// Invariant: an event is one bit of a 32-bit word, numbered as the movie
// format stores it (bit 0 load up to bit 21); words of movies of version 5
// and below are 16 bits wide, so bits 16 and up never occur there.
#pragma once

#include <cstdint>

namespace player {

class SObject;

enum ClipEvent : uint32_t {
  kClipEventLoad = 1u << 0,
  kClipEventEnterFrame = 1u << 1,
  kClipEventUnload = 1u << 2,
  kClipEventMouseMove = 1u << 3,
  kClipEventMouseDown = 1u << 4,
  kClipEventMouseUp = 1u << 5,
  kClipEventKeyDown = 1u << 6,
  kClipEventKeyUp = 1u << 7,
  kClipEventData = 1u << 8,
  kClipEventInitialize = 1u << 9,
  kClipEventPress = 1u << 10,
  kClipEventRelease = 1u << 11,
  kClipEventReleaseOutside = 1u << 12,
  kClipEventRollOver = 1u << 13,
  kClipEventRollOut = 1u << 14,
  kClipEventDragOver = 1u << 15,
  kClipEventDragOut = 1u << 16,
  kClipEventKeyPress = 1u << 17,
  kClipEventConstruct = 1u << 18,
};
inline constexpr int32_t kClipEventBitCount = 22;
inline constexpr uint32_t kClipEventAllBits = (1u << kClipEventBitCount) - 1;
// Events that fire only for objects whose event word asks for them (a
// timeline sends each at most once between two enterFrames), and
// the mouse, key and button events (with bits 19-21), which never enable.
inline constexpr uint32_t kClipEventsByWord = 0x40307;
inline constexpr uint32_t kClipEventsNeverEnabled = 0x3BFCF8;

// The bit's number (0 for load up to 21), -1 for anything but one of those bits.
int32_t clipEventIndex(uint32_t bit);
bool clipEventEnabled(uint32_t objectEvents, uint32_t events);
inline void setClipEventBits(uint32_t& word, uint32_t bits) { word |= bits; }

// Bits per pixel of pixel-format codes 0-10 (0 for other codes).
int32_t bitsPerPixel(int32_t format);
// The name of blend modes 0-14, null for others.
const char* blendModeName(int32_t mode);
template <class T>
T* identityPointer(T* pointer) {
  return pointer;
}
// The object itself when it is null or a button; else the first button
// among its children, each searched depth first in list order; null when none.
SObject* findButtonInSubtree(SObject* object);

}  // namespace player
