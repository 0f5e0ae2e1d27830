// The application block's loader component in played movies, through the
// script harness: sizeContent's fit and stretch, objects made at once from
// a class name, the refused and empty sources, the PNG and JPEG pictures
// that python3-pil drew (loader_pictures.py) loaded from bytes, a missing
// file and undecodable bytes each giving one "ioError", a late "progress"
// not forwarded, and the pictures loaded over HTTP from python3's
// http.server on loopback (picture_server.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using namespace probes;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

constexpr const char* kLoader = "pz.containers.UILoader";
// The seven forwarded load events and the component's own resize.
const char* const kHeardTypes[] = {"open",     "progress", "httpStatus",    "init",
                                   "complete", "ioError",  "securityError", "resize"};

// Classes of the block bound to sprites of a rectangle of the size given.
const struct {
  const char* name;
  int32_t width, height;
} kSymbols[] = {{"CellRenderer_upSkin", 400, 400}, {"TileList_skin", 400, 100}, {"Button_upSkin", 20, 20}};

std::vector<uint8_t> loaderMovie() {
  mw::Movie m(10, {0, 320 * 20, 0, 240 * 20}, 200.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  std::vector<mw::Symbol> symbols;
  for (const auto& symbol : kSymbols)
    symbols.push_back({rectangleSprite(m, symbol.width, symbol.height), symbol.name});
  symbols.push_back({0, "pz.core.ComponentShim"});
  m.add(mw::doAbc2(1, "", app::kStub));
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  for (int32_t i = 0; i < 20; ++i) m.showFrame();
  return m.fws();
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A new loader component of the size, its events heard in one list kept on
// the document as "heard".
Atom newLoader(ScriptAccess& s, double width, double height) {
  const Atom loader = s.construct(kLoader);
  s.call(loader, "setSize", {s.number(width), s.number(height)});
  const Heard heard = newHeard(s);
  for (const char* type : kHeardTypes) s.call(loader, "addEventListener", {s.string(type), heard.push});
  s.set(s.document(), "heard", heard.list);
  s.set(s.document(), "component", loader);
  s.call(s.document(), "addChild", {loader});
  return loader;
}

std::vector<std::string> typesHeard(ScriptAccess& s) {
  std::vector<std::string> types;
  const Atom heard = s.get(s.document(), "heard");
  for (int32_t i = 0; i < lengthOf(s, heard); ++i)
    types.push_back(s.text(s.get(heardAt(heard, uint32_t(i)), "type")));
  return types;
}

// The heard types without "open" and "progress", whose count depends on
// how the bytes arrive.
std::vector<std::string> outcome(const std::vector<std::string>& types) {
  std::vector<std::string> kept;
  for (const std::string& type : types)
    if (type != "open" && type != "progress") kept.push_back(type);
  return kept;
}

class LoaderPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie->loaded());
    ASSERT_TRUE(movie->step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie->script(use)); }
  // Plays frames until the load has ended ("complete" or "ioError" heard)
  // or 20 seconds pass; the types heard.
  std::vector<std::string> awaitLoad() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> types;
    while (std::chrono::steady_clock::now() < deadline) {
      play([&](ScriptAccess& s) { types = typesHeard(s); });
      for (const std::string& type : types)
        if (type == "complete" || type == "ioError") return types;
      if (!movie->step(1)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return types;
  }
  // Loads the picture's bytes into a component of another size that takes
  // the content's size.
  void loadPictureBytes(const char* file) {
    const std::vector<uint8_t> bytes = fileBytes(std::string(PLUMO_LOADER_PICTURES) + "/" + file);
    ASSERT_GT(bytes.size(), 100u) << file;
    play([&](ScriptAccess& s) {
      const Atom loader = newLoader(s, 40, 30);
      s.set(loader, "scaleContent", kFalseAtom);
      const Atom data = s.construct("plumo.utils.ByteArray");
      for (const uint8_t byte : bytes) s.call(data, "writeByte", {s.number(byte)});
      s.call(loader, "loadBytes", {data});
    });
  }
  std::unique_ptr<ScriptHarness> movie =
      std::make_unique<ScriptHarness>(&appblock::descriptor(), loaderMovie());
};

// Kept ratio: 200 x 100 with 400 x 400 gives 100 x 100 at 50, 0; 100 x 200
// with 400 x 100 gives 100 x 25 at 0, 87.5; stretched: the target's box.
TEST_F(LoaderPlay, SizeContentFitsOrStretchesTheContentClip) {
  const struct {
    const char* source;
    bool keepRatio;
    double width, height;
    std::vector<double> box;
  } rows[] = {
      {"CellRenderer_upSkin", true, 200, 100, {50, 0, 100, 100}},
      {"TileList_skin", true, 100, 200, {0, 87.5, 100, 25}},
      {"CellRenderer_upSkin", false, 200, 100, {0, 0, 200, 100}},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.source) + (row.keepRatio ? " kept" : " stretched"));
      const Atom loader = newLoader(s, row.width, row.height);
      s.set(loader, "maintainAspectRatio", row.keepRatio ? kTrueAtom : kFalseAtom);
      s.set(loader, "source", s.string(row.source));
      s.call(loader, "drawNow");
      EXPECT_EQ(boxOf(s, slotOf(loader, app::slot::UILoader_contentClip)), row.box);
      EXPECT_EQ(boxOf(s, loader), (std::vector<double>{0, 0, row.width, row.height})) << "its own size stays";
    }
  });
}

// A class name shows its instance at once with no load events; "" is
// refused; a request is ignored while the source names a class; neither a
// request nor a source leaves it empty; close without a loader is 1009.
TEST_F(LoaderPlay, AnObjectFromTheSourceIsShownAtOnce) {
  play([](ScriptAccess& s) {
    const Atom loader = newLoader(s, 100, 100);
    s.set(loader, "source", s.string("Button_upSkin"));
    const Atom shown = s.get(loader, "content");
    EXPECT_EQ(className(shown), "Button_upSkin");
    EXPECT_EQ(slotOf(loader, app::slot::UILoader_contentInited), kTrueAtom);
    EXPECT_EQ(number(s.get(loader, "bytesTotal")), 0);
    EXPECT_EQ(number(s.get(loader, "percentLoaded")), 0);
    for (const Atom refused : {s.string(""), s.number(0), kFalseAtom}) s.set(loader, "source", refused);
    EXPECT_EQ(s.get(loader, "content"), shown) << "a loosely empty source changes nothing";
    s.call(loader, "load", {s.construct("plumo.net.URLRequest", {s.string("elsewhere.png")})});
    EXPECT_EQ(className(s.get(loader, "content")), "Button_upSkin");
    EXPECT_EQ(slotOf(loader, app::slot::UILoader_loader), kNullObjectAtom) << "the request went unused";

    s.call(loader, "unload");
    EXPECT_EQ(s.get(loader, "source"), kNullObjectAtom);
    EXPECT_EQ(s.get(loader, "content"), kNullObjectAtom);
    s.call(loader, "load");
    EXPECT_EQ(s.get(loader, "content"), kNullObjectAtom);
    EXPECT_EQ(s.thrown([&] { s.call(loader, "close"); }).id, 1009);
    EXPECT_TRUE(typesHeard(s).empty());

    // Unchanged, scaleContent invalidates nothing; maintainAspectRatio does.
    s.call(loader, "drawNow");
    s.set(loader, "scaleContent", kTrueAtom);
    EXPECT_FALSE(flagged(s, loader, "size"));
    s.set(loader, "maintainAspectRatio", kTrueAtom);
    EXPECT_TRUE(flagged(s, loader, "size"));

    // With autoLoad off a URL source only clears; turning it on loads.
    s.set(loader, "source", s.string("Button_upSkin"));
    s.set(loader, "autoLoad", kFalseAtom);
    s.set(loader, "source", s.string("CellRenderer_upSkin"));
    EXPECT_EQ(s.get(loader, "content"), kNullObjectAtom);
    s.set(loader, "autoLoad", kTrueAtom);
    EXPECT_EQ(className(s.get(loader, "content")), "CellRenderer_upSkin");
  });
}

// The picture's bytes in the non-scaling mode: "init", then "complete" and
// one "resize" to the picture's 300 x 150; later setSize calls are
// ignored, and a late "progress" of the loader info is not forwarded.
TEST_F(LoaderPlay, PictureBytesArriveAndSizeTheComponent) {
  for (const char* file : {"picture.png", "picture.jpg"}) {
    SCOPED_TRACE(file);
    loadPictureBytes(file);
    std::vector<std::string> types = awaitLoad();
    ASSERT_FALSE(types.empty()) << movie->trace();
    // The layout runs at the next render.
    ASSERT_TRUE(movie->step(2));
    play([&](ScriptAccess& s) {
      const Atom loader = s.get(s.document(), "component");
      types = typesHeard(s);
      EXPECT_EQ(outcome(types), (std::vector<std::string>{"init", "complete", "resize"})) << movie->trace();
      EXPECT_EQ(number(s.get(loader, "width")), 300);
      EXPECT_EQ(number(s.get(loader, "height")), 150);
      s.call(loader, "setSize", {s.number(10), s.number(10)});
      EXPECT_EQ(number(s.get(loader, "width")), 300) << "the size follows the content";
      EXPECT_GT(number(s.get(loader, "percentLoaded")), 0);
      // The loader info dispatches for itself only: what it sends later
      // finds no listener of the component.
      const Atom info = s.get(slotOf(loader, app::slot::UILoader_loader), "contentLoaderInfo");
      for (const char* type : kHeardTypes)
        EXPECT_EQ(s.call(info, "hasEventListener", {s.string(type)}), kFalseAtom) << type;
      s.call(s.document(), "removeChild", {loader});
    });
  }
}

// Undecodable bytes and a missing file: one "ioError" each, no "init".
TEST_F(LoaderPlay, AFailedLoadIsOneIoError) {
  play([](ScriptAccess& s) {
    const Atom loader = newLoader(s, 100, 100);
    const Atom data = s.construct("plumo.utils.ByteArray");
    s.call(data, "writeUTFBytes", {s.string("only words, no picture")});
    s.call(loader, "loadBytes", {data});
  });
  EXPECT_EQ(outcome(awaitLoad()), (std::vector<std::string>{"ioError"})) << movie->trace();
  // A PNG cut short after its header: the player's loader decides what it
  // makes of it; the component forwards one ending, "init" at most once.
  const std::vector<uint8_t> png = fileBytes(std::string(PLUMO_LOADER_PICTURES) + "/picture.png");
  play([&](ScriptAccess& s) {
    const Atom loader = newLoader(s, 100, 100);
    const Atom data = s.construct("plumo.utils.ByteArray");
    for (size_t i = 0; i < 60 && i < png.size(); ++i) s.call(data, "writeByte", {s.number(png[i])});
    s.call(loader, "loadBytes", {data});
  });
  const std::vector<std::string> cut = outcome(awaitLoad());
  EXPECT_TRUE(cut == (std::vector<std::string>{"ioError"}) ||
              cut == (std::vector<std::string>{"init", "complete"}))
      << testing::PrintToString(cut);
  const std::string missing = "file://" + std::filesystem::temp_directory_path().string() +
                              "/plumo-no-such-" + std::to_string(getpid()) + ".png";
  play([&](ScriptAccess& s) { s.set(newLoader(s, 100, 100), "source", s.string(missing.c_str())); });
  const std::vector<std::string> types = awaitLoad();
  ASSERT_TRUE(movie->step(2));
  play([&](ScriptAccess& s) {
    EXPECT_EQ(outcome(typesHeard(s)), (std::vector<std::string>{"ioError"})) << movie->trace();
    EXPECT_EQ(slotOf(s.get(s.document(), "component"), app::slot::UILoader_contentInited), kFalseAtom);
  });
}

// The movie played from python3's http.server, the pictures beside it by
// URL: each arrives, scaled into the component's 150 x 150 keeping its
// ratio; a missing one ends in "ioError".
TEST_F(LoaderPlay, PicturesLoadOverHttp) {
  platform::curl::test::LoopbackServer server(PLUMO_PICTURE_SERVER, PLUMO_LOADER_PICTURES);
  ASSERT_GT(server.port(), 0);
  const std::string movieUrl = server.url("/movie.swf");
  movie.reset();
  movie = std::make_unique<ScriptHarness>(&appblock::descriptor(), loaderMovie(), Content::kRemote, nullptr,
                                          movieUrl.c_str());
  SetUp();
  for (const char* file : {"/picture.png", "/picture.jpg", "/missing.png"}) {
    SCOPED_TRACE(file);
    const std::string url = server.url(file);
    play([&](ScriptAccess& s) { s.set(newLoader(s, 150, 150), "source", s.string(url.c_str())); });
    awaitLoad();
    ASSERT_TRUE(movie->step(2));
    play([&](ScriptAccess& s) {
      const Atom loader = s.get(s.document(), "component");
      const std::vector<std::string> types = outcome(typesHeard(s));
      if (std::string(file) == "/missing.png") {
        EXPECT_EQ(types.back(), "ioError") << movie->trace();
        return;
      }
      EXPECT_EQ(types, (std::vector<std::string>{"init", "httpStatus", "complete"})) << movie->trace();
      EXPECT_EQ(boxOf(s, slotOf(loader, app::slot::UILoader_contentClip)),
                (std::vector<double>{0, 37.5, 150, 75}));
    });
  }
}

}  // namespace
}  // namespace player::test
