// The classic layer's side of a player (see the header): name atoms through
// the interned-name table, the text of names and the access check.
#include "classic/values/ClassicPlayerNames.h"

#include <cstring>
#include <iterator>

#include "classic/values/ClassicSeams.h"
#include "classic/values/ClipEventNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "player/core/DisplayProperties.h"
#include "player/core/ScriptRunState.h"
#include "player/display/ActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/strings/StringCopies.h"
#include "player/security/SecurityContext.h"
#include "player/core/PlayerMovies.h"

namespace classic {

// Turns C text, script strings, numbers and integers into interned name atoms, and decides which
// objects the running code may reach. Text in other forms is first brought to 16-bit units, passes
// through internWideName to the name table and comes back as a string pointer tagged by atomOf.
// The reach checks enter at objectReachable or pushCheckedArgument, compare security contexts in
// mayReach and fall back on canAccessObject. Player state is read through m_player, which may be
// null, so the methods that use it carry their own answer for that case.
ClassicPlayerNames::ClassicPlayerNames(gc::GC* collector, const player::TextHooks& text)
    : m_gc(collector),
      m_text(text),
      m_emptyRoot(collector, &m_empty, sizeof m_empty),
      m_table(collector),
      m_stack(collector) {
  // The root over m_empty is already built here, so the string is held as soon as it is assigned.
  // It does not enter the table, which would give it a twin and the interned mark, so both are set
  // by hand; it is its own lower-case form.
  m_empty = new (collector) StringRep16();
  m_empty->setLowerTwin(m_empty);
  m_empty->markInterned();
}

ClassicPlayerNames::~ClassicPlayerNames() { m_empty = nullptr; }

void ClassicPlayerNames::internStringRep16(ScriptAtom& out, StringRep16* string) {
  out.m_data = atomOf(m_table.intern(*this, string));
}

player::NameAtom ClassicPlayerNames::internWideName(const char16_t* text, bool oldRules) {
  return atomOf(m_table.internUnits(*this, text, oldRules));
}

// Short texts convert on the stack.
player::NameAtom ClassicPlayerNames::makeNameAtomForVersion(const char* text, int32_t version) {
  if (!text || !text[0]) return atomOf(m_empty);
  const size_t length = std::strlen(text);
  char16_t local[256];
  // A text of 255 bytes still fits the local array with its terminator; one of 256 goes to the
  // heap, sized one unit per byte plus the terminator.
  char16_t* units =
      length < 256 ? local : static_cast<char16_t*>(gc::systemNew((length + 1) * sizeof(char16_t)));
  unitsOfText(text, length, version, units);
  const player::NameAtom name = internWideName(units, version <= 5);
  if (units != local) gc::systemDelete(units);
  return name;
}

player::NameAtom ClassicPlayerNames::stringNameAtom(const velmora::String* string, bool oldRules) {
  if (!string) return atomOf(m_empty);
  // No length travels with the units, so a zero unit inside the string ends the name there.
  velmora::Utf16StringCopy units(string);
  return internWideName(units.c_str(), oldRules);
}

player::NameAtom ClassicPlayerNames::numberNameAtom(double value, bool oldRules) {
  char* text = m_text.formatScriptNumber(value);
  char16_t units[64];
  size_t n = 0;
  // At most 63 characters are taken, leaving room for the terminator, and a null text gives the
  // empty name. The cast keeps bytes above 127 from being sign-extended.
  for (const char* p = text; p && *p && n + 1 < std::size(units); ++p) units[n++] = static_cast<uint8_t>(*p);
  units[n] = 0;
  gc::systemDelete(text);
  return internWideName(units, oldRules);
}

player::NameAtom ClassicPlayerNames::indexNameAtom(int32_t n, bool oldRules) {
  return atomOf(m_table.indexName(*this, n, oldRules));
}

const char16_t* ClassicPlayerNames::nameText(player::NameAtom name) {
  ScriptAtom atom;
  atom.m_data = name;
  // The tag is checked before the pointer is used, because other kinds of atom do not carry a
  // StringRep16.
  if (atom.kind() != kAtomName && atom.kind() != kAtomString) return nullptr;
  auto* string = static_cast<StringRep16*>(atom.untaggedPointer());
  return string ? string->buffer() : nullptr;
}

int32_t ClassicPlayerNames::actionContextVersion(player::ActionContext* context) {
  return context ? context->version : 0;
}

uintptr_t ClassicPlayerNames::movieTimelineValue(player::ScriptPlayer* movie) {
  ScriptAtom value;
  if (movie) ScriptAtom::initHandle(value, *this, movie);
  return value.m_data;
}

void ClassicPlayerNames::makeTimelineObject(player::ScriptThread* thread) {
  if (thread) timelineScriptObject(*this, thread);
}

player::SecurityContext* ClassicPlayerNames::currentSecurityContext() {
  return m_player ? m_player->scriptRun.state().currentContext : nullptr;
}

bool ClassicPlayerNames::canAccessObject(gc::RCObject* object, int32_t mode) {
  if (mode == 2 || !m_player) return true;
  player::PlayerMovies& movies = m_player->scriptRun.movies();
  const int32_t contextVersion = m_player->displayProperties.actionContextVersion();
  // Versions 1 to 5 are an old context; 0 falls to the other branch. Under version 5 an object of
  // a version 5 movie passes at once, while one of a version 7 movie goes on to the checks below.
  // Both branches let a null object through, so past them the object is never null.
  if (contextVersion > 0 && contextVersion < 6) {
    if (!object || movies.movieVersion(movies.movieOfOwner(object)) <= 5) return true;
  } else if (!object) {
    return true;
  }
  auto* script = dynamic_cast<ScriptObject*>(object);
  if (mode == 0 && script) {
    // A timeline that is its own movie is the main timeline; clips inside it still need the
    // context check.
    player::ScriptThread* timeline = script->getScriptThread();
    if (timeline && timeline == timeline->movie()) return true;
  }
  player::SecurityContext* current = m_player->scriptRun.state().currentContext;
  if (!current) return true;
  // An object that is not a ScriptObject has no context to offer, so null is passed and the
  // current context decides.
  return current->canAccess(script ? script->securityContext() : nullptr, 1);
}

bool ClassicPlayerNames::mayReach(ScriptObject* object, int32_t mode) {
  player::SecurityContext* current = m_player ? m_player->scriptRun.state().currentContext : nullptr;
  player::SecurityContext* own = object->securityContext();
  // Settles the common case without asking the player about versions. Both contexts must exist,
  // since two null ones prove nothing. The object itself is dereferenced above, so callers must
  // pass a non-null one.
  if (current && own && (current == own || current->accessGroup() == own->accessGroup())) return true;
  return canAccessObject(object, mode);
}

bool ClassicPlayerNames::objectReachable(gc::RCObject* object, int32_t mode) {
  // A null object also fails the cast and lands in canAccessObject, which grants it.
  auto* script = dynamic_cast<ScriptObject*>(object);
  return script ? mayReach(script, mode) : canAccessObject(object, mode);
}

bool ClassicPlayerNames::exactNames() { return m_player && m_player->scriptRun.usesVersion7Rules(); }
int32_t ClassicPlayerNames::codeVersion() {
  // Without a player the version is taken as 10, here and in activeVersion, so tests such as
  // activeVersion() <= 5 choose the newer rules. runningContextVersion answers 0 instead.
  return m_player ? m_player->displayProperties.effectiveMovieVersion() : 10;
}
int32_t ClassicPlayerNames::activeVersion() {
  return m_player ? m_player->scriptRun.movies().movieVersion(m_player->scriptRun.activeMovie()) : 10;
}
bool ClassicPlayerNames::quitRequested() { return m_player && m_player->scriptRun.quitRequested(); }
void ClassicPlayerNames::requestQuit() {
  if (m_player) m_player->scriptRun.requestQuit();
}
void ClassicPlayerNames::markHandlerMaskStale() {
  if (m_player) m_player->scriptRun.markHandlerFlagsStale();
}
bool ClassicPlayerNames::handlerMaskStale() { return m_player && m_player->scriptRun.handlerFlagsStale(); }
bool ClassicPlayerNames::buildingGlobals() { return m_player && m_player->scriptRun.buildingGlobals(); }

int32_t ClassicPlayerNames::eventIndexOfName(const ScriptAtom& name) {
  // The fixed-size view below needs at least 26 entries, so a shorter table means that no name
  // matches.
  if (!m_player || m_player->clipEventNames.size() < kClipEventNameCount) return -1;
  return clipEventIndexOfName(m_player->clipEventNames.first<kClipEventNameCount>(), name);
}

void ClassicPlayerNames::indexName(ScriptAtom& out, int32_t n) {
  out.m_data = indexNameAtom(n, activeVersion() <= 5);
}

void ClassicPlayerNames::abortScripts() {
  if (m_scriptCalls) m_scriptCalls->abortScripts();
}

int32_t ClassicPlayerNames::runningContextVersion() {
  return m_player ? m_player->displayProperties.actionContextVersion() : 0;
}

// The check changes neither of the player's current contexts, so none is
// saved around it.
void ClassicPlayerNames::pushCheckedArgument(const ScriptAtom& value) {
  ScriptAtom checked;
  ScriptAtom::initCopy(checked, value);
  const uintptr_t kind = value.kind();
  if (kind == kAtomObject || kind == kAtomHandle) {
    ScriptObject* object =
        kind == kAtomObject ? dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(value.untaggedPointer()))
                            : static_cast<ScriptObjectStrongHandle*>(value.untaggedPointer())->getObject();
    // A handle whose object is gone and an object that is not a ScriptObject become null too. The
    // value is replaced rather than skipped, so the number and order of the pushed arguments stay
    // as the caller meant.
    if (!object || !mayReach(object, 0)) checked.m_data = kAtomNull;
  }
  m_stack.push(checked);
}

std::string ClassicPlayerNames::targetPathOf(player::ScriptThread* thread) {
  return m_targetPaths && thread ? m_targetPaths->targetPathOf(thread) : std::string();
}

gc::RCObject* ClassicPlayerNames::resolveTargetPathFromRoot(const char* path) {
  return m_targetPaths && path ? m_targetPaths->resolvePathFromRoot(path) : nullptr;
}

}  // namespace classic
