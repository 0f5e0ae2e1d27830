// A measuring text field's host on the host's device fonts, for the tests
// and the benchmark: the host device and format over one font service, a
// version-10 rasterizer side, no movies, timelines or bound variables; a
// bitmap cache when the test sets one.
#pragma once

#include <memory>

#include "host/fonts/TextFieldDevice.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "textfields/RichEdit.h"

namespace host::test {

class DeviceFieldRaster final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
};

class DeviceFieldHost final : public text::RichEditHost {
 public:
  std::unique_ptr<text::EDevice> makeDevice() override { return std::make_unique<ZVEDevice>(&fonts); }
  std::unique_ptr<text::ECharFormat> makeCharFormat() override { return std::make_unique<ZVECharFormat>(); }
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  player::ScriptThread* fieldTimeline(player::SObject*) override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) override { return nullptr; }
  void requestQuit() override {}
  bool resolveVariablePath(player::SObject*, const char*, player::PlumoString*) override { return false; }
  void addBoundField(const char*, text::RichEdit*) override {}
  void removeBoundField(text::RichEdit*) override {}
  render::BitmapCacheList* bitmapCache() override { return cache; }

  DeviceFontService fonts;
  DeviceFieldRaster raster;
  render::BitmapCacheList* cache = nullptr;
};

// The host and movie of measuring fields of version 10 in "Arial"
// (Liberation Sans), or the font name given, at 12 pixels; each field is
// its caller's to delete before the maker goes (its device's faces go
// before the font service).
struct ArialFields {
  ArialFields() { movie.version = 10; }
  text::RichEdit* make(gc::GC* gc, const char* fontName = "Arial") {
    ZVECharFormat format;
    format.setFontName(fontName, 10);
    format.height = -240;
    return text::RichEdit::createMeasuring(gc, &host, &movie, format);
  }

  DeviceFieldHost host;
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

}  // namespace host::test
