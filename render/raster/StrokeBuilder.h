// Stroke outlines: a line of any width, join and cap becomes closed outlines
// whose edges go to the same lists as fills. Each segment is offset by half
// the width to both sides; consecutive segments are joined and the subpath is
// closed by caps or a closing join. Lines up to three sub-pixels wide are
// narrow bands without offsetting; hinted lines are snapped to the pixel grid.
//
// Invariant: the outline runs forward along the right side (-normal) and
// backward along the left (+normal), so joins and caps connect last right to
// next right and next left to last left, and every outline is closed.
#pragma once

#include <cstdint>

#include "render/raster/REdge.h"

namespace render {

// Stroke flags.
enum StrokeFlags : uint16_t {
  kStrokeHinting = 0x1,
  kJoinMask = 0x30,
  kJoinRound = 0,
  kJoinBevel = 0x10,
  kJoinMiter = 0x20,
  kStartCapMask = 0xc0,
  kStartCapNone = 0x40,
  kStartCapSquare = 0x80,
  kEndCapMask = 0x300,
  kEndCapNone = 0x100,
  kEndCapSquare = 0x200,
  kCapClosedEnds = 0x400,  // cap the ends even of a subpath that closes on itself
};

struct StrokeBuilder : EdgeBuilder {
  void reset(RasterPlayer* player, const EdgeTarget* target, REdge** listHead, uint16_t strokeFlags,
             uint16_t miterLimit);
  // Starts a subpath of the given width (device sub-pixels) in the line colour.
  void begin(int32_t lineWidth, RColor* lineColor);
  void addCurve(const QuadCurve& curve);
  void end();
  void addLine(const SPOINT& from, const SPOINT& to);

  uint8_t thick = 0;
  int32_t width = 0;
  uint8_t started = 0;
  SPOINT firstLeft{}, firstCentre{}, firstRight{};
  SPOINT lastLeft{}, lastCentre{}, lastRight{};
  SPOINT pendingPoint{kNoPoint, 0};
  uint16_t strokeFlags = 0;
  uint16_t miterLimit = 0;  // 8.8
  QuadCurve currentLeft{}, currentRight{};
  QuadCurve previousLeft{}, previousRight{};
  QuadCurve firstLeftCurve{}, firstRightCurve{};
  int32_t antialiasFactor = 1;
  bool plainEdges = false;  // this subpath goes straight to buildCurveEdges

  static constexpr int32_t kNoPoint = INT32_MIN;

 private:
  bool hinted() const { return strokeFlags & kStrokeHinting; }
  void snap(QuadCurve* curve) const;
  void buildThin(const QuadCurve& curve);
  void buildThinPiece(const QuadCurve& curve);
  void buildStrokeOutline(const QuadCurve& curve);
  // Joins the new segment's start points to the last ones, or records them
  // as the first points of the subpath.
  void joinOrStart(const SPOINT& left, const SPOINT& centre, const SPOINT& right);
  void roundArc(const SPOINT& from, const SPOINT& to, const SPOINT& centre);
  void miterJoin(const QuadCurve& incoming, const QuadCurve& outgoing, const SPOINT& centre, bool leftSide);
  void squareCap(const SPOINT& from, const SPOINT& to);
  void endCap(int32_t cap, const SPOINT& from, const SPOINT& to, const SPOINT& centre);
  void lonePoint();
};

}  // namespace render
