// The button natives (id 105): the classic button object's view of its
// display node. Index 0 constructs (the kind byte and the "tabIndex"
// accessors, which come back as indexes 1 and 2); every other index works
// on the node of the timeline behind a button object and does nothing for
// any other receiver. The properties the movie clips share come from
// DisplayNodeProperties, so both classes read and write a node alike; the
// scale-9 grid answers only for nodes of movies of version 8 and later.
//
// Invariant: only the scale-9 write and the filter and caching writes make
// the node's cached surface. The node is found once at entry; the methods
// that may run script (the rectangle and filter objects' constructors) do
// so last and read nothing of the node afterwards.
#include <cstdint>

#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/DisplayArguments.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/DisplayNodeProperties.h"
#include "classic/values/ScriptObject.h"
#include "player/display/SObject.h"

namespace classic {

namespace {

// The first movie version with scale-9 grids on buttons.
constexpr int32_t kScale9GridVersion = 8;

void readButtonScale9Grid(ClassicNativeCall* call, player::SObject* node) {
  const player::SRECT& grid = node->props().scale9Grid;
  if (player::rectIsEmpty(grid)) return;
  constexpr int32_t kTwips = 20;
  makeRectangleObject(call, grid.xmin / kTwips, grid.ymin / kTwips, (grid.xmax - grid.xmin) / kTwips,
                      (grid.ymax - grid.ymin) / kTwips);
}

struct ButtonMethod {
  int32_t index;
  bool needsScale9Version;
  void (*run)(ClassicNativeCall* call, player::SObject* node);
};

const ButtonMethod kButtonMethods[] = {
    {1, false, readTabIndex},
    {2, false, writeTabIndex},
    {3, false, readScriptDepth},
    {4, true, readButtonScale9Grid},
    {5, true, [](ClassicNativeCall* call, player::SObject* node) { setScale9GridFromScript(node, call); }},
    {6, false,
     [](ClassicNativeCall* call, player::SObject* node) { readFilters(call, node, node->timeline()); }},
    {7, false, writeFilters},
    {8, false, readCacheAsBitmap},
    {9, false, writeCacheAsBitmap},
    {10, false, readBlendMode},
    {11, false, writeBlendMode},
};

}  // namespace

void buttonNatives(ClassicNativeCall* call) {
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return;
  if (call->methodIndex == 0) {
    if (!call->isConstructing) return;
    self->setKind(kButtonObjectKind);
    self->addNativeAccessorList("tabIndex\0", &buttonPropertyAccessor, 1);
    return;
  }
  if (self->kind() != kButtonObjectKind) return;
  const ButtonMethod* method = nullptr;
  for (const ButtonMethod& m : kButtonMethods)
    if (m.index == call->methodIndex) method = &m;
  if (!method) return;
  player::SObject* node = displayNodeOf(call, self->getScriptThread());
  if (!node) return;
  if (method->needsScale9Version && node->movieVersion() < kScale9GridVersion) return;
  method->run(call, node);
}

}  // namespace classic
