// GraphicsVectorData: the side buffers of the drawing commands that take
// whole vectors (drawPath and drawTriangles): path codes and triangle
// indices, coordinates, texture coordinates. Commands refer to them by
// index ranges. Beside it, the bounds of paths and meshes and their
// conversion into fill edges, strokes and per-triangle bitmap fills.
//
// Invariants: a buffer grows to exactly what is reserved (no spare room)
// and never beyond kMaxEntries entries, sizes computed in 64 bits; a range
// given to a walk is clamped to what the buffer holds, so no code,
// coordinate or index from a script reads past a buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "render/geometry/Geometry.h"
#include "render/raster/StrokeBuilder.h"

namespace player {

class SObject;
struct Scale9Layout;

template <class T>
struct VectorBuffer {
  std::unique_ptr<T[]> entries;
  int32_t count = 0;     // entries used
  int32_t capacity = 0;  // entries allocated
};

// The ranges a path command holds: its codes (integers) and coordinates.
struct PathRange {
  int32_t codeFirst, codeEnd, coordFirst, coordEnd;
};

// The ranges a triangles command holds: vertex coordinates (numbers),
// indices (integers; empty: consecutive vertices), uvt numbers (empty:
// none) and culling (0 none, else its sign).
struct TrianglesRange {
  int32_t vertexFirst, vertexEnd, indexFirst, indexEnd, uvtFirst, uvtEnd, culling;
};

// Path command codes.
enum PathCode : int32_t {
  kPathNoOp = 0,
  kPathMoveTo = 1,
  kPathLineTo = 2,
  kPathCurveTo = 3,
  kPathWideMoveTo = 4,
  kPathWideLineTo = 5,
};

class GraphicsVectorData {
 public:
  static constexpr int32_t kInitialCapacity = 128;
  static constexpr int64_t kMaxEntries = 0x3fffffff;

  // Each buffer starts with room for kInitialCapacity entries.
  explicit GraphicsVectorData(SObject* owner);
  // Counts back to 0; capacities kept.
  void clear();
  // Reserves n entries at the end: first = count, end = count + n; the
  // last reserved entry is zeroed. Answers the first entry. n above what
  // the buffer may hold aborts (growth cannot fail).
  int32_t* appendInts(int32_t n, int32_t* first, int32_t* end);
  float* appendNumbers(int32_t n, int32_t* first, int32_t* end);
  float* appendUvts(int32_t n, int32_t* first, int32_t* end);
  // A copy for the same owner whose buffers hold exactly the used entries.
  std::unique_ptr<GraphicsVectorData> clone() const;

  SObject* owner;
  VectorBuffer<int32_t> ints;
  VectorBuffer<float> numbers;
  VectorBuffer<float> uvts;
};

// code is a known code and its numbers lie before end.
bool pathCommandHasData(const GraphicsVectorData& data, int32_t position, int32_t end, int32_t code);
// At least two codes remain from position and both draw.
bool pathHasTwoSegments(const GraphicsVectorData& data, int32_t position, int32_t codeEnd);
// The half stroke width of the simple bounds allowance: (width + 1) / 2,
// with a miter limit (8.8) at least width * (miter + 256) / 512.
int32_t strokeAllowance(int32_t width, int32_t miter);
// Bounds of the drawn segments, and those grown by the stroke allowance.
void pathBounds(const GraphicsVectorData& data, const PathRange& range, int32_t width, int32_t miter,
                SRECT* bounds, SRECT* strokeBounds);
void meshBounds(const GraphicsVectorData& data, const TrianglesRange& range, int32_t width, int32_t miter,
                SRECT* bounds, SRECT* strokeBounds);

// The builders a path or mesh goes to: the first pair under the matrix,
// the second (used only with a layout) under the scale-9 layout. Strokes
// need stroke1; each builder may be none.
struct VectorBuilders {
  render::EdgeBuilder* fill1 = nullptr;
  render::StrokeBuilder* stroke1 = nullptr;
  render::EdgeBuilder* fill2 = nullptr;
  render::StrokeBuilder* stroke2 = nullptr;
  int32_t width1 = 0, width2 = 0;
};

// Walks the path's codes into the builders; cur1 and cur2 (device and
// layout space) are the pen in and out. The last subpath stays open.
void renderPath(const GraphicsVectorData& data, const PathRange& range, const MATRIX& m,
                const Scale9Layout* layout, const VectorBuilders& builders, SPOINT* cur1, SPOINT* cur2);

// Colours a mesh makes: one per drawn triangle, pushed on the owner's list.
class MeshColors {
 public:
  // A per-triangle copy of the fill colour, with the next paint order.
  virtual render::RColor* copyFill(render::RColor* fill, int32_t* paintOrder) = 0;
  // A new perspective bitmap fill of the triangle, with the next paint order.
  virtual render::RColor* triangleBitmapFill(render::RColor* fill, const FloatPoint pixels[3],
                                             const float triple[3][3], int32_t* paintOrder) = 0;

 protected:
  ~MeshColors() = default;
};

// Draws the mesh's triangles with fill (its current colour, or none) and
// the stroke builders; each drawn triangle's colour becomes the fill
// builders' colour 1 until the walk ends, when the fill colour returns.
void renderTriangles(const GraphicsVectorData& data, const TrianglesRange& range, const MATRIX& m,
                     const Scale9Layout* layout, const VectorBuilders& builders, render::RColor* fill,
                     int32_t antialiasFactor, MeshColors* colors, int32_t* paintOrder);

// The mapping from device pixels to bitmap coordinates of a textured
// triangle (pixels) with the texture triple (u·t, v·t, t) at each corner.
void triangleTextureMapping(const FloatPoint triangle[3], const float triple[3][3], int32_t width,
                            int32_t height, bool normalised, render::PerspectiveMapping* out);

}  // namespace player
