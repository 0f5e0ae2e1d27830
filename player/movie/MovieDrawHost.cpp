// The movie-data builders of drawing: shapes and morph shapes through the
// shape parser into the object's cached edge and colour lists.
#include "player/movie/MovieDrawHost.h"

#include <cstring>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/MovieSeams.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ShapeParser.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

constexpr uint16_t kDefineShape3 = 32, kDefineShape4 = 83, kDefineMorphShape2 = 84;
constexpr uint8_t kFillWindingFlag = 0x04;

// Points the parser at the object's lists, context and colour transform.
void setUp(ShapeParser* parser, SObject* object, const DrawState& state, bool hitOnly) {
  render::RasterContext* context = object->rasterContext();
  parser->colorTransform = state.colorTransform;
  parser->prepareFills = !hitOnly;
  parser->rasterPlayer = object->host()->rasterPlayer();
  parser->edgeTarget.antialiasFactor = context ? context->m_antialiasFactor : 1;
  parser->clipLayer = object->props().clipDepth != 0;
  if (SObject* parent = object->parent()) parser->smoothBitmaps = parent->props().childShapeFlag != 0;
}

// Builds into the object's lists: the morph records when end is given.
bool buildInto(SObject* object, ShapeParser* parser, ShapeParser* end, bool outline) {
  render::REdge* edges = object->edges();
  render::RColor* colors = object->colors();
  parser->edgeList = &edges;
  parser->colorList = &colors;
  const bool ok = end ? parser->buildMorphEdges(*end, outline) : parser->buildEdges(true, outline);
  object->setEdges(edges, colors);
  return ok;
}

render::RasterContext* paintingContext(SObject* object) {
  render::RasterContext* context = object->rasterContext();
  return context && context->m_canvas ? context : nullptr;
}

}  // namespace

bool MovieDrawHost::quitRequested() { return m_player && m_player->isQuitting(); }

void MovieDrawHost::requestQuit() {
  if (m_player) m_player->setQuitRequest();
}

void MovieDrawHost::buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout*, bool hitOnly,
                                    bool outline) {
  CharacterDefinition* character = object->character();
  if (!character || !character->data) return;
  ShapeParser parser(character->movie, paintingContext(object), character->data, 0, character->dataLength,
                     state.matrix);
  setUp(&parser, object, state, hitOnly);
  parser.colorsWithAlpha = character->tagCode == kDefineShape3 || character->tagCode == kDefineShape4;
  parser.lineStyleFormat = character->tagCode == kDefineShape4 ? 2 : 0;
  parser.winding =
      object->movieVersion() >= 10 && (character->kindData.shape.shapeFlags & kFillWindingFlag) != 0;
  if (!buildInto(object, &parser, nullptr, outline)) requestQuit();
}

void MovieDrawHost::buildMorphEdges(SObject* object, const DrawState& state, Scale9Layout*, bool hitOnly,
                                    bool outline) {
  CharacterDefinition* character = object->character();
  if (!character || !character->data) return;
  const int32_t length = character->dataLength;
  uint32_t offset = 0;
  if (length >= 4) {
    const uint8_t* p = character->data;
    offset = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  // The end records start offset bytes after the offset field.
  if (length < 4 || offset > uint32_t(length - 4)) {
    requestQuit();
    return;
  }
  render::RasterContext* context = paintingContext(object);
  ShapeParser start(character->movie, context, character->data, 4, length, state.matrix);
  ShapeParser end(character->movie, context, character->data, 4 + int32_t(offset), length, state.matrix);
  setUp(&start, object, state, hitOnly);
  start.ratio = object->props().ratio;
  start.colorsWithAlpha = true;
  start.lineStyleFormat = character->tagCode == kDefineMorphShape2 ? 2 : 0;
  if (!buildInto(object, &start, &end, outline)) requestQuit();
}

}  // namespace player
