// The player's text fields: the engine-client side of every field the
// display list makes (text::RichEditHost, its script half from the text
// classes), the text classes' classic services, and the draw host that
// paints the fields of a frame. What is the platform's, the devices that
// measure and draw a device-font field on its fonts and their character
// formats, comes through FieldDevices; the classic variables bound fields
// read and write come through FieldVariables.
//
// Invariant: the fields outlive the collector that holds the fields'
// engines (finalized fields still call them), and the devices outlive the
// fields.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "binding/text/TextFieldClasses.h"
#include "binding/text/TextFieldImages.h"
#include "binding/text/TextScriptSeams.h"
#include "player/core/View.h"
#include "player/movie/MovieDrawHost.h"
#include "textfields/FieldRole.h"

class CorePlayer;

namespace text {
class ECharFormat;
class EDevice;
class Marigel;
}  // namespace text

namespace classic {
class ClassicPlayerNames;
}

namespace player {
class BitmapCache;
}  // namespace player

namespace velmora {

// The platform's side of the fields: a device on its fonts for each field
// (and for each text line drawn), and the fields' character formats.
class FieldDevices {
 public:
  virtual std::unique_ptr<text::EDevice> makeDevice() = 0;
  virtual std::unique_ptr<text::ECharFormat> makeCharFormat() = 0;

 protected:
  ~FieldDevices() = default;
};

// The classic variables that bound fields read and write: the player's
// classic side. Without one no field binds a variable.
class FieldVariables {
 public:
  // The full variable path of a name given to a field of the timeline;
  // false when it names no clip.
  virtual bool resolveVariablePath(player::ScriptThread* timeline, const char* name,
                                   player::PlumoString* path) = 0;
  virtual void bindField(const char* path, text::RichEdit* field) = 0;
  virtual void unbindField(text::RichEdit* field) = 0;
  virtual bool readVariableText(const char* path, player::PlumoString* out) = 0;
  virtual void writeVariableText(const char* path, const char* text) = 0;
  // The timeline's own classic function of that name, called with no
  // arguments; false when it has none.
  virtual bool callTimelineHandler(player::ScriptThread* timeline, const char* name) = 0;

 protected:
  ~FieldVariables() = default;
};

class PlayerTextFields final : public TextFieldScriptEvents, public text::FieldMaker {
 public:
  // raster: the display list's rasterizer side; cache: its bitmap cache.
  PlayerTextFields(render::RasterPlayer* raster, player::BitmapCache* cache, FieldDevices& devices)
      : m_raster(raster), m_cache(cache), m_devices(devices) {
    setClipboard(&m_clipboard);
  }

  // The movie whose fields these are (the one the player plays), and the
  // player's quit request (none: a quit asks nothing).
  void setRootMovie(player::ScriptPlayer* movie) { m_rootMovie = movie; }
  void setQuitRequest(std::function<void()> quit) { m_quit = std::move(quit); }

  // --- text::FieldMaker: the engine of a new edit-text node ---
  text::RichEdit* makeEditor(player::SObject* object) override;

  // --- text::RichEditHost ---
  std::unique_ptr<text::EDevice> makeDevice() override;
  std::unique_ptr<text::ECharFormat> makeCharFormat() override;
  render::RasterPlayer* rasterPlayer() override { return m_raster; }
  // The timeline of the node or of its nearest ancestor that has one.
  player::ScriptThread* fieldTimeline(player::SObject* object) override;
  player::ScriptPlayer* loadedMovie(int32_t index) override { return index == 0 ? m_rootMovie : nullptr; }
  void requestQuit() override {
    if (m_quit) m_quit();
  }
  // The script layer is the fields of a movie that runs ActionScript 3.
  bool isScriptLayer(player::SObject* object) override;
  // A classic field binds its variable through the player's classic side
  // (fields of ActionScript 3 movies bind none).
  void setVariables(FieldVariables* variables) { m_variables = variables; }
  bool resolveVariablePath(player::SObject* object, const char* name, player::PlumoString* path) override;
  void addBoundField(const char* path, text::RichEdit* field) override {
    if (m_variables) m_variables->bindField(path, field);
  }
  void removeBoundField(text::RichEdit* field) override {
    if (m_variables) m_variables->unbindField(field);
  }
  bool readVariableText(text::RichEdit*, const char* path, player::PlumoString* out) override {
    return m_variables && m_variables->readVariableText(path, out);
  }
  void writeVariableText(text::RichEdit*, const char* path, const char* text) override {
    if (m_variables) m_variables->writeVariableText(path, text);
  }
  // The field's timeline's "<variable>_changed" function, when it has one.
  void callChangedHandler(text::RichEdit* field) override;
  render::BitmapCacheList* bitmapCache() override;
  // The images of the fields: their display objects and properties
  // through the player (none: the calls do nothing).
  text::RichEditImageHost* imageHost() override { return &m_images; }
  void setPlayer(CorePlayer* player) {
    m_images.setPlayer(player);
    m_player = player;
  }

  // The native text input over the focused field: the view's client that
  // the editor hears through (none: no native input). The field with the
  // text focus of the player's list has it while the client's keyboard is
  // active, its stage rectangle is its display object's, and a moved
  // field's new rectangle goes to the client as the field's bounds notice.
  void setTextInputClient(coreplayer::ViewClient* client) { m_textInputClient = client; }
  bool isFocusedTextField(text::RichEdit* field) override;
  // The focus the field's display list saved before a rebuild (none when
  // it saved none), and the field that takes it over: the list's focus
  // object, its focus rectangle the field's stage bounds.
  const text::SavedFieldFocus* savedFocus(text::RichEdit* field) override;
  void takeFocus(text::RichEdit* field) override;
  bool hasNativeTextInput() override { return m_textInputClient && m_textInputClient->isKeyboardActive(); }
  player::SRECT toStage(text::RichEdit* field, const player::SRECT& rect) override;
  void moveNativeTextInput(const player::SRECT& stageRect) override {
    if (m_textInputClient) m_textInputClient->onEditTextGlobalBoundsChanged(stageRect, false);
  }

  // The player's own clipboard of the fields' copy and paste (a player
  // without a system clipboard to share keeps its own).
  FieldClipboard& clipboard() { return m_clipboard; }

 private:
  FieldClipboard m_clipboard;
  TextFieldImageHost m_images;
  render::RasterPlayer* m_raster;
  player::BitmapCache* m_cache;
  FieldDevices& m_devices;
  std::function<void()> m_quit;
  player::ScriptPlayer* m_rootMovie = nullptr;
  FieldVariables* m_variables = nullptr;
  CorePlayer* m_player = nullptr;
  coreplayer::ViewClient* m_textInputClient = nullptr;
  text::SavedFieldFocus m_savedFocus;  // the last answer of savedFocus
};

// The text classes' classic services: the player's classic names when it
// shares them, else one record on the player's collector, made on first
// use; and the root movie for the player-wide renderer settings. The names
// go while the collector lives.
class PlayerTextSeams final : public TextScriptSeams {
 public:
  PlayerTextSeams();
  ~PlayerTextSeams() override;
  classic::ClassicPlayerServices* classicServices(PlayerAvmCore& core) override;
  player::ScriptPlayer* playerWideMovie(PlayerAvmCore& core) override;
  cts::CoreServicesSlot* textCoreServices(PlayerAvmCore&) override { return m_coreServices; }
  // The layout core's services slot the text blocks compose in (null: none,
  // and line creation refuses).
  void shareCoreServices(cts::CoreServicesSlot* slot) { m_coreServices = slot; }
  // The player's own classic names, which these services then use in
  // place of a record of their own (null: none).
  void shareNames(classic::ClassicPlayerNames* names) { m_shared = names; }
  // Inside the heap entry, before the collector goes.
  void release();

 private:
  std::unique_ptr<classic::ClassicPlayerNames> m_names;
  classic::ClassicPlayerNames* m_shared = nullptr;
  cts::CoreServicesSlot* m_coreServices = nullptr;
};

// The movie draw host with the fields: a device-font field is drawn
// through its temporary canvas, an embedded-font field as the shape of its
// glyph outlines, border and background in the frame's raster context; an
// embedded-font field used as a mask gives those outlines as its edges. A
// text line's device-font glyphs are drawn by a device of the fields'
// into the line's temporary canvas, counted in the fields' bitmap cache.
class FieldDrawHost final : public player::MovieDrawHost {
 public:
  // The canvas's own compositing, when it composes on the GPU (null: none).
  using CompositingOf = player::IGPUCompositing* (*)(render::Canvas*);

  // glyphs (none: every glyph an outline) draws static text and the
  // embedded-font fields that may use it; fields (none: text lines draw
  // nothing) makes the lines' device and canvases; compositing (none: no
  // canvas composes for itself) answers gpuCompositing.
  FieldDrawHost(player::MoviePlayerSeam* player, text::Marigel* glyphs, PlayerTextFields* fields = nullptr,
                CompositingOf compositing = nullptr);
  ~FieldDrawHost() override;
  // A canvas that composes answers for itself: the display tree's children
  // draw on it directly and its blend layers blend on the GPU.
  player::IGPUCompositing* gpuCompositing(render::Canvas* canvas) override;
  void drawEditText(player::SObject* object, render::RasterContext* context, player::DrawState& state,
                    render::RColor* clipColor, player::DeviceTextTarget* text) override;
  void buildEditTextEdges(player::SObject* object, const player::DrawState& state) override;
  bool textLineBounds(player::SObject* object, player::SRECT* out) override;
  void buildTextLineOutlines(player::SObject* object, const player::DrawState& state) override;
  void drawTextLine(player::SObject* object, render::RasterContext* context, player::DrawState& state,
                    render::RColor* clipColor, player::DeviceTextTarget* text) override;

 private:
  text::Marigel* m_glyphs;
  PlayerTextFields* m_fields;
  CompositingOf m_compositing;
  std::unique_ptr<text::EDevice> m_lineDevice;  // made on the first line drawn
};

}  // namespace velmora
