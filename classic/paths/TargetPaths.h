// TargetPaths: the classic target paths ("_root", "_parent", "..",
// "_level"n, "_plumo"n, "_global", slash syntax /a/b, dot syntax a.b) from
// a start object to a classic object, the path of a timeline (two cached
// forms per timeline), the variables named with a path (a/b:x, a.b.x), the
// classic display properties stored by index, and the text fields bound to
// variables (EditTextTable, the pending-refresh table and their flush).
//
// The display tree, the levels, the security contexts' roots and the text
// fields are reached through TargetPathHost; variable lookups, the global
// object and the scope chain through the classic calls and their seams.
//
// Invariants: every failure is a null (or false) result without a message,
// and a refusal by the security rules looks like a missing object. Path
// segments hold at most 127 characters (the rest starts the next segment).
// Everything runs on the player's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/values/ClassicSeams.h"
#include "gc/roots/GCRoot.h"
#include "player/util/HashTable.h"

namespace player {
class SObject;
class SecurityContext;
class ScriptThread;
}  // namespace player

namespace classic {

class ScriptObject;

// A text field bound to a variable, as the text-field code keeps it.
class BoundTextField {
 public:
  virtual ~BoundTextField() = default;
  virtual bool onDisplayList() = 0;
  virtual void setText(const char* text) = 0;  // UTF-8 or the movie's code page
  virtual void invalidate() = 0;
  virtual void setChanged(bool changed) = 0;
  virtual void setScroll(int32_t line) = 0;
  // The field's display object; null: none.
  virtual player::SObject* displayObject() { return nullptr; }
  // The next record bound to the same variable.
  BoundTextField* nextBinding = nullptr;
};

// The display tree, the levels and the contexts as the paths see them;
// the base has no tree.
class TargetPathHost {
 public:
  virtual ~TargetPathHost() = default;
  // A timeline's display object and a display object's timeline.
  virtual player::SObject* displayObjectOf(player::ScriptThread* /*timeline*/) { return nullptr; }
  virtual player::ScriptThread* timelineOf(player::SObject* /*object*/) { return nullptr; }
  virtual player::SObject* parentOf(player::SObject* /*object*/) { return nullptr; }
  virtual player::SObject* firstChildOf(player::SObject* /*object*/) { return nullptr; }
  virtual player::SObject* nextSiblingOf(player::SObject* /*object*/) { return nullptr; }
  // The name atom word (undefined when unnamed), the character kind (-1
  // without a character) and the lock-root flag of a display object.
  virtual uintptr_t nameOf(player::SObject* /*object*/) { return kAtomUndefined; }
  virtual int32_t characterKindOf(player::SObject* /*object*/) { return -1; }
  virtual bool lockRoot(player::SObject* /*object*/) { return false; }
  // The player's lock-root override: lock-root flags are ignored.
  virtual bool lockRootOverride() { return false; }
  // The root display object of a level (null: no such level), the level
  // number of a level's root, and the stage's root of the display list.
  virtual player::SObject* levelRoot(int32_t /*level*/) { return nullptr; }
  virtual int32_t levelNumberOf(player::SObject* /*root*/) { return 0; }
  virtual player::SObject* stageRoot() { return nullptr; }
  // The root display object of a security context; null: the player's
  // second current context, else the active movie's script object's.
  virtual player::SObject* contextRoot(player::SecurityContext* /*context*/) { return nullptr; }
  // The root movie's display object.
  virtual player::SObject* rootMovieObject() { return nullptr; }
  // Level names do not resolve (CorePlayer::levelAccessRestricted).
  virtual bool levelAccessRestricted() { return false; }
  // The timeline the running code belongs to.
  virtual player::ScriptThread* currentTimeline() { return nullptr; }
  // The number properties of a timeline's display object by index, its
  // name ("_name"), focus rectangle (-1 inherit, 0, 1) and the quality by name.
  virtual void setDisplayProperty(player::ScriptThread* /*timeline*/, int32_t /*index*/, double /*value*/) {}
  virtual void setDisplayName(player::ScriptThread* /*timeline*/, const ScriptAtom& /*name*/) {}
  virtual void setFocusRect(player::ScriptThread* /*timeline*/, int32_t /*state*/) {}
  virtual void setQuality(const char* /*name*/) {}
  // The readers: the display property's number of an index (0 without a
  // display object), and the URL of the timeline's movie with whether that
  // movie hides it from other domains.
  virtual double displayProperty(player::ScriptThread* /*timeline*/, int32_t /*index*/) { return 0.0; }
  virtual const char* movieUrlOf(player::ScriptThread* /*timeline*/) { return nullptr; }
  virtual bool movieHidesUrl(player::ScriptThread* /*timeline*/) { return false; }
  // The focused text field updates its view after a flush.
  virtual void updateFocusedTextField() {}
  // An edit-text display object shows its bound variable's text again.
  virtual void refreshEditText(player::SObject* /*object*/) {}
};

// The text fields bound to variables by the variable's full dot path
// ("_level0.a.x"), each entry a chain of records through nextBinding.
class EditTextTable : public player::VarHashTable {
 public:
  EditTextTable() : VarHashTable(15, kOwnsKeys) {}
  // Binds a record; it is put first in its variable's chain.
  void bind(const char* variablePath, BoundTextField* field);
  void unbind(const char* variablePath, BoundTextField* field);
  BoundTextField* fieldsOf(const char* variablePath) const;
  // Keys compare exactly under the version-7 rules, else ignoring case.
  void setCaseSensitive(bool exact) { m_exact = exact; }

 protected:
  bool keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const override;

 private:
  // A chain head stored under a copy of the key; null removes the entry.
  void store(const char* variablePath, BoundTextField* head);
  bool m_exact = false;
};

class TargetPaths : public ClassicTextBindings, public ClassicTargetPaths {
 public:
  // flags of resolveTargetPath.
  static constexpr uint32_t kColonIsOrdinary = 1;
  static constexpr uint32_t kNoVariableSegments = 2;
  static constexpr int32_t kMaxSegment = 127;
  static constexpr int32_t kMaxPathDepth = 256;
  static constexpr int32_t kGlobalLevel = 15999;

  // Attaches itself to the names as their text bindings and target paths.
  TargetPaths(ClassicCalls& calls, const ClassicCallSeams& seams, TargetPathHost& host);
  ~TargetPaths() override;

  ClassicCalls& calls() { return m_calls; }

  ScriptObject* resolveTargetPath(ScriptObject* start, const char* path, uint32_t flags,
                                  player::SecurityContext* rootContext);
  // The timeline of the object the path names from the object (the current
  // timeline's when null); null for an empty path.
  player::ScriptThread* findTargetObject(ScriptObject* object, const char* path,
                                         player::SecurityContext* rootContext);
  // The timeline's path with '.' or '/'; false when there is none.
  bool getTargetPath(std::string& out, player::ScriptThread* timeline, char separator, bool noCache);
  static void appendLevelName(std::string& out, int32_t level);
  // The text a load request keeps for its target (see the source); null:
  // no target. May return the given text.
  std::string canonicalTargetPath(const std::string& path, ScriptObject* base, uint32_t* flags);
  // The variable as seen from the timeline: its value and the object that
  // holds it (both owned by the caller); flags bit 1 asks for the owner.
  bool resolveVariableTarget(player::ScriptThread* timeline, const ScriptAtom& name, ScriptAtom& out,
                             ScriptAtom& thisOut, uint32_t flags);
  void setVariableByPath(player::ScriptThread* timeline, const ScriptAtom& name, const ScriptAtom& value);
  void setVariableByPathText(player::ScriptThread* timeline, const char* name, const char* value);
  void setDisplayPropertyValue(player::ScriptThread* timeline, int32_t index, const ScriptAtom& value);
  // The clip's property of the index into out (an atom holding nothing):
  // 11 its slash path, 13 its name, 15 its movie's URL as the running code
  // may see it (visibleMovieUrl), the host's display property's number
  // for the others. False, out left undefined, without the clip's display
  // object.
  bool getMovieClipProperty(player::ScriptThread* clip, int32_t index, ScriptAtom& out);
  // The root display object of the context (see TargetPathHost::contextRoot),
  // else with useDefault the root movie's; and the limit of the climb.
  player::SObject* timelineRootObject(bool useDefault, player::SecurityContext* context);
  void resolveRootTarget(player::SObject** rootOut, player::SObject** limitOut,
                         player::SecurityContext* context, bool useDefault);
  // The separator of a variable reference (-1: none; 0 names nothing).
  int32_t variableSeparator(const char* name);
  // The full dot path of the variable a name gives from the timeline ("v"
  // a variable of the timeline itself, "clip:v" or "clip.v" one of the clip
  // that path names from it), the key of the bound text fields
  // ("_level0.a.v"); false when the clip or the name is missing.
  bool variableFullPath(player::ScriptThread* timeline, const char* name, std::string& out);

  // --- bound text fields ---
  EditTextTable& editTexts() { return m_editTexts; }
  void refreshBoundTextFields(TextField* box);
  void refreshBoundVariable(const char* name);
  void flushBoundTextFields();
  int32_t pendingRefreshCount() const { return int32_t(m_pending.size()); }
  // Depth first over the display object and its subtree: refreshTextFields
  // refreshes every edit-text object; releaseTextFieldBindings unbinds
  // every bound variable of each clip's classic object (the values stay)
  // and frees the clip's two cached paths.
  void refreshTextFields(player::SObject* object);
  void releaseTextFieldBindings(player::SObject* object);

  // --- ClassicTargetPaths ---
  std::string targetPathOf(player::ScriptThread* thread) override;
  ScriptObject* resolvePathFromRoot(const char* path) override;

  // --- ClassicTextBindings ---
  bool hasBoundFields() override { return m_editTexts.count() > 0; }
  void markChanged(const ScriptAtom& name) override;
  void variablePath(player::ScriptThread* thread, const ScriptAtom& name, ScriptAtom& out) override;
  void addPendingRefresh(const ScriptAtom& bindingName, TextField* box, bool exact) override;
  void removePendingRefresh(const ScriptAtom& bindingName, bool exact) override;
  void clearBoundFields(player::ScriptThread* thread, const ScriptAtom& name) override;

 private:
  struct Position;
  enum SegmentResult { kFailed, kDone, kLookUp };
  struct PendingRefresh {
    ScriptAtom name;  // the binding name
    ScriptAtom box;   // the counted box
  };

  bool exactNames();
  bool sameName(uintptr_t a, uintptr_t b, bool exact);
  bool keyword(const char* segment, const char* word);
  player::SObject* climbToRoot(player::SObject* object, player::SObject* limit);
  bool childSegment(Position& at, const char* segment);
  // kLookUp: no child answers, the segment is a variable of the position's object.
  SegmentResult displaySegment(Position& at, const char* segment, bool& levelNames, player::SObject* root,
                               player::SObject* limit, bool keywords, bool globalKnown);
  bool objectSegment(Position& at, const char* segment, uint32_t flags);
  ScriptObject* objectOfTimeline(player::ScriptThread* timeline);
  // Calls visit on the object and every descendant, parents first.
  template <class Visit>
  void visitSubtree(player::SObject* object, Visit&& visit);
  // The full dot path of a timeline's variable ("" when the timeline has none).
  std::string variablePathText(player::ScriptThread* thread, const ScriptAtom& name);
  std::string textOf(const ScriptAtom& name);
  void refreshEntry(const PendingRefresh& entry);
  // The collector sees the pending entries (boxes and their names).
  void rootPending();

  ClassicCalls& m_calls;
  ClassicRunState& m_state;
  ClassicVariableLookup& m_lookup;
  ClassicGlobals& m_globals;
  ClassicDisplayProperties* m_displayProperties;
  TargetPathHost& m_host;
  EditTextTable m_editTexts;
  std::vector<PendingRefresh> m_pending;
  gc::GCRoot m_pendingRoot;
  bool m_flushing = false;  // a nested flush does nothing

  ClassicRunState m_nullState;
  ClassicVariableLookup m_nullLookup;
  ClassicGlobals m_nullGlobals;
};

}  // namespace classic
