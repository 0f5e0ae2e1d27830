// The classic layer as the player asks it. See PlayerClassicSide.h.
#include "classic/natives/PlayerClassicSide.h"

#include "base/UnicodeUtils.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/XMLScriptSocket.h"
#include "classic/paths/ClassicRequestTargets.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ClassicPlayerNames.h"
#include "player/core/SpriteTimelines.h"
#include "player/core/TreeRole.h"
#include "player/display/ActionList.h"
#include "player/display/WorkQueueHost.h"
#include "vm/core/strings/StringCopies.h"

namespace classic {

// The version is ignored, so the same text gets the same atom whatever version asks.
player::NameAtom PlayerClassicSide::makeNameAtomForVersion(const char* text, int32_t) {
  return m_tree.nameAtom(text);
}

// A null string gives kNoName and never reaches the tree. The flag is ignored, as the version is
// above.
player::NameAtom PlayerClassicSide::stringNameAtom(const velmora::String* name, bool) {
  if (!name) return player::kNoName;
  const velmora::Utf8StringCopy utf8(const_cast<velmora::String*>(name));
  return m_tree.nameAtom(utf8.c_str());
}

namespace {

// A name's UTF-8 text as 16-bit units; empty when it does not convert.
void nameUnits(const std::string& text, std::u16string* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = int32_t(text.size());
  // This first pass has no output buffer and only counts units; the second must write exactly that
  // count or the text is cleared. A four-byte UTF-8 character, for example, takes two units.
  const int32_t count = base::utf8ToUtf16(bytes, length, nullptr, 0, false);
  out->resize(size_t(count));
  if (base::utf8ToUtf16(bytes, length, out->data(), count, false) != count) out->clear();
}

}  // namespace

const char16_t* PlayerClassicSide::nameText(player::NameAtom name) {
  const std::string* text = m_tree.keptNameText(name);
  if (!text) return nullptr;
  // The key is the address of the tree's kept string, not its content. Map entries do not move
  // when others are added, so pointers returned earlier stay valid.
  auto [units, made] = m_units.try_emplace(text);
  if (made) nameUnits(*text, &units->second);
  return units->second.c_str();
}

bool PlayerClassicSide::copyNameText(player::NameAtom name, std::u16string* out) {
  // m_units is bypassed here: this string may go with its nodes, and an entry keyed by its address
  // could later answer for another name.
  const std::string* text = player::TreeRole::nameTextInPassing(name);
  if (!text) return false;
  nameUnits(*text, out);
  return true;
}

bool PlayerClassicSide::targetPath(player::ScriptThread* timeline, char separator, std::string* out) {
  *out = m_timelines.targetPath(timeline, separator);
  return true;
}

void PlayerClassicSide::moveDeferredActions() {
  player::ActionList* main = m_queues.mainActionList();
  if (!main) return;
  // Splicing must come before the drop, so that the front list's work is consumed with the main
  // list's.
  if (player::ActionList* front = m_queues.frontActionList()) main->prependList(front);
  main->dropAll();
}

void PlayerClassicSide::flushBoundTextFields() {
  if (m_parts.paths) m_parts.paths->flushBoundTextFields();
}

void PlayerClassicSide::runDeferredCalls() {
  if (m_parts.calls) m_parts.calls->runDeferredCalls();
  if (m_parts.sockets) m_parts.sockets->sweep();
}

bool PlayerClassicSide::callEventHandler(uintptr_t object, const char* name) {
  // False means either that no targets are attached or that callNamedHandler itself returned
  // false.
  return m_parts.targets && m_parts.targets->callNamedHandler(object, name);
}

void PlayerClassicSide::flushSharedObjects() {
  if (m_parts.names) m_parts.names->flushSharedObjects();
}

void PlayerClassicSide::deleteSharedObjects() {
  if (m_parts.names) m_parts.names->deleteSharedObjects();
}

}  // namespace classic
