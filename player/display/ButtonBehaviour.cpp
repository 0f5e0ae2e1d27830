// Which display objects behave like buttons (classic buttons, sprites in
// button mode, classic clips that handle button events) and the few
// properties the classic script layer reads from display objects by name or
// as script values (tab and menu behaviour, blend mode, cache and filters).
//
// Invariant: a variable lookup runs under the timeline's security context,
// left on every path out.
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ClipEvents.h"

namespace player {
namespace {

// The eight button events among the clip events (bits 10 to 17).
constexpr uint32_t kButtonClipEvents = 0x3FC00;

}  // namespace

bool SObject::actsAsButton() {
  if (m_kind != kSpriteCharacter && m_kind != kLoadedMovieRoot) return false;
  DisplayRoles* player = host();
  // A script object's buttonMode is its own, with a timeline or without.
  if (gc::RCObject* script = getScriptObject()) return player->scriptRole().scriptButtonMode(script);
  if (!m_timeline || runsActionScript3()) return false;
  return (player->hitRole().timelineClipEvents(m_timeline) & kButtonClipEvents) != 0;
}

bool SObject::parentIsButton() {
  if (!m_parent) return false;
  if (m_parent->m_kind == kButtonCharacter) return true;
  gc::RCObject* script = m_parent->getScriptObject();
  return script && host()->scriptRole().scriptIsSimpleButton(script);
}

bool SObject::hasButtonModeAncestor() {
  DisplayList* list = getDisplayList();
  SObject* root = list ? list->root() : nullptr;
  DisplayRoles* player = host();
  for (SObject* p = m_parent; p && p != root; p = p->m_parent) {
    if (p->hasFlag(kStartFlag80)) return false;
    gc::RCObject* script = p->getScriptObject();
    if (script && player->scriptRole().scriptButtonMode(script)) return true;
  }
  return false;
}

uintptr_t SObject::readScriptPropertyAtom(const char* name) {
  if (!m_character) return kNoName;
  DisplayRoles* player = host();
  const uintptr_t own = player->hitRole().lookupObjectFlag(this, name);
  if (own != kNoName || !m_timeline) return own;
  SecurityContextScope scope(player, player->queueRole().timelineSecurityContext(m_timeline));
  return player->hitRole().lookupTimelineVariable(m_timeline, name);
}

bool SObject::readScriptProperty(const char* name, bool defaultValue) {
  if (!m_character) return defaultValue;
  const uintptr_t value = readScriptPropertyAtom(name);
  return value == kNoName ? defaultValue : host()->playerRole().atomToBoolean(value);
}

bool SObject::trackAsMenu() {
  const bool flagged = m_kind == kButtonCharacter && m_character &&
                       (m_character->kindData.button.buttonFlags & kTrackAsMenuFlag) != 0;
  return readScriptProperty("trackAsMenu", flagged);
}

void SObject::blendModeName(uintptr_t* result) {
  const int32_t mode = m_props->blendMode;
  if (mode < 1 || mode > 14) return;
  *result = host()->hitRole().classicString(player::blendModeName(mode));
}

void SObject::cacheAsBitmapValue(uintptr_t* result) {
  coreplayer::Surface* surface = m_props->surface;
  const bool cached = surface && (surface->m_state.flags & (SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS));
  *result = host()->hitRole().classicBoolean(cached);
}

void SObject::filtersValue(uintptr_t* result) {
  *result = host()->hitRole().newFilterArray(m_props->surface);
}

}  // namespace player
