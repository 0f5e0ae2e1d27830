// The display host of the assembled player: the tree's names and the player's pointer state, and the wiring
// of the display roles that other floors answer (textfields/ the text-field
// role, binding/ the script objects, classic/ the work queues). It draws
// its lists into their root targets (player/display's ListTargetHost).
//
// Invariant: the host outlives the collector that holds the nodes (their
// finalizers still ask it); the timelines of the placed sprites are the
// player's (player::SpriteTimelines), which it holds and the tree reaches
// through it.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/display/ScriptObjectRole.h"
#include "binding/text/TextLineClasses.h"
#include "classic/globals/ClassicWorkQueues.h"
#include "host/assembly/ClassicFlags.h"
#include "host/assembly/HostTextFields.h"
#include "host/assembly/PlayerAssembly.h"
#include "player/core/CorePlayer.h"
#include "player/core/SpriteTimelines.h"
#include "player/core/View.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/engine/services/CoreLock.h"
#include "player/movie/ScriptThread.h"
#include "textfields/CSMSettings.h"
#include "textfields/FieldRole.h"

namespace host {

// The timelines of the placed sprites: each plays its sprite's own tags
// under the sprite's node. The root timeline plays first each frame, then
// the sprites that were there before it. Classic work (button actions) is
// queued on the main list, which nothing runs: there is no interpreter.
// Once the player's script core exists, the nodes a timeline places and
// the stage root (the root timeline's node, which its document class binds
// to) wait for their script objects in the core's construction queue,
// which the frame's queued-scripts pass empties.
class SpriteTimelines : public player::ListTargetHost {
 public:
  SpriteTimelines(const player::MovieSeams& seams, PlayerNeighbours* neighbours)
      : m_seams(seams), m_neighbours(neighbours ? neighbours : &m_noNeighbours) {
    setFieldRole(&m_fieldRole);
    setScriptRole(&m_scriptRole);
    setQueueRole(&m_queues);
  }

  // The layout core's lock, taken while a DefineFont4 glyph outline loads
  // (none given: outlines load unlocked); a thread that already holds it
  // (laying out) loads under its hold.
  void setFontEngineLock(cts::CoreLock* lock) { m_fontEngineLock = lock; }
  void lockFontEngine() override {
    if (m_fontEngineLock && !m_fontEngineLock->heldByCurrentThread())
      cts::coreLock(*m_fontEngineLock, m_fontEngineLocked, false);
  }
  void unlockFontEngine() override {
    if (m_fontEngineLock) cts::coreUnlock(*m_fontEngineLock, m_fontEngineLocked);
  }

  // A text object's anti-aliasing settings, from its character's CSM record.
  // A line's temporary canvas goes with its render data.
  void textLineFreeRenderData(player::SObject* line) override {
    if (velmora::TextSObject* drawing = velmora::TextLineObject::nodeDrawingOf(line))
      drawing->releaseTempBitmap();
  }
  player::DisplayPart* makeCSMSettings(player::SObject* object) override {
    return text::makeCSMSettings(object);
  }

  // The movie's FileAttributes decide its language.
  bool movieRunsActionScript3(player::ScriptPlayer* movie) override {
    return movie && movie->isActionScript3;
  }
  // The header version of the timeline's movie once its header is read.
  int32_t timelineMovieVersion(player::ScriptThread* timeline) override {
    const int32_t version = timeline && timeline->movie() ? timeline->movie()->version : 0;
    return version > 0 ? version : 10;
  }
  bool timelineRunsActionScript3(player::ScriptThread* timeline) override {
    return timeline && timeline->movie() && timeline->movie()->isActionScript3;
  }
  int32_t findLabelFrame(player::ScriptThread* timeline, const char* label) override {
    return timeline->findLabelFrame(label, 0, true);
  }
  void gotoFrameAndStop(player::ScriptThread* timeline, int32_t frame) override {
    timeline->gotoFrameAndStop(frame);
  }
  void dispatchClipEvent(player::ScriptThread* timeline, uint32_t event, bool) override {
    timeline->dispatchClipEvent(event);
  }
  std::span<const uint8_t> buttonSoundData(const player::CharacterDefinition* button) override {
    return tagSpan(button, &player::CharacterTagData::buttonSound);
  }
  std::span<const uint8_t> buttonCxformData(const player::CharacterDefinition* button) override {
    return tagSpan(button, &player::CharacterTagData::buttonCxform);
  }
  // The events of a classic sprite's placement clip actions (its script
  // object's handlers are not reported).
  uint32_t timelineClipEvents(player::ScriptThread* timeline) override {
    return timeline && timeline->behaviorList ? timeline->behaviorList->allEventFlags() : 0;
  }
  uintptr_t lookupTimelineVariable(player::ScriptThread* timeline, const char* name) override {
    return m_neighbours->timelineVariable(timeline, name);
  }
  // The flags script wrote are kept by node.
  uintptr_t lookupObjectFlag(player::SObject* object, const char* name) override {
    return m_classicFlags.lookup(object, name);
  }
  bool atomToBoolean(uintptr_t value) override {
    return ClassicFlags::isFlag(value) ? ClassicFlags::isTrue(value) : m_neighbours->valueIsTrue(value);
  }
  // The neighbours' starter when they give one, else the process mix's.
  player::SoundStarter* soundMix() override {
    player::SoundStarter* neighbours = m_neighbours->soundMix();
    return neighbours ? neighbours : m_soundStarter;
  }
  void setSoundStarter(player::SoundStarter* starter) { m_soundStarter = starter; }
  // The version of the one movie played.
  int32_t effectiveMovieVersion() const override { return rootMovie ? rootMovie->version : 10; }
  // The player decides whether the passes outline what they redrew.
  bool showsRedrawRegions() const override { return corePlayer && corePlayer->showsRedrawRegions(); }

  // The timelines are the player's own (player::SpriteTimelines).
  player::ScriptThread* makeTimeline(player::SObject* object,
                                     const player::PlaceObjectRecord& record) override {
    return m_timelines.makeTimeline(object, record);
  }
  void holdTimeline(player::ScriptThread* timeline) override { m_timelines.holdTimeline(timeline); }
  void releaseTimeline(player::SObject* object, player::ScriptThread* timeline) override {
    m_timelines.releaseTimeline(object, timeline);
  }
  player::SpriteTimelines& timelines() { return m_timelines; }
  // The characters a classic button's hit-test records name.
  player::CharacterDefinition* movieCharacter(player::ScriptPlayer* movie, uint16_t id) override {
    return movie ? movie->findCharacter(id) : nullptr;
  }
  void enterFirstFrame(player::ScriptThread* timeline) override {
    if (timeline->currentFrame < 0) timeline->seekFrame(0, true);
  }
  // Instance names are the host's own atoms: the address of the interned
  // text, so two placements of one name share an atom. A name asked for a
  // second time is kept for the player's life, since whoever asked may hold
  // its atom; so is every name whose text was read.
  uintptr_t nameAtom(const char* text) override {
    auto [entry, made] = m_names.try_emplace(text, false);
    if (!made) entry->second = true;
    return reinterpret_cast<uintptr_t>(&entry->first);
  }
  static const std::string* nameText(uintptr_t atom) {
    return atom == player::kNoName ? nullptr : reinterpret_cast<const std::string*>(atom);
  }
  const std::string* keptNameText(uintptr_t atom) {
    const std::string* text = nameText(atom);
    if (text) m_names.find(*text)->second = true;
    return text;
  }
  size_t nameCount() const { return m_names.size(); }
  // The player's pointer state follows the tree, and the name generated
  // for a nameless node of a compiled movie goes with it when nothing
  // else asked for it. A classic node's names stay: classic scripts hold
  // the atoms themselves.
  void forgetObject(player::SObject* object) override {
    m_classicFlags.forget(object);
    if (corePlayer) corePlayer->pointer().forgetObject(object);
    const player::CharacterDefinition* character = object->character();
    const bool classic = character && character->movie && !character->movie->isActionScript3;
    if (object->hasFlag(player::kAutomaticName) && !classic) releaseGeneratedName(object->name());
  }
  void saveRollChain(player::SObject* removed) override {
    if (corePlayer) corePlayer->pointer().saveRollChain(removed);
  }
  // The tree's display events and the focus events go to the binding's
  // display objects.
  void dispatchDisplayEvent(player::SObject* object, const char* type, bool bubbles) override {
    m_scriptRole.dispatchDisplayEvent(object, type, bubbles);
  }
  bool dispatchFocusEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                          gc::RCObject* related, int32_t keyCode, bool, uintptr_t) override {
    return m_scriptRole.dispatchFocusEvent(target, type, bubbles, cancelable, related, keyCode);
  }
  // The keyboard focus reads the player's pause and pointer; the headless
  // view is always there.
  bool paused() const override { return corePlayer && corePlayer->paused(); }
  player::SPOINT mousePosition() override {
    return corePlayer ? corePlayer->lastMousePosition() : player::SPOINT{0, 0};
  }
  bool hasView(player::DisplayList*) override { return true; }
  // The native text input of the list's view: its client hears once that a
  // field took the text focus (an editable one binds the editor, which
  // reads the field itself), and that the field loses it while the field
  // still holds the text focus, so the editor's text is written back to it.
  void showTextInput(player::DisplayList* list, const player::SRECT*, const player::SRECT*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (!client || m_textInputShown || !list->textFocus()) return;
    m_textInputShown = true;
    client->onFocusEditText(true);
  }
  void endTextInput(player::DisplayList*, player::SObject*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (!client || !std::exchange(m_textInputShown, false)) return;
    client->onFocusEditText(false);
  }
  void hideTextInput(player::DisplayList* list) override { endTextInput(list, nullptr); }
  // The editor bound to the focused field copies a selection the script set.
  void textSelectionChanged(player::DisplayList*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (client && m_textInputShown) client->onEditTextSelectionChanged(false);
  }
  // The slash path of a timeline: the names from below the root movie's
  // node down ("?" for an unnamed node), "/" for the root timeline.
  bool targetPath(player::ScriptThread* timeline, char separator, std::string* out) const {
    std::vector<const std::string*> names;
    for (player::SObject* node = nodeOf(timeline);
         node && node != movieRoot() && node->kind() != player::kStageCharacter; node = node->parent()) {
      names.push_back(nameText(node->name()));
    }
    *out = names.empty() ? std::string(1, separator) : std::string();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      *out += separator;
      *out += *name ? **name : std::string("?");
    }
    return true;
  }

  // The fields' engines, made by the fields host, answer the text-field
  // role; the binding's display objects and the script core the
  // script-object role (a neighbour's objects as the neighbours say); the
  // classic work queues are the one movie's.
  HostTextFields& textFields() { return m_fields; }
  // The classic flags script wrote, which the timeline variables answer.
  ClassicFlags& classicFlags() { return m_classicFlags; }
  classic::ClassicWorkQueues& queues() { return m_queues; }
  // The player's script core host while the player lives (null: none).
  void setScripts(velmora::PlayerScriptCoreHost* scripts) { m_scriptRole.setScripts(scripts); }
  // The player's script core while it lives and is not torn down.
  velmora::PlayerAvmCore* scriptCore() const { return m_scriptRole.liveCore(); }

  CorePlayer* corePlayer = nullptr;  // while the player and the list live
  coreplayer::View* view = nullptr;  // the list's view, while it lives
  const player::ScriptPlayer* rootMovie = nullptr;
  // The list's root, the Stage's node, and the root movie's node under it, while the list lives.
  player::SObject* stageNode() const { return m_timelines.stageNode(); }
  player::SObject* movieRoot() const { return m_timelines.movieRoot(); }
  player::SObject* nodeOf(player::ScriptThread* timeline) const { return m_timelines.nodeOf(timeline); }

 private:
  coreplayer::ViewClient* textInputClient() const { return view ? view->client() : nullptr; }
  bool m_textInputShown = false;  // the client heard of the focused field
  // The data a small tag (DefineButtonSound, DefineButtonCxform) noted for the button.
  static std::span<const uint8_t> tagSpan(const player::CharacterDefinition* button,
                                          player::CharacterTagData::Span player::CharacterTagData::*field) {
    if (!button || !button->movie) return {};
    const player::CharacterTagData* data = button->movie->findTagData(button->id);
    if (!data || !(data->*field).data) return {};
    return {(data->*field).data, size_t(std::max(0, (data->*field).length))};
  }

  const player::MovieSeams& m_seams;
  cts::CoreLock* m_fontEngineLock = nullptr;
  bool m_fontEngineLocked = false;
  PlayerNeighbours m_noNeighbours;
  PlayerNeighbours* m_neighbours;
  player::SoundStarter* m_soundStarter = nullptr;
  // The neighbours' answer for the script objects of the engines the host
  // does not run.
  struct NeighbourScripts final : player::ScriptObjectHost {
    explicit NeighbourScripts(PlayerNeighbours*& n) : neighbours(n) {}
    bool scriptButtonMode(gc::RCObject* object) override { return neighbours->scriptButtonMode(object); }
    PlayerNeighbours*& neighbours;
  };
  NeighbourScripts m_neighbourScripts{m_neighbours};
  velmora::ScriptObjectRole m_scriptRole{&m_neighbourScripts};
  classic::ClassicWorkQueues m_queues;
  ClassicFlags m_classicFlags;
  void releaseGeneratedName(uintptr_t atom) {
    const std::string* text = nameText(atom);
    if (!text) return;
    const auto entry = m_names.find(*text);
    if (entry != m_names.end() && &entry->first == text && !entry->second) m_names.erase(entry);
  }
  // Node-stable: the atoms are the keys' addresses; the value says the name
  // is kept.
  std::map<std::string, bool> m_names;
  HostTextFields m_fields{&raster, &bitmaps};
  text::FieldRole m_fieldRole{m_fields};
  // Last: its timelines go first, while the roles they may ask still live.
  player::SpriteTimelines m_timelines{m_seams, *this};
};

}  // namespace host
