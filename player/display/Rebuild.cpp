// The rebuild of a timeline that jumped backwards: the timeline replays its
// tags from its first frame under its root object, and the merge then puts
// the objects it had shown back in place of the fresh twins the replay made,
// so that an object at the same depth with a compatible character keeps its
// identity (script state, own timeline position, script object).
//
// Invariant: the merge runs script between its steps (announcements,
// construct actions, removal events), so it holds no chain position across
// a step: the old chain is always taken from the holder's head, and the
// cursor is the fresh object after a remembered predecessor that is checked
// to be still in the root's chain.
#include <algorithm>
#include <cstring>

#include "player/display/DisplayList.h"

namespace player {

namespace {

// Matrices and colour transforms equal; two matrices of different forms
// are compared in the float form.
bool transformsEqual(const SObject* a, const SObject* b) {
  MATRIX ma = a->matrix(), mb = b->matrix();
  if (ma.form != mb.form) {
    if (!matrixIsFloat(ma)) matrixToFloat(&ma);
    if (!matrixIsFloat(mb)) matrixToFloat(&mb);
  }
  return matrixNearlyEqual(ma, &mb, 0) &&
         colorTransformEquals(a->props().colorTransform, b->props().colorTransform);
}

// The old object takes the fresh one's matrix and colour transform.
void takeTransform(SObject* old, const SObject* fresh) {
  old->invalidate(kChanged);
  old->setPlacedMatrix(fresh->matrix());
  old->setColorTransform(fresh->props().colorTransform);
}

// Holds the list's dropping-twin byte for a scope, also when script throws.
class DroppingTwin {
 public:
  explicit DroppingTwin(uint8_t& flag) : m_flag(flag) { m_flag = 1; }
  ~DroppingTwin() { m_flag = 0; }
  DroppingTwin(const DroppingTwin&) = delete;
  DroppingTwin& operator=(const DroppingTwin&) = delete;

 private:
  uint8_t& m_flag;
};

}  // namespace

// The place in the rebuilt root's chain where the next old object goes: the
// link after `previous` (none: the root's first-child link).
struct DisplayList::MergeCursor {
  SObject* root;
  SObject* previous = nullptr;

  SObject* current() {
    // A predecessor that script took out of the chain: start from the head.
    if (previous && previous->parent() != root) previous = nullptr;
    return previous ? previous->nextSibling() : root->firstChild();
  }
  void advance() {
    if (SObject* o = current()) previous = o;
  }
  // Moves the head of the holder's chain in at the cursor.
  void takeFrom(SObject* holder) {
    SObject* moved = holder->firstChild();
    holder->setFirstChild(moved->nextSibling());
    moved->setNextSibling(current());
    if (previous) {
      previous->setNextSibling(moved);
    } else {
      root->setFirstChild(moved);
    }
    moved->setParent(root);
    root->setFlags(kChildChainChanged);
  }
};

void DisplayList::pushBuildTarget(SObject* root) {
  m_refs->buildStack.add(root);
  if (!root) return;
  m_refs->rebuildScratch = root->firstChild();
  root->setFirstChild(nullptr);
  root->setFlags(kChildChainChanged);
  m_textPlacedInRebuild = 0;
}

void DisplayList::saveTextFocus(SavedTextFocus* record, DisplayRoles* player) {
  SObject* focused = player->treeRole().focusedObject();
  RichEdit* editor = focused ? focused->props().textEditor : nullptr;
  if (!editor) {
    clearTextFocus(record);
    return;
  }
  const char* name = nullptr;
  int32_t values[5];
  player->fieldRole().editorFocusState(editor, &name, values);
  char* copy = nullptr;
  if (name) {
    const size_t length = std::strlen(name);
    copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
  }
  delete[] record->variableName;
  record->variableName = copy;
  record->depth = focused->depth();
  std::copy(values, values + 5, record->values);
}

void DisplayList::clearTextFocus(SavedTextFocus* record) {
  delete[] record->variableName;
  *record = SavedTextFocus();
}

void DisplayList::releaseActiveSurface(SObject* object) {
  if (object->hasActiveSurface()) object->props().surface->releaseCanvases(false);
}

bool DisplayList::removeOldObject(SObject* holder, SObject* old) {
  const int32_t depth = old->depth();
  unlinkObject(old, this);
  // An object that could neither go nor move to its unload depth (its
  // timeline is unloading already) would stand at the head for ever.
  return holder->firstChild() == old && old->depth() == depth;
}

bool DisplayList::keepsOldObject(SObject* old, SObject* fresh) {
  if (old->props().ratio != fresh->props().ratio) return false;
  const bool scriptFlagsDiffer = old->hasFlag(kPlacedByScript) != fresh->hasFlag(kPlacedByScript);
  const bool sameCharacter = old->character() == fresh->character();
  if (sameCharacter && !scriptFlagsDiffer && old->props().clipDepth == fresh->props().clipDepth) {
    if (!transformsEqual(old, fresh)) {
      const int32_t kind = old->kind();
      const bool updatesInPlace =
          kind == kSpriteCharacter ||
          (old->movieVersion() >= 6 &&
           (kind == kButtonCharacter || kind == kEditTextCharacter || kind == kVideoCharacter));
      if (!updatesInPlace) return false;
      if (!old->hasFlag(kNotTimelineControlled)) takeTransform(old, fresh);
    }
    for (bool secondary : {false, true}) {
      ButtonTracker& t = tracker(secondary);
      if (t.tracked() == fresh) {
        t.object = gc::GC::getWeakRef(old);
        break;
      }
    }
    return true;
  }
  if (scriptFlagsDiffer) return false;
  if (!isSpriteKind(old->kind()) || !isSpriteKind(fresh->kind())) return false;
  if (!transformsEqual(old, fresh) && !old->hasFlag(kNotTimelineControlled)) takeTransform(old, fresh);
  return true;
}

void DisplayList::synchroniseKept(SObject* old, SObject* fresh) {
  if (old->hasFlag(kNotTimelineControlled) && old->movieVersion() >= 9) return;
  if (old->props().blendMode != fresh->props().blendMode) {
    old->setBlendMode(fresh->props().blendMode);
    old->invalidate(kChanged);
  }
  if (!old->props().surface && !fresh->props().surface) return;
  coreplayer::Surface* oldSurface = ownSurface(old);
  coreplayer::Surface* freshSurface = ownSurface(fresh);
  if (!oldSurface || !freshSurface) return;
  // The whole state counts: flags, scroll rectangle and opaque colour.
  if (!(oldSurface->m_state == freshSurface->m_state)) {
    oldSurface->m_state = freshSurface->m_state;
    old->invalidate(kChanged);
    oldSurface->m_recompute = 1;
  }
  if (!oldSurface->m_filters.equals(freshSurface->m_filters)) {
    oldSurface->m_filters.copyFrom(freshSurface->m_filters);
    old->invalidate(kChanged);
    oldSurface->m_recompute = 1;
    oldSurface->m_surfaceFlags |= SF_FILTERS_CHANGED;
  }
}

void DisplayList::updateFieldsFromVariables(SObject* root) {
  // Reading a variable may run script that changes the tree or collects:
  // the fields are gathered first, their weak references in collected
  // storage that the stack keeps, and each is asked only while it lives.
  gc::PointerList<gc::GCWeakRef*> fields(m_gc);
  const auto gather = [&fields](auto& self, SObject* object) -> void {
    for (SObject* child = object->firstChild(); child; child = child->nextSibling()) {
      if (child->kind() == kEditTextCharacter && child->props().textEditor)
        fields.add(gc::GC::getWeakRef(child));
      self(self, child);
    }
  };
  gather(gather, root);
  for (uint32_t i = 0; i < fields.length(); ++i) {
    auto* field = static_cast<SObject*>(fields[i]->get());
    if (!field) continue;
    if (RichEdit* editor = field->props().textEditor) m_player->fieldRole().editorUpdateFromVariable(editor);
  }
}

void DisplayList::finishRebuild() {
  SObject* root = openRebuild();
  if (!root) {
    if (m_refs && m_refs->buildStack.length()) popRebuild();
    return;
  }
  const uint8_t wasRunning = m_mergeRunning;
  m_mergeRunning = 1;
  // The old chain hangs under a holder of its own while the merge runs, so
  // that an old object's removal unlinks it there.
  SObject* const outerHolder = m_refs->mergeHolder;
  auto* holder = new (m_gc) SObject();
  holder->setFlags(kNotOnList);
  m_refs->mergeHolder = holder;
  holder->setFirstChild(m_refs->rebuildScratch);
  m_refs->rebuildScratch = nullptr;
  for (SObject* old = holder->firstChild(); old; old = old->nextSibling()) old->setParent(holder);

  MergeCursor cursor{root};
  bool first = true;
  const int32_t version = m_player->playerRole().effectiveMovieVersion();
  for (;;) {
    SObject* old = holder->firstChild();
    SObject* fresh = cursor.current();
    if (!old) {
      for (; fresh; fresh = cursor.current()) {
        announceObject(fresh);
        if (cursor.current() == fresh) cursor.advance();
      }
      break;
    }
    if (old->depth() == kScriptDepth && fresh) {
      if (!first) cursor.advance();
      cursor.takeFrom(holder);
      first = false;
      continue;
    }
    if (!fresh || old->depth() < fresh->depth()) {
      if (version <= 9) first = false;
      if (uint32_t(old->depth()) >= 0x4000) {
        first = false;
        cursor.takeFrom(holder);
        continue;
      }
      releaseActiveSurface(old);
      if (version >= 10) first = true;
      // One that cannot go yet is carried over to wait in the rebuilt chain.
      if (removeOldObject(holder, old)) cursor.takeFrom(holder);
      continue;
    }
    if (old->depth() > fresh->depth()) {
      announceObject(fresh);
      cursor.advance();
      first = false;
      continue;
    }
    if (!keepsOldObject(old, fresh)) {
      announceObject(fresh);
      releaseActiveSurface(old);
      cursor.advance();
      if (removeOldObject(holder, old)) cursor.takeFrom(holder);
      first = false;
      continue;
    }
    synchroniseKept(old, fresh);
    // The fresh twin goes without unload handling; the old object stands
    // in its place.
    {
      DroppingTwin dropping(m_droppingTwin);
      unlinkObject(fresh, this);
    }
    if (holder->firstChild() == old) cursor.takeFrom(holder);
    first = false;
  }
  // A replay that placed text fields has every field under the root read
  // its variable again, kept ones too, once the chain is whole.
  if (m_textPlacedInRebuild) updateFieldsFromVariables(root);
  m_textPlacedInRebuild = 0;
  popRebuild();
  m_refs->mergeHolder = outerHolder;
  delete holder;
  m_mergeRunning = wasRunning;
}

}  // namespace player
