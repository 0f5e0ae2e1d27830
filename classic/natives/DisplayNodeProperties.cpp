// The display-node properties shared by the movie-clip and button natives
// (see the header).
#include "classic/natives/DisplayNodeProperties.h"

#include "classic/calls/FilterScriptArrays.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "render/filters/SurfaceFilter.h"

namespace classic {

namespace {

ClassicPlayerServices& nodeServices(ClassicNativeCall* call) { return call->player->services(); }

}  // namespace

void readScriptDepth(ClassicNativeCall* call, player::SObject* node) {
  ScriptAtom::setNumber(call->result, double(int64_t(node->depth()) - kScriptDepthOffset),
                        nodeServices(call));
}

void readTabIndex(ClassicNativeCall* call, player::SObject* node) {
  const int32_t index = node->props().tabIndex;
  if (index != -1) ScriptAtom::setNumber(call->result, index, nodeServices(call));
}

void writeTabIndex(ClassicNativeCall* call, player::SObject* node) {
  if (call->argc < 1) return;
  const ScriptAtom& value = call->arg(0);
  const bool unset = isUndefined(value) || value.value() == kAtomNull;
  node->setTabIndex(unset ? -1 : truncateSaturated(nativeNumber(call->player->calls(), value)));
}

void readFilters(ClassicNativeCall* call, player::SObject* node, player::ScriptThread* timeline) {
  coreplayer::Surface* surface = node->props().surface;
  if (!surface) {
    ScriptAtom::setObject(call->result, call->player->newArray(), nodeServices(call));
    return;
  }
  filterListToScriptArray(call->result, surface->m_filters, call->player->calls(), call->player->seams(),
                          timeline);
}

void writeFilters(ClassicNativeCall* call, player::SObject* node) {
  if (call->argc < 1) return;
  render::SurfaceFilterList list;
  filterListFromScriptArray(list, nullptr, call->arg(0));
  node->setFilters(&list);
}

void readCacheAsBitmap(ClassicNativeCall* call, player::SObject* node) {
  const coreplayer::Surface* surface = node->props().surface;
  const bool cached =
      surface && (surface->m_state.flags & (player::SURFACE_CACHE_AS_BITMAP | player::SURFACE_FILTERS)) != 0;
  ScriptAtom::setBoolean(call->result, cached);
}

void writeCacheAsBitmap(ClassicNativeCall* call, player::SObject* node) {
  if (call->argc > 0) node->setCacheAsBitmap(call->player->calls().atomToBoolean(call->arg(0)));
}

void readBlendMode(ClassicNativeCall* call, player::SObject* node) {
  const uint8_t mode = node->props().blendMode;
  const char* name = mode < 16 ? blendModeNames[mode] : nullptr;
  if (!name) return;
  ScriptAtom::setUndefined(call->result);
  ClassicPlayerServices& services = nodeServices(call);
  ScriptAtom::initStringFromText(call->result, services, name, services.codeVersion());
}

void writeBlendMode(ClassicNativeCall* call, player::SObject* node) {
  uint8_t mode = 1;
  if (call->argc > 0 && parseBlendMode(*call->player, call->arg(0), &mode)) node->setBlendModeByScript(mode);
}

}  // namespace classic
