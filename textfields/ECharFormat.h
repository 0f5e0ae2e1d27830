// ECharFormat: the character format of the text-field engine (font name,
// height, colour, style bits, link URL and target, letter spacing) with the
// three font metrics cached for the output device it was last measured on.
// The platform subclass implements applyToDevice, the selection of a format
// into a device.
//
// Invariants: after setFontName at most one of the two names is non-empty;
// target always ends in a NUL in its last byte; flag kFormatMetricsCached
// and the three cached metrics are valid together (set by the device's
// metrics computation, cleared by invalidateMetrics).
#pragma once

#include <cstdint>

#include "player/util/PlumoString.h"
#include "render/geometry/Color.h"

namespace text {

class EDevice;

// The style bits of a format's flags.
enum ECharFormatFlag : uint32_t {
  kFormatBold = 0x1,
  kFormatItalic = 0x2,
  kFormatUnderline = 0x8,
  kFormatShiftJis = 0x40,
  kFormatKerning = 0x100,
  kFormatMetricsCached = 0x4000,
};

class ECharFormat {
 public:
  static constexpr size_t kTargetSize = 32;
  static constexpr size_t kNameLimit = 128;  // bytes of a stored font name or cut URL
  static constexpr int32_t kNoMetric = -1;

  ECharFormat() = default;
  // Starts empty and copies the other's fields.
  ECharFormat(const ECharFormat& other) { assign(other); }
  ECharFormat& operator=(const ECharFormat&) = delete;
  virtual ~ECharFormat() = default;

  // Stores the name in fontNameAnsi for movies of version 5 and below (the
  // system code page), else in fontNameUtf8, cut to 128 bytes; a UTF-8 name
  // is cut on a character boundary.
  virtual void setFontName(const char* name, int32_t movieVersion);
  // Makes this format the device's selected format.
  virtual void applyToDevice(EDevice* device, int32_t movieVersion) = 0;

  void invalidateMetrics();
  // Name (as setFontName), height, flags (as given, the cache bit too) and
  // colour; the link, target and extra text emptied and the metrics unknown.
  void setAll(const char* name, int32_t height, uint32_t flags, player::SRGB color, int32_t movieVersion);
  // keepWhole false cuts the URL to 128 bytes.
  void setURL(const char* text, bool keepWhole);
  // At most 31 bytes of the text.
  void setTarget(const char* text);
  // Names, URL and extra text byte-equal, target equal without ASCII case,
  // height, colour, letter spacing and the flags but the cache bit equal.
  bool equals(const ECharFormat& other) const;
  // Every field, the cached metrics and the cache bit included.
  void assign(const ECharFormat& other);

  player::PlumoString fontNameAnsi;
  player::PlumoString fontNameUtf8;
  char target[kTargetSize] = {};
  player::PlumoString url;
  player::PlumoString extraText;
  uint32_t flags = 0;
  player::SRGB color = player::SRGB::fromWord(0xFF000000u);
  int32_t height = -1;  // twips, negated: a 12-point font is -240
  int32_t letterSpacing = 0;
  int32_t ascent = kNoMetric;
  int32_t descent = kNoMetric;
  int32_t midHeight = kNoMetric;
};

// The stored height of a classic text format's size in whole points: 20
// twips a point, clamped to 20..2540, negated.
int32_t formatHeightForPoints(int32_t points);
// The size in whole points of a stored height: tenths of a point when not
// negative, minus twips when negative (both toward zero).
int32_t pointsOfHeight(int32_t height);
// A letter spacing in points as twips, to the nearest integer.
int32_t twipsForPoints(double points);

}  // namespace text
