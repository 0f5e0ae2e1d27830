// Hit testing display objects on the device sub-pixel grid that drawing
// uses: states are formed on the way down exactly as for drawing, and
// shapes are tested against their cached edge lists (built in hit-only mode
// when not drawn yet) by counting crossings of the ray from the point
// toward +x per fill. hitTestPoint finds every object under a point (the
// last written is the topmost); findMouseTarget finds the interactive one.
//
// Invariants: every colour's hit counter is 0 between tests; device bounds
// recomputed for a test are restored; a singular matrix, a failed mapping
// or a missing character means "not hit", never an error.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "player/display/ButtonRecords.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"
#include "render/geometry/QuadCurve.h"
#include "render/raster/REdge.h"

namespace player {

using render::RColor;
using render::REdge;

namespace {

// The edge's y range holds the point's row and the edge crosses the ray
// from the point toward +x (any count counts once for the callers that ask).
int16_t rayCrossings(const REdge& e, SPOINT point) {
  if (point.y < e.y1 || point.y >= e.y2) return 0;
  QuadCurve curve;
  curveSet(&curve, {e.x1, e.y1}, {e.cx, e.cy}, {e.x2, e.y2});
  return curveCrossings(curve, point, 0);
}

void toggle(RColor* colour) {
  if (colour) colour->hitCount = int8_t(colour->hitCount ^ 1);
}

// The point in the object's own coordinates; false for a singular matrix.
bool localPoint(const SObject* object, const MATRIX& m, SPOINT point, SPOINT* out) {
  MATRIX inverse;
  if (!matrixInvert(m, &inverse, object->host()->playerRole().rasterPlayer())) return false;
  matrixTransformPoint(inverse, point, out);
  return true;
}

// What script sees as a display object that takes no mouse input: a shape,
// morph, static text, bitmap or video. Hit, it stands for its container.
bool isPlainDisplayKind(int32_t kind) {
  return kind == kShapeCharacter || kind == kMorphShapeCharacter || kind == kStaticTextCharacter ||
         kind == kBitmapObjectCharacter || kind == kVideoCharacter;
}

bool isSprite(const SObject* object) {
  return (object->kind() == kSpriteCharacter || object->kind() == kLoadedMovieRoot) && object->timeline();
}

uint32_t mouseFlags(DisplayRoles* player, const SObject* object) {
  gc::RCObject* script = object ? object->getScriptObject() : nullptr;
  return script ? player->scriptRole().scriptMouseFlags(script) : kScriptMouseEnabled | kScriptMouseChildren;
}

// The parent's or the list root's script object keeps the mouse out of
// its children.
bool childrenShut(DisplayRoles* player, const SObject* object) {
  if (!(mouseFlags(player, object->parent()) & kScriptMouseChildren)) return true;
  DisplayList* list = object->getDisplayList();
  return list && list->root() && !(mouseFlags(player, list->root()) & kScriptMouseChildren);
}

// The state's matrix turned into the pixel scale of the list's context.
SPOINT pixelPoint(SObject* object, SPOINT point) {
  const int32_t antialias = object->antialiasFactor();
  const int32_t factor = antialias > 0 ? antialias : 1;
  return {point.x / factor, point.y / factor};
}

// The two children walks of a hit test: a clip layer decides whether the
// siblings it clips are tested and every other child is tested in list
// order; then each clip layer is tested itself, as a button, and skips the
// siblings up to its clip depth.
template <class Test>
void walkHitChildren(SObject* first, const DrawState& state, Scale9Layout* layout, SPOINT point, Test test) {
  for (SObject* child = first; child;) {
    if (child->props().clipDepth != 0) {
      child = child->hitTestClipLayer(state, layout, point, false, nullptr);
      continue;
    }
    test(child, false);
    child = child->nextSibling();
  }
  for (SObject* child = first; child;) {
    const int32_t clipDepth = child->props().clipDepth;
    if (clipDepth == 0) {
      child = child->nextSibling();
      continue;
    }
    test(child, true);
    child = child->nextSibling();
    while (child && child->depth() <= clipDepth) child = child->nextSibling();
  }
}

}  // namespace

// A mouse-target search tests a container's whole subtree with hitTestPoint
// when none of its children is the target, after each child container's
// own search has tested that child's subtree the same way: without a
// record of those answers a chain of nested containers costs the square of
// its depth. An answer holds only for the same state, point and mode; no
// answer is kept under a scale-9 layout or open blend layers.
struct HitMemo {
  struct Answer {
    MATRIX matrix;
    ColorTransform colorTransform;
    SPOINT point, untouched;
    bool buttonOnly;
    SObject* found;  // the topmost object hit in the subtree, or none

    bool holdsFor(const DrawState& parent, SPOINT at, SPOINT untouchedAt, bool buttons) const {
      return std::memcmp(&matrix, &parent.matrix, sizeof matrix) == 0 &&
             std::memcmp(&colorTransform, &parent.colorTransform, sizeof colorTransform) == 0 &&
             point.x == at.x && point.y == at.y && untouched.x == untouchedAt.x &&
             untouched.y == untouchedAt.y && buttonOnly == buttons;
    }
  };
  std::unordered_map<const SObject*, Answer> answers;
};

bool SObject::runsActionScript3() const {
  DisplayRoles* player = host();
  if (m_timeline) return player->timelineRole().timelineRunsActionScript3(m_timeline);
  return m_character && m_character->movie && player->treeRole().movieRunsActionScript3(m_character->movie);
}

bool SObject::hitTestShape(const DrawState& state, Scale9Layout* layout, SPOINT point, bool buttonOnly) {
  if (m_kind == kEditTextCharacter || m_kind == kTextLineCharacter) {
    SPOINT local;
    if (!localPoint(this, state.matrix, point, &local)) return false;
    SRECT bounds;
    rectSetEmpty(&bounds);
    if (m_kind == kTextLineCharacter) {
      getLocalBounds(false, &bounds);
    } else {
      if (!m_props->textEditor) return false;
      host()->fieldRole().editorAutoSizeBounds(m_props->textEditor, &bounds);
    }
    return !rectIsEmpty(bounds) && rectContainsPoint(bounds, local);
  }
  if (buttonOnly) {
    if (!actsAsButton()) return false;
    int32_t counter = 0;
    return subtreeWinding(state, point, true, &counter) != 0;
  }
  if (rectIsEmpty(m_deviceBounds) || !rectContainsPoint(m_deviceBounds, point)) return false;
  buildEdges(state, layout, true, false);
  bool crossed = false;
  for (REdge* e = m_edges; e; e = e->next) {
    if (rayCrossings(*e, point) == 0) continue;
    crossed = true;
    switch (e->rule) {
      case 0:
        toggle(e->color1);
        toggle(e->color2);
        break;
      case 1:
        toggle(e->color1);
        break;
      case 2:
        if (e->color1) e->color1->hitCount = int8_t(e->color1->hitCount + e->direction);
        break;
      default:
        break;
    }
  }
  if (!crossed) return false;
  // The counters are read and cleared through the edges, so a colour that
  // is missing from the object's list is cleared too.
  bool hit = false;
  for (REdge* e = m_edges; e; e = e->next) {
    for (RColor* colour : {e->color1, e->color2}) {
      if (!colour) continue;
      hit = hit || colour->hitCount != 0;
      colour->hitCount = 0;
    }
  }
  for (RColor* colour = m_colors; colour; colour = colour->next) {
    hit = hit || colour->hitCount != 0;
    colour->hitCount = 0;
  }
  return hit;
}

int32_t SObject::subtreeWinding(const DrawState& state, SPOINT point, bool outline, int32_t* counter) {
  buildEdges(state, nullptr, true, outline);
  for (REdge* e = m_edges; e; e = e->next) {
    if ((rayCrossings(*e, point) & 1) && e->color1 && !e->color2) *counter += e->direction;
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    child->hitTestClipLayer(state, nullptr, point, outline, counter);
  }
  return *counter;
}

SObject* SObject::hitTestClipLayer(const DrawState& parent, Scale9Layout* layout, SPOINT point, bool single,
                                   int32_t* counter) {
  DrawState state;
  concatObjectState(this, parent, &state);
  int32_t local = 0;
  if (counter) {
    subtreeWinding(state, point, single, counter);
    return nullptr;
  }
  if (movieVersion() <= 5) {
    // Old movies clip by the layer's own shape alone, under bounds made
    // for this state (the layer may not have been drawn yet).
    const SRECT saved = m_deviceBounds;
    getBoundsWithMatrix(state.matrix, &m_deviceBounds);
    local = hitTestShape(state, layout, point, false) ? 1 : 0;
    m_deviceBounds = saved;
  } else {
    subtreeWinding(state, point, single, &local);
  }
  if (single) return local != 0 ? this : nullptr;
  if (local != 0) return m_nextSibling;
  SObject* next = m_nextSibling;
  while (next && next->m_depth <= m_props->clipDepth) next = next->m_nextSibling;
  return next;
}

bool SObject::pointInMask(SPOINT point) {
  SObject* mask = m_props->maskPartner;
  if (!mask || hasFlag(kIsMask)) return true;
  // Edges drawn into a cached surface are in its space: rebuild for the test.
  if (activeSurface()) mask->freeSubtreeRenderData(false);
  DrawState maskState;
  mask->ancestorDrawState(mask, &maskState, false, false);
  return mask->hitTestClipLayer(maskState, nullptr, point, true, nullptr) != nullptr;
}

bool SObject::mapHitPoint(SPOINT untouched, MATRIX* matrix, SPOINT* point) {
  if (has3DTransform()) {
    const coreplayer::Surface* surface = m_props->surface;
    return surface->m_surface3D->mapHitPoint(*surface, this, matrix, point, untouched);
  }
  if (coreplayer::Surface* surface = activeSurface()) return surface->mapHitPoint(this, matrix, point);
  return true;
}

void SObject::hitTestPoint(SObject** hit, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                           SPOINT untouched, bool includeInvisible, bool buttonOnly, HitCollection* collect) {
  HitMemo* memo = collect ? collect->memo : nullptr;
  if (!memo || collect->sink || collect->index || layout || includeInvisible || parent.layers.count != 0) {
    hitTestSubtree(hit, parent, layout, point, untouched, includeInvisible, buttonOnly, collect);
    return;
  }
  auto known = memo->answers.find(this);
  if (known != memo->answers.end() && known->second.holdsFor(parent, point, untouched, buttonOnly)) {
    if (known->second.found) *hit = known->second.found;
    return;
  }
  SObject* found = nullptr;
  hitTestSubtree(&found, parent, layout, point, untouched, includeInvisible, buttonOnly, collect);
  memo->answers[this] = {parent.matrix, parent.colorTransform, point, untouched, buttonOnly, found};
  if (found) *hit = found;
}

void SObject::hitTestSubtree(SObject** hit, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                             SPOINT untouched, bool includeInvisible, bool buttonOnly,
                             HitCollection* collect) {
  if (!hasFlag(kVisible) && !includeInvisible) return;
  const bool isMask = hasFlag(kIsMask) && m_props->maskPartner;
  if (isMask) buttonOnly = true;
  if (!isMask && !pointInMask(point)) return;
  DrawState state;
  concatObjectState(this, parent, &state);
  if (!isMask && !mapHitPoint(untouched, &state.matrix, &point)) return;

  Scale9Layout storage;
  Scale9Layout* own = scale9LayoutFor(parent.matrix, &storage, layout);
  const SRECT saved = m_deviceBounds;
  getBoundsWithMatrix(state.matrix, &m_deviceBounds);
  const bool hitHere = hitTestShape(state, own, point, buttonOnly);
  m_deviceBounds = saved;
  if (hitHere) {
    *hit = this;
    gc::RCObject* script = getScriptObject();
    if (collect && collect->sink && script) {
      collect->sink->collectHit(script);
    } else if (collect && collect->index && collect->caller && script) {
      host()->hitRole().storeCollectedHit(collect->array, (*collect->index)++, script);
    }
  }

  walkHitChildren(m_firstChild, state, own, point, [&](SObject* child, bool asButton) {
    child->hitTestPoint(hit, state, own, point, untouched, includeInvisible, buttonOnly || asButton, collect);
  });
}

bool SObject::hitAreaHit(SObject* hitArea, const DrawState& parent, SPOINT point, SPOINT untouched,
                         bool buttonOnly, bool scriptArea, HitMemo* memo) {
  SObject* found = nullptr;
  if (!hitArea) {
    HitCollection remember{0, nullptr, nullptr, nullptr, memo};
    hitTestPoint(&found, parent, nullptr, point, untouched, false, buttonOnly, &remember);
    return found != nullptr;
  }
  // The point leaves the cached surfaces of this object's ancestors, then
  // enters the hit area's own parent chain.
  DisplayList* list = getDisplayList();
  for (SObject* p = m_parent; p && p != (list ? list->root() : nullptr); p = p->m_parent) {
    const bool threeD = p->has3DTransform();
    // A script hit area's walk ends before the first 3D ancestor; a
    // classic one's after it.
    if (threeD && scriptArea) break;
    coreplayer::Surface* surface = p->activeSurface();
    if (surface && surface->m_cacheValid) {
      point.x += surface->m_originX;
      point.y += surface->m_originY;
    }
    if (threeD) break;
  }
  DrawState areaParent;
  if (!hitArea->parentDrawState(&areaParent, &point)) return false;
  hitArea->hitTestPoint(&found, areaParent, nullptr, point, untouched, true, buttonOnly, nullptr);
  return found != nullptr;
}

bool SObject::classicButtonHit(const DrawState& state, SPOINT point) {
  const CharacterDefinition* button = m_character;
  if (!button || !button->data || button->dataLength <= 0) return false;
  DisplayRoles* player = host();
  ButtonRecordReader records(*button, movieVersion() >= 8);
  for (;;) {
    // A record cut by the data's end is damage: no hit.
    if (!records.next()) return false;
    const ButtonRecord& record = records.record();
    if (!(record.flags & kButtonRecordHitTest)) continue;
    CharacterDefinition* character = player->hitRole().movieCharacter(button->movie, record.characterId);
    if (!character) continue;

    struct Destroy {
      void operator()(SObject* object) const { delete object; }
    };
    std::unique_ptr<SObject, Destroy> temporary(new (gc::GC::gcOf(this)) SObject());
    SObject* shape = temporary.get();
    shape->setCharacter(character);
    shape->setTargetSurface(targetSurfaceIfAny());
    shape->setDepth(m_depth + record.depth);
    shape->setMatrix(record.matrix);
    shape->setColorTransform(record.colorTransform);
    shape->setFlags(kVisible);
    if (character->kind == kEditTextCharacter) player->hitRole().setUpTextField(shape);
    DrawState shapeState;
    concatObjectState(shape, state, &shapeState);
    shape->getBoundsWithMatrix(shapeState.matrix, &shape->m_deviceBounds);
    const bool hit = shape->hitTestShape(shapeState, nullptr, point, false);
    shape->freeRenderData();
    return hit;
  }
}

void SObject::findTargetInChildren(SObject** target, const DrawState& state, Scale9Layout* layout,
                                   SPOINT point, SPOINT untouched, bool buttonOnly, HitMemo* memo) {
  walkHitChildren(m_firstChild, state, layout, point, [&](SObject* child, bool asButton) {
    child->findMouseTarget(target, state, layout, point, untouched, buttonOnly || asButton, memo);
  });
}

void SObject::findTargetUnderTopChild(SObject** target, const DrawState& state, Scale9Layout* layout,
                                      SPOINT point, SPOINT untouched, bool buttonOnly, HitMemo* memo) {
  walkHitChildren(m_firstChild, state, layout, point, [&](SObject* child, bool asButton) {
    SObject* found = nullptr;
    child->findMouseTarget(&found, state, layout, point, untouched, buttonOnly || asButton, memo);
    if (found) {
      *target = found;
      return;
    }
    if (!isPlainDisplayKind(child->kind()) || !child->hasFlag(kVisible)) return;
    SObject* hit = nullptr;
    HitCollection remember{0, nullptr, nullptr, nullptr, memo};
    child->hitTestPoint(&hit, state, layout, point, untouched, false, buttonOnly || asButton, &remember);
    if (hit) *target = nullptr;
  });
}

void SObject::findMouseTarget(SObject** target, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                              SPOINT untouched, bool buttonOnly, HitMemo* memo) {
  if (!memo) {
    HitMemo search;
    findMouseTarget(target, parent, layout, point, untouched, buttonOnly, &search);
    return;
  }
  if (!hasFlag(kVisible)) return;
  const bool isMask = hasFlag(kIsMask) && m_props->maskPartner;
  if (isMask) buttonOnly = true;
  if (!isMask && !pointInMask(point)) return;
  DisplayRoles* player = host();
  DrawState state;
  concatObjectState(this, parent, &state);
  Scale9Layout storage;
  Scale9Layout* childLayout = scale9LayoutFor(parent.matrix, &storage, layout);
  if (!mapHitPoint(untouched, &state.matrix, &point)) return;

  const bool as3 = runsActionScript3();
  gc::RCObject* script = getScriptObject();
  bool linkField = false;
  if (m_kind == kEditTextCharacter) {
    RichEdit* editor = m_props->textEditor;
    const uint32_t engine = editor ? player->fieldRole().editorFlags(editor) : 0;
    if (as3) {
      if (!(mouseFlags(player, this) & kScriptMouseEnabled) || childrenShut(player, this)) return;
      if ((engine & 0x400) && (engine & 0x1000)) {
        if (player->fieldRole().editorLinkAtPoint(editor, pixelPoint(this, point))) *target = this;
        return;
      }
      if (parentIsButton()) return;
    }
    if (!as3 && (engine & 0x1000)) {
      if (player->fieldRole().editorLinkAtPoint(editor, pixelPoint(this, point))) {
        *target = this;
        return;
      }
    } else {
      SPOINT local;
      SRECT bounds;
      rectSetEmpty(&bounds);
      getLocalBounds(false, &bounds);
      if (localPoint(this, state.matrix, point, &local) && !rectIsEmpty(bounds) &&
          rectContainsPoint(bounds, local)) {
        *target = this;
        if (!editor || !player->fieldRole().editorHasInlineImages(editor)) return;
        setFlags(kLinkTestMark);
        linkField = true;
      }
    }
  }

  if (!script && !as3) {
    if (actsAsButton()) {
      SObject* hitArea = nullptr;
      {
        SecurityContextScope scope(
            player, m_timeline ? player->queueRole().timelineSecurityContext(m_timeline) : nullptr);
        if (m_timeline) hitArea = player->hitRole().classicHitArea(m_timeline);
      }
      if (hitAreaHit(hitArea, parent, point, untouched, buttonOnly, false, memo)) *target = this;
      return;
    }
  } else if (isSprite(this)) {
    if (childrenShut(player, this)) return;
    const uint32_t flags = mouseFlags(player, this);
    if (!parentIsButton() && (flags & kScriptMouseChildren)) {
      SObject* inside = nullptr;
      if (as3) findTargetUnderTopChild(&inside, state, childLayout, point, untouched, buttonOnly, memo);
      else findTargetInChildren(&inside, state, childLayout, point, untouched, buttonOnly, memo);
      if (inside) {
        *target = inside;
        return;
      }
    }
    if ((flags & kScriptMouseEnabled) && m_kind != kLoadedMovieRoot) {
      SObject* hitArea = script ? player->scriptRole().scriptHitArea(script) : nullptr;
      if (hitAreaHit(hitArea, parent, point, untouched, buttonOnly, true, memo)) *target = this;
    }
    return;
  } else if (m_kind == kTextLineCharacter) {
    SObject* found = nullptr;
    hitTestPoint(&found, parent, layout, point, untouched, false, buttonOnly, nullptr);
    if (found) *target = this;
  }

  if (m_kind == kButtonCharacter) {
    if (as3) {
      if (!(mouseFlags(player, this) & kScriptMouseEnabled) || childrenShut(player, this)) return;
      if (SObject* hitState = script ? player->scriptRole().scriptHitTestState(script) : nullptr) {
        const SRECT saved = hitState->m_deviceBounds;
        hitState->freeRenderData();
        hitState->invalidate(kChanged);
        SObject* found = nullptr;
        hitState->hitTestPoint(&found, state, nullptr, point, untouched, true, buttonOnly, nullptr);
        hitState->m_deviceBounds = saved;
        if (found) *target = this;
      }
    } else if (classicButtonHit(state, point)) {
      *target = this;
    }
  }

  SObject* before = *target;
  // The stage's node holds the main timeline's objects: a script container.
  if (as3 && m_kind == kStageCharacter)
    findTargetUnderTopChild(target, state, childLayout, point, untouched, buttonOnly, memo);
  else findTargetInChildren(target, state, childLayout, point, untouched, buttonOnly, memo);
  if (linkField) {
    clearFlags(kLinkTestMark);
    SObject* found = *target;
    if (found != this && found && !found->actsAsButton() && found->m_kind != kButtonCharacter &&
        player->fieldRole().editorLinkAtPoint(m_props->textEditor, pixelPoint(this, point))) {
      *target = before;
    }
  }
}

}  // namespace player
