// The Loader through its compiled members and natives on a player core with
// the display tests' list: the domains a load's context gets (a fresh child
// of the current domain without a context, a null domain filled into the
// caller's object and reused), checkPolicyFile refused by loadBytes while
// load goes on, an ImageMagick PNG whose content pixels equal ImageMagick's
// own decode, a written movie shown as the only child with its size, the
// events on contentLoaderInfo in order, unload's one "unload", a loaded
// movie's code block ending its load with nothing run, unloadAndStop's
// collection request and its stop of what the content's movie holds, the
// classic movie's refused bridge, parameters as a new copy of the URL's
// query on each read, the uncaught-error dispatchers made once,
// LoaderInfo.dispatchEvent refused, and a load by URL from the python3
// loopback server giving the content loadBytes gives.
#include "binding/loading/LoaderClasses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/GCFixture.h"
#include "binding/data/ByteArrayObject.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/threads/PlatformThread.h"
#include "binding/display/BitmapClasses.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/loading/AVM1MovieClasses.h"
#include "binding/loading/ApplicationDomainClasses.h"
#include "binding/loading/LoaderInfoClasses.h"
#include "binding/net/URLRequestClasses.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/QueueWaits.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Shape.h"
#include "tools/moviewriter/TagEncoders.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A 550 x 400 pixel movie of one shape (frame width in twips as given);
// with `code`, its first frame carries a byte-code block naming a compiled
// block by a digest no compiled block has.
Bytes writtenMovie(bool code = false, int32_t widthTwips = 11000, bool compressed = false) {
  moviewriter::Movie movie(10, {0, widthTwips, 0, 8000}, 24.0);
  movie.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  if (code) {
    std::vector<uint8_t> stub(24, 0);
    for (size_t i = 4; i < stub.size(); ++i) stub[i] = uint8_t(i * 7 + 1);
    movie.add(moviewriter::doAbc2(0, "frame1", stub));
  }
  moviewriter::ShapeDef shape;
  shape.rectangle({0, 2000, 0, 2000}, shape.addFill(moviewriter::FillStyle::solid({255, 0, 0, 255})));
  movie.frame().place(1, movie.defineShape(shape));
  movie.showFrame();
  return compressed ? movie.cws() : movie.fws();
}

size_t pngChunkLength(const Bytes& png, size_t at) {
  return size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
}

// Where each PNG chunk of the type starts (its length field), in file order.
std::vector<size_t> pngChunks(const Bytes& png, const char* type) {
  std::vector<size_t> found;
  for (size_t at = 8; at + 8 <= png.size(); at += 12 + pngChunkLength(png, at)) {
    if (std::memcmp(&png[at + 4], type, 4) == 0) found.push_back(at);
  }
  return found;
}

// Where a JPEG's first start-of-scan marker is.
size_t jpegScanStart(const Bytes& jpeg) {
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at] != 0xFF) return 0;
    if (jpeg[at + 1] == 0xDA) return at;
    at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  return 0;
}

Bytes prefix(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + long(length)); }

class LoaderTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData))->setRasterPlayer(&host.raster);
    folder = std::filesystem::temp_directory_path() /
             ("plumo-loader-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "served");
  }
  void TearDown() override {
    inCore([&] {
      for (LoaderObject* l : loaders) EXPECT_EQ(error([&] { l->unload(true, false); }), "");
      if (player::ASyncManager* queue = globals.messageQueue()) {
        EXPECT_TRUE(player::test::closeAndReapAll(*queue));
      }
    });
    server.reset();
    std::filesystem::remove_all(folder);
    DisplayTest::TearDown();
  }

  // A 13 x 7 image made by ImageMagick in the format (PNG24, JPEG, GIF),
  // and ImageMagick's own decode of it as straight RGBA bytes.
  Bytes magickImage(const char* name, const char* format, Bytes* rgba) {
    const std::string file = (folder / "served" / name).string();
    const std::string raw = (folder / (std::string(name) + ".rgba")).string();
    const std::string make =
        "convert -size 13x7 gradient:'#ff2000-#0030c0' -alpha off " + std::string(format) + ":'" + file + "'";
    const std::string decode = "convert '" + file + "' -depth 8 rgba:'" + raw + "'";
    EXPECT_EQ(std::system(make.c_str()), 0);
    EXPECT_EQ(std::system(decode.c_str()), 0);
    *rgba = readAll(raw);
    return readAll(file);
  }
  Bytes magickPng(const char* name, Bytes* rgba) { return magickImage(name, "PNG24", rgba); }
  void serve(const char* name, const Bytes& bytes) {
    std::ofstream out(folder / "served" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // A new Loader through its class, as `new Loader()` makes one; pinned
  // and unloaded at the end unless `held` is false.
  LoaderObject* newLoader(bool held = true) {
    LoaderObject* loader = nullptr;
    EXPECT_EQ(error([&] {
                Atom receiver[1] = {kNullObjectAtom};
                const Atom made = top->getClassById(p::cls::Loader)->construct(0, receiver);
                loader = static_cast<LoaderObject*>(atomPtr(made));
              }),
              "");
    if (loader && held) loaders.push_back(pin(loader));
    return loader;
  }
  // Collections that see no stack: only the pinned objects and what they
  // reach survive.
  void collect() {
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  }
  ByteArrayObject* byteArray(const Bytes& bytes) {
    auto* made =
        static_cast<ByteArrayObject*>(pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
    if (!bytes.empty()) made->file().write(bytes.data(), uint32_t(bytes.size()));
    return made;
  }
  ScriptObject* context(bool checkPolicyFile = false) {
    return pin(top->constructWithSignature<"b">(top->getClassById(p::cls::LoaderContext), checkPolicyFile));
  }
  ScriptObject* request(const std::string& url) {
    ClassClosure* cls = top->getClassById(p::cls::URLRequest);
    auto* made =
        pin(static_cast<URLRequestObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    made->setUrl(core->newStringFromUtf8Z(url.c_str()));
    return made;
  }
  // loader.<method>(first, context) through the property protocol; what it threw.
  std::string call(LoaderObject* loader, const char* method, ScriptObject* first,
                   ScriptObject* ctx = nullptr) {
    return error([&] { top->callMethodWithSignature(loader->asAtom(), method, first, ctx); });
  }
  // The events of contentLoaderInfo, one word each ("progress:a/b",
  // "ioError:id", "httpStatus:n").
  std::vector<std::string>* record(LoaderObject* loader) {
    auto* log = &logs.emplace_back();
    auto* info = static_cast<EventDispatcherObject*>(loader->contentLoaderInfo());
    for (const char* type :
         {"open", "progress", "init", "httpStatus", "complete", "ioError", "securityError", "unload"}) {
      info->addEventListener(str(type), listener([this, log](EventObject* e) {
                                          const Atom a = e->asAtom();
                                          std::string line =
                                              text(atomToString(core, top->getPublicProperty(a, "type")));
                                          auto field = [&](const char* name) {
                                            return text(atomToString(core, top->getPublicProperty(a, name)));
                                          };
                                          if (line == "progress")
                                            line += ":" + field("bytesLoaded") + "/" + field("bytesTotal");
                                          if (line == "ioError" || line == "securityError")
                                            line += ":" + field("errorID");
                                          if (line == "httpStatus") line += ":" + field("status");
                                          log->push_back(line);
                                        })->asAtom(),
                             false, 0, false);
    }
    return log;
  }
  // The content's pixels as straight RGBA bytes, read through getPixel32.
  Bytes contentPixels(LoaderObject* loader) {
    auto* bitmap = dynamic_cast<BitmapObject*>(loader->content());
    if (!bitmap) return {};
    auto* data = static_cast<BitmapDataObject*>(bitmap->bitmapData());
    Bytes rgba;
    for (int32_t y = 0; y < data->height(); ++y) {
      for (int32_t x = 0; x < data->width(); ++x) {
        const uint32_t argb = data->getPixel32(x, y);
        rgba.insert(rgba.end(),
                    {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
      }
    }
    return rgba;
  }
  // Loads a 13 by 7 image file's bytes into *loader (a new loader, its
  // events in *log) and checks what every decoded image shows: progress,
  // init and complete, the content as the only child, the info's content
  // type and size.
  void loadImageBytes(const Bytes& file, const char* contentType, LoaderObject** loader,
                      std::vector<std::string>** log) {
    *loader = newLoader();
    *log = record(*loader);
    ASSERT_EQ(call(*loader, "loadBytes", byteArray(file)), "");
    const std::string n = std::to_string(file.size());
    EXPECT_EQ(**log,
              (std::vector<std::string>{"progress:0/" + n, "progress:" + n + "/" + n, "init", "complete"}));
    EXPECT_EQ((*loader)->numChildren(), 1) << "the content is the loader's only child";
    auto* info = static_cast<LoaderInfoObject*>((*loader)->contentLoaderInfo());
    EXPECT_EQ(text(info->contentType()), contentType);
    EXPECT_EQ(info->width(), 13);
    EXPECT_EQ(info->height(), 7);
  }
  // A script object of the stage node, the root the root movie's objects share.
  ContainerObject* stageObject() {
    ClassClosure* cls = top->getClassById(p::cls::DisplayObjectContainer);
    VTable* ivtable = cls->instanceVTable();
    auto* made = pin(ScriptObject::createSized<ContainerObject>(ivtable, ivtable, cls->prototypePtr()));
    made->bindCoreObject(stageNode());
    return made;
  }
  // What script reads as the object's loaderInfo (null as nullptr).
  ScriptObject* loaderInfoOf(ScriptObject* object) {
    Atom got = kUndefinedAtom;
    EXPECT_EQ(error([&] { got = top->getPublicProperty(object->asAtom(), "loaderInfo"); }), "");
    return atomIsNull(got) ? nullptr : static_cast<ScriptObject*>(atomPtr(got));
  }
  void addChild(ScriptObject* parent, ScriptObject* child) {
    ASSERT_EQ(error([&] { top->callMethodWithSignature(parent->asAtom(), "addChild", child); }), "");
  }
  // SecurityDomain.currentDomain as code of the context reads it.
  ScriptObject* securityDomainOf(player::SecurityContext* context) {
    auto code = runAs(context);
    const Atom got =
        top->getPublicProperty(top->getClassById(p::cls::SecurityDomain)->asAtom(), "currentDomain");
    return atomIsNull(got) ? nullptr : pin(static_cast<ScriptObject*>(atomPtr(got)));
  }
  ApplicationDomainObject* loadedDomain(LoaderObject* loader) {
    auto* info = static_cast<LoaderInfoObject*>(loader->contentLoaderInfo());
    return static_cast<ApplicationDomainObject*>(info->applicationDomain());
  }

  std::filesystem::path folder;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  std::vector<LoaderObject*> loaders;
  std::deque<std::vector<std::string>> logs;
};

TEST_F(LoaderTest, AContextlessLoadGetsAFreshChildDomainAndANullDomainIsFilledAndReused) {
  inCore([&] {
    auto code = runAs(ownContext);
    ByteArrayObject* movie = byteArray(writtenMovie());
    LoaderObject* loader = newLoader();
    ASSERT_EQ(call(loader, "loadBytes", movie), "");
    ApplicationDomainObject* first = loadedDomain(loader);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->domainEnv()->base, domainEnv) << "a child of the running code's domain";
    ASSERT_EQ(call(loader, "loadBytes", movie), "");
    ApplicationDomainObject* second = loadedDomain(loader);
    EXPECT_NE(second, first);
    EXPECT_NE(second->domainEnv(), first->domainEnv()) << "each context-free load gets a new domain";

    ScriptObject* ctx = context();
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(ctx->asAtom(), "applicationDomain")));
    ASSERT_EQ(call(loader, "loadBytes", movie, ctx), "");
    const Atom filled = top->getPublicProperty(ctx->asAtom(), "applicationDomain");
    ASSERT_TRUE(atomIsObject(filled) && !atomIsNull(filled)) << "the caller's context is completed in place";
    EXPECT_EQ(atomPtr(filled), loadedDomain(loader));
    EXPECT_EQ(static_cast<ApplicationDomainObject*>(atomPtr(filled))->domainEnv()->base, domainEnv);
    ASSERT_EQ(call(loader, "loadBytes", movie, ctx), "");
    EXPECT_EQ(atomPtr(top->getPublicProperty(ctx->asAtom(), "applicationDomain")), atomPtr(filled));
    EXPECT_EQ(loadedDomain(loader), atomPtr(filled)) << "the filled domain is reused";
  });
}

// ApplicationDomain as script reaches it: two reads of currentDomain are
// two objects over one domain; a domain made by `new ApplicationDomain()`
// finds no definition before a load binds it; a null domainMemory leaves
// the domain its own 1024 bytes.
TEST_F(LoaderTest, ApplicationDomainAsScriptReachesIt) {
  inCore([&] {
    auto code = runAs(ownContext);
    ClassClosure* domainClass = top->getClassById(p::cls::ApplicationDomain);
    const Atom first = top->getPublicProperty(domainClass->asAtom(), "currentDomain");
    const Atom second = top->getPublicProperty(domainClass->asAtom(), "currentDomain");
    ASSERT_TRUE(atomIsObject(first) && !atomIsNull(first));
    EXPECT_NE(atomPtr(first), atomPtr(second));
    auto* current = static_cast<ApplicationDomainObject*>(atomPtr(first));
    EXPECT_EQ(current->domainEnv(), static_cast<ApplicationDomainObject*>(atomPtr(second))->domainEnv());
    EXPECT_EQ(top->callMethodWithSignature(first, "hasDefinition", "plumo.display.Loader"), kTrueAtom);

    ScriptObject* made = pin(top->constructWithSignature(domainClass));
    EXPECT_EQ(top->callMethodWithSignature(made->asAtom(), "hasDefinition", "plumo.display.Loader"),
              kFalseAtom);
    EXPECT_TRUE(
        atomIsNull(top->callMethodWithSignature(made->asAtom(), "getDefinition", "plumo.display.Loader")));

    EXPECT_EQ(error([&] { top->setPublicProperty(first, "domainMemory", kNullObjectAtom); }), "");
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(first, "domainMemory")));
    EXPECT_EQ(current->domainEnv()->memorySize(), 1024u);
    EXPECT_EQ(current->domainEnv()->memoryBase(), current->domainEnv()->defaultMemory());
  });
}

TEST_F(LoaderTest, LoadBytesRefusesCheckPolicyFileWhileLoadProceeds) {
  inCore([&] {
    auto code = runAs(ownContext);
    ScriptObject* ctx = context(true);
    LoaderObject* loader = newLoader();
    EXPECT_EQ(call(loader, "loadBytes", byteArray(writtenMovie()), ctx),
              "IllegalOperationError 2115: 2115:LoaderContext.checkPolicyFile||");
    EXPECT_FALSE(loader->content());
    EXPECT_EQ(call(loader, "load", request("http://127.0.0.1/movie.swf"), ctx), "");
    EXPECT_TRUE(loader->stream()) << "the load's stream waits for the policy check";
    EXPECT_EQ(loader->lifecycle().state(), LoadLifecycle::kLoading);
    EXPECT_EQ(error([&] { loader->close(); }), "");
    EXPECT_FALSE(loader->stream());
    EXPECT_EQ(error([&] { loader->close(); }), "IOError 2029: 2029:||");
  });
}

// The argument checks of the two natives, in the order they are made.
TEST_F(LoaderTest, TheLoadsRefuseBadArgumentsBeforeAnythingLoads) {
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    std::vector<std::string>* log = record(loader);
    EXPECT_EQ(call(loader, "loadBytes", nullptr), "TypeError 2007: 2007:bytes||");
    EXPECT_EQ(call(loader, "loadBytes", byteArray({})), "ArgumentError 2100: 2100:||");
    EXPECT_EQ(call(loader, "load", nullptr), "TypeError 2007: 2007:request||");
    EXPECT_EQ(error([&] { loader->loadBytes(byteArray({1}), false, nullptr, nullptr, 0, true); }),
              "ArgumentError 1507: 1507:||");
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(error([&] {
                top->callMethodWithSignature(loader->asAtom(), "addChild",
                                             static_cast<ScriptObject*>(nullptr));
              }),
              "IllegalOperationError 2069: 2069:||");
    EXPECT_EQ(loader->numChildren(), 0);
  });
}

// The request's digest and the context's domains are refused before any
// stream opens: a digest always, an application domain of another security
// domain with 2112, a security domain from local
// code with 2142, another security domain than the caller's from remote
// code with 2113, and in loadBytes at all with 2114.
TEST_F(LoaderTest, DigestsAndSecurityDomainsAreRefusedBeforeAStreamOpens) {
  inCore([&] {
    {
      ScriptObject* someDomain = securityDomainOf(security().remote(1));
      auto code = runAs(security().remote(0));
      LoaderObject* loader = newLoader();
      auto* digested = static_cast<URLRequestObject*>(request("http://127.0.0.1/movie.swf"));
      digested->setDigest(str(std::string(64, 'a').c_str()));
      EXPECT_EQ(error([&] { loader->load(digested, false, nullptr, nullptr, 0); }), "IOError 2042: 2042:||");
      EXPECT_EQ(
          error([&] { loader->load(request("http://127.0.0.1/movie.swf"), false, nullptr, someDomain, 0); }),
          "SecurityError 2113: 2113:||");
      EXPECT_EQ(error([&] { loader->loadBytes(byteArray({1}), false, nullptr, someDomain, 0, true); }),
                "IllegalOperationError 2114: 2114:LoaderContext.securityDomain||");
      static const int otherSecurityDomain = 0;
      auto* foreign = static_cast<ApplicationDomainObject*>(
          pin(top->constructWithSignature(top->getClassById(p::cls::ApplicationDomain))));
      foreign->bind(foreign->domainEnv(), foreign->domainToplevel(), nullptr, &otherSecurityDomain);
      EXPECT_EQ(
          error([&] { loader->load(request("http://127.0.0.1/movie.swf"), false, foreign, nullptr, 0); }),
          "SecurityError 2112: 2112:||");
      EXPECT_FALSE(loader->stream());
      EXPECT_EQ(loader->lifecycle().state(), LoadLifecycle::kIdle);
    }
    auto code = runAs(security().make("file:///m/a.swf"));
    ScriptObject* someDomain = context();
    LoaderObject* loader = newLoader();
    EXPECT_EQ(error([&] { loader->load(request("file:///m/b.swf"), false, nullptr, someDomain, 0); }),
              "SecurityError 2142: 2142:file:///m/a.swf|file:///m/b.swf|");
    EXPECT_FALSE(loader->stream());
  });
}

// A load into the caller's own security domain goes on: its stream asks
// the security check first (request kind 4), and content of another
// origin works in a context of the caller's exact domain, where the same
// load without the domain leaves it in its origin's; content of the
// caller's own origin keeps its URL's context either way.
TEST_F(LoaderTest, ALoadIntoTheCallersSecurityDomainTakesContentOfAnotherOriginIn) {
  inCore([&] {
    player::SecurityContext* caller = security().remote(0);
    ScriptObject* own = securityDomainOf(caller);
    auto code = runAs(caller);
    const void* callerDomain = caller->getSecurityDomain(player::SecurityContext::kCurrentDomain);
    const std::string target = "http://127.0.0.1/movie.swf";
    LoaderObject* loader = newLoader();
    ASSERT_EQ(error([&] { loader->load(request(target), false, nullptr, own, 0); }), "");
    ASSERT_TRUE(loader->stream());
    EXPECT_EQ(loader->stream()->security()->kind(), 4);
    ASSERT_TRUE(loader->contentContext());
    EXPECT_EQ(loader->contentContext()->getSecurityDomain(player::SecurityContext::kCurrentDomain),
              callerDomain);
    EXPECT_NE(loader->contentContext(), caller);

    ASSERT_EQ(error([&] { loader->load(request(target), false, nullptr, nullptr, 0); }), "");
    EXPECT_EQ(loader->stream()->security()->kind(), 2);
    ASSERT_TRUE(loader->contentContext());
    EXPECT_NE(loader->contentContext()->getSecurityDomain(player::SecurityContext::kCurrentDomain),
              callerDomain);

    // Content of the caller's own origin needs no context of the caller's:
    // it works in its URL's, with the domain as without it.
    const std::string sameOrigin = "http://host0.example.com/other.swf";
    ASSERT_EQ(error([&] { loader->load(request(sameOrigin), false, nullptr, nullptr, 0); }), "");
    player::SecurityContext* ofItsUrl = loader->contentContext();
    ASSERT_TRUE(ofItsUrl);
    ASSERT_EQ(error([&] { loader->load(request(sameOrigin), false, nullptr, own, 0); }), "");
    EXPECT_EQ(loader->contentContext(), ofItsUrl);
  });
}

// A plain load of content of another security domain leaves the passed
// domain unused: the content goes into a domain without parent in a top
// level of its own, which its security domain then keeps for the next
// such load (a new object over the same domain); content of the caller's
// own origin takes the passed domain.
TEST_F(LoaderTest, ContentOfAnotherSecurityDomainGoesIntoTheDomainItsOwnUses) {
  inCore([&] {
    auto code = runAs(ownContext);
    ScriptObject* ctx = context();
    LoaderObject* loader = newLoader();
    ASSERT_EQ(call(loader, "load", request("http://127.0.0.1/a.swf"), ctx), "");
    const Atom passed = top->getPublicProperty(ctx->asAtom(), "applicationDomain");
    ApplicationDomainObject* first = loadedDomain(loader);
    ASSERT_TRUE(first);
    EXPECT_NE(atomPtr(passed), first) << "the passed domain is not used";
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(first->asAtom(), "parentDomain")));
    EXPECT_EQ(first->domainEnv()->base->domain, core->playerPool()->domain) << "a child of the system domain";
    EXPECT_NE(first->domainToplevel(), top);
    EXPECT_EQ(first->securityContext(), loader->contentContext());

    ASSERT_EQ(call(loader, "load", request("http://127.0.0.1/b.swf"), ctx), "");
    ApplicationDomainObject* second = loadedDomain(loader);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->domainEnv(), first->domainEnv()) << "the security domain keeps its domain";
    EXPECT_EQ(second->domainToplevel(), first->domainToplevel());

    ASSERT_EQ(call(loader, "load", request("http://host0.example.com/c.swf"), ctx), "");
    EXPECT_EQ(loadedDomain(loader), atomPtr(passed));
  });
}

TEST_F(LoaderTest, AnImageMagickPngReachesContentWithItsDecodeAndItsEvents) {
  Bytes rgba;
  const Bytes png = magickPng("image.png", &rgba);
  ASSERT_FALSE(png.empty());
  ASSERT_EQ(rgba.size(), size_t(13 * 7 * 4));
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = nullptr;
    std::vector<std::string>* log = nullptr;
    ASSERT_NO_FATAL_FAILURE(loadImageBytes(png, "image/png", &loader, &log));
    ASSERT_TRUE(loader->content());
    EXPECT_EQ(contentPixels(loader), rgba);

    ASSERT_EQ(error([&] { top->callMethodWithSignature(loader->asAtom(), "unload"); }), "");
    ASSERT_EQ(error([&] { top->callMethodWithSignature(loader->asAtom(), "unload"); }), "");
    EXPECT_EQ(log->back(), "unload");
    EXPECT_EQ(std::count(log->begin(), log->end(), "unload"), 1) << "one unload for the one content shown";
    EXPECT_FALSE(loader->content());
    EXPECT_EQ(loader->numChildren(), 0);
  });
}

// JPEG and GIF files reach content as a PNG does, each with its own
// content type: a GIF's pixels exactly ImageMagick's, a JPEG's within 1 of
// them in every channel (the two decoders may round differently).
TEST_F(LoaderTest, ImageMagickJpegAndGifFilesReachContentWithTheirDecodes) {
  struct Case {
    const char* format;
    const char* name;
    const char* contentType;
    int tolerance;
  };
  for (const Case c :
       {Case{"JPEG", "image.jpg", "image/jpeg", 1}, Case{"GIF", "image.gif", "image/gif", 0}}) {
    SCOPED_TRACE(c.format);
    Bytes rgba;
    const Bytes file = magickImage(c.name, c.format, &rgba);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(rgba.size(), size_t(13 * 7 * 4));
    inCore([&] {
      auto code = runAs(ownContext);
      LoaderObject* loader = nullptr;
      std::vector<std::string>* log = nullptr;
      ASSERT_NO_FATAL_FAILURE(loadImageBytes(file, c.contentType, &loader, &log));
      const Bytes pixels = contentPixels(loader);
      ASSERT_EQ(pixels.size(), rgba.size());
      int worst = 0;
      for (size_t i = 0; i < pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(pixels[i]) - int(rgba[i])));
      EXPECT_LE(worst, c.tolerance);
    });
  }
}

TEST_F(LoaderTest, AWrittenMovieIsShownAsTheOnlyChild) {
  const Bytes bytes = writtenMovie();
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    std::vector<std::string>* log = record(loader);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    ASSERT_GE(log->size(), 3u);
    EXPECT_EQ(log->front(), "progress:0/" + std::to_string(bytes.size()));
    EXPECT_EQ((std::vector<std::string>(log->end() - 2, log->end())),
              (std::vector<std::string>{"init", "complete"}));
    ScriptObject* content = loader->content();
    ASSERT_TRUE(content);
    EXPECT_TRUE(top->isInstanceOfClassId(content->asAtom(), p::cls::MovieClip));
    EXPECT_EQ(loader->numChildren(), 1);
    auto* info = static_cast<LoaderInfoObject*>(loader->contentLoaderInfo());
    EXPECT_EQ(info->width(), 550);
    EXPECT_EQ(info->height(), 400);
    EXPECT_EQ(info->swfVersion(), 10u);
    EXPECT_EQ(info->bytesTotal(), uint32_t(bytes.size()));
    EXPECT_EQ(info->content(), content);
    EXPECT_EQ(static_cast<ContainerObject*>(content)->numChildren(), 1) << "the first frame placed its shape";

    // A second load replaces the first: one "unload", then the new load's events.
    log->clear();
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    EXPECT_EQ(log->front(), "unload");
    EXPECT_EQ(log->back(), "complete");
    EXPECT_NE(loader->content(), content);
    EXPECT_EQ(loader->numChildren(), 1);
  });
}

// The content's stream sound buffers for the player's buffer time (what
// SoundMixer.bufferTime sets), as the player's own movies do.
TEST_F(LoaderTest, AContentMovieBuffersStreamSoundForThePlayersBufferTime) {
  const Bytes bytes = writtenMovie();
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    player::ScriptPlayer* content = loader->contentMovie();
    ASSERT_TRUE(content && content->seams().player);
    core->parts().displayProperties.setSoundBufferTime(3);
    EXPECT_EQ(content->seams().player->soundBufferTime(), 3.0);
  });
}

// LoaderInfo read by script through real loads: before "init" (in the
// first "progress") the description refuses with 2099, and content reads
// null for version-10 code but refuses with 2099 for version 9; after it a
// frame of 11010 twips is 550 pixels wide and a PNG has no SWF properties
// (2098); bytesTotal is 0 while no length is known; bytes is a copy of what
// the movie received (null without one); the parent bridge takes an object
// or null, never 5; with the debugger this core runs,
// getLoaderInfoByDefinition refuses a value that is no object (1508) and a
// caller outside the local trusted sandbox (2119).
TEST_F(LoaderTest, LoaderInfoReadByScriptThroughLoads) {
  Bytes rgba;
  const Bytes png = magickPng("image.png", &rgba);
  const Bytes movie = writtenMovie(false, 11010);
  for (const int32_t version : {9, 10}) {
    SCOPED_TRACE(version);
    inCore([&] {
      player::SecurityContext* caller =
          security().make(("http://v" + std::to_string(version) + ".example/a.swf").c_str(), version,
                          player::kLocalWithNetwork);
      auto code = runAs(caller);
      LoaderObject* loader = newLoader();
      std::string contentBeforeInit;
      static_cast<EventDispatcherObject*>(loader->contentLoaderInfo())
          ->addEventListener(str("progress"), listener([&](EventObject*) {
                                                if (!contentBeforeInit.empty()) return;
                                                // The listener's code runs as the caller's.
                                                auto inListener = runAs(caller);
                                                Atom got = kUndefinedAtom;
                                                contentBeforeInit = error([&] {
                                                  got = top->getPublicProperty(
                                                      loader->contentLoaderInfo()->asAtom(), "content");
                                                });
                                                if (contentBeforeInit.empty())
                                                  contentBeforeInit = atomIsNull(got) ? "null" : "content";
                                              })->asAtom(),
                             false, 0, false);
      ASSERT_EQ(call(loader, "loadBytes", byteArray(movie)), "");
      EXPECT_EQ(contentBeforeInit, version == 9 ? "Error 2099: 2099:||" : "null");
    });
  }
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    const Atom info = loader->contentLoaderInfo()->asAtom();
    auto read = [&](const char* name) {
      Atom got = kUndefinedAtom;
      const std::string thrown = error([&] { got = top->getPublicProperty(info, name); });
      if (!thrown.empty()) return thrown;
      return atomIsNull(got) ? std::string("null") : text(atomToString(core, got));
    };
    EXPECT_EQ(read("bytes"), "null") << "no movie yet";
    EXPECT_EQ(read("bytesTotal"), "0");
    std::vector<std::string> beforeInit;
    static_cast<EventDispatcherObject*>(loader->contentLoaderInfo())
        ->addEventListener(str("progress"), listener([&](EventObject*) {
                                              if (!beforeInit.empty()) return;
                                              for (const char* name : {"width", "height", "swfVersion"})
                                                beforeInit.push_back(read(name));
                                            })->asAtom(),
                           false, 0, false);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(movie)), "");
    EXPECT_EQ(beforeInit, std::vector<std::string>(3, "Error 2099: 2099:||"));
    EXPECT_EQ(read("width"), "550") << "11010 twips, by integer division";
    EXPECT_EQ(read("height"), "400");
    auto* received = static_cast<ByteArrayObject*>(atomPtr(top->getPublicProperty(info, "bytes")));
    ASSERT_TRUE(received);
    EXPECT_EQ(Bytes(received->file().data(), received->file().data() + received->file().length()), movie);
    EXPECT_NE(atomPtr(top->getPublicProperty(info, "bytes")), received) << "a new array each read";

    ScriptObject* door = pin(top->constructWithSignature(top->objectClass()));
    auto setBridge = [&](Atom value) {
      return error([&] { top->setPublicProperty(info, "parentSandboxBridge", value); });
    };
    EXPECT_EQ(setBridge(core->intToAtom(5)), "ArgumentError 2004: 2004:||");
    EXPECT_EQ(setBridge(door->asAtom()), "");
    EXPECT_EQ(top->getPublicProperty(info, "parentSandboxBridge"), door->asAtom());
    EXPECT_EQ(setBridge(kNullObjectAtom), "");
    EXPECT_EQ(read("parentSandboxBridge"), "null");

    ClassClosure* infoClass = top->getClassById(p::cls::LoaderInfo);
    ASSERT_TRUE(core->debugger());
    auto byDefinition = [&](Atom given) {
      return error([&] {
        top->callMethodWithSignature(infoClass->asAtom(), "getLoaderInfoByDefinition", AtomArgument{given});
      });
    };
    EXPECT_EQ(byDefinition(core->intToAtom(5)), "ArgumentError 1508: 1508:object||");
    EXPECT_EQ(byDefinition(kNullObjectAtom), "ArgumentError 1508: 1508:object||");
    const std::string here = ownContext->urlText();
    EXPECT_EQ(byDefinition(door->asAtom()), "SecurityError 2119: 2119:" + here + "|" + here + "|");

    ASSERT_EQ(call(loader, "loadBytes", byteArray(png)), "");
    EXPECT_EQ(read("width"), "13");
    EXPECT_EQ(read("contentType"), "image/png");
    EXPECT_EQ(read("swfVersion"), "Error 2098: 2098:||");
    EXPECT_EQ(read("frameRate"), "Error 2098: 2098:||");
    EXPECT_NE(read("bytes"), "null") << "the made movie's bytes";
  });
}

// With a debugger, getLoaderInfoByDefinition answers local trusted code
// with the LoaderInfo of the movie the object's top level belongs to: for
// the root movie, its root's own.
TEST_F(LoaderTest, GetLoaderInfoByDefinitionAnswersTheTopLevelsMovie) {
  player::SecurityContext* trusted = security().make("file:///m/a.swf");
  ASSERT_EQ(trusted->sandboxType(), player::kSandboxLocalTrusted);
  ASSERT_TRUE(core->debugger());
  inCore([&] {
    auto code = runAs(trusted);
    ContainerObject* root = stageObject();
    ScriptObject* value = pin(top->constructWithSignature(top->objectClass()));
    ClassClosure* infoClass = top->getClassById(p::cls::LoaderInfo);
    auto byDefinition = [&] {
      Atom got = kUndefinedAtom;
      EXPECT_EQ(error([&] {
                  got = top->callMethodWithSignature(infoClass->asAtom(), "getLoaderInfoByDefinition",
                                                     AtomArgument{value->asAtom()});
                }),
                "");
      return got;
    };
    // The fixture's top level names a stand-in movie record: a real one
    // takes its place for the test.
    player::ScriptPlayer* const savedRoot = player->m_state.rootMovie;
    player::ScriptPlayer* const savedOwner = top->ownerMovie();
    top->setOwnerMovie(nullptr);
    EXPECT_EQ(byDefinition(), kNullObjectAtom) << "a top level of no movie";
    // The top level's movie as the player's root movie.
    player::MovieSeams none;
    player::ScriptPlayer rootMovie(none);
    player->m_state.rootMovie = &rootMovie;
    top->setOwnerMovie(&rootMovie);
    EXPECT_EQ(byDefinition(), loaderInfoOf(root)->asAtom());
    top->setOwnerMovie(savedOwner);
    player->m_state.rootMovie = savedRoot;
  });
}

// unloadAndStop stops the content and asks for a collection only when told.
TEST_F(LoaderTest, UnloadAndStopRequestsACollectionOnlyWhenAsked) {
  const Bytes bytes = writtenMovie();
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    std::vector<std::string>* log = record(loader);
    gc->setCollectionPending(false);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    ASSERT_EQ(error([&] { top->callMethodWithSignature(loader->asAtom(), "unloadAndStop", false); }), "");
    EXPECT_EQ(log->back(), "unload");
    EXPECT_FALSE(gc->collectionPending());
    EXPECT_FALSE(loader->content());
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    ASSERT_EQ(error([&] { top->callMethodWithSignature(loader->asAtom(), "unloadAndStop"); }), "");
    EXPECT_TRUE(gc->collectionPending()) << "the default asks for a collection";
    EXPECT_EQ(std::count(log->begin(), log->end(), "unload"), 2);
    EXPECT_EQ(loader->numChildren(), 0);
  });
}

// unloadAndStop stops what the content's movie holds outside its display
// objects, once for the movie: its interval timers, activate registrations
// and connections, its sounds in the mix, the stage listeners its code
// registered (the loader is on the stage) and its pending asynchronous
// work. The loader's own movie keeps its listener and its work, and a plain
// unload stops none of it.
TEST_F(LoaderTest, UnloadAndStopStopsWhatTheContentsMovieHoldsOnce) {
  // A socket's pending work: the walk cancels it by ending its connection.
  struct WorkOfMovie final : player::NetSocket {
    using NetSocket::NetSocket;
    void setConnectionState(int32_t state, int32_t) override {
      if (state == 0) close();
    }
  };
  const Bytes bytes = writtenMovie();
  services.sound.present = true;
  ContainerObject* stage = nullptr;
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "unloadAndStop" : "unload");
    inCore([&] {
      auto code = runAs(ownContext);
      if (!stage) {
        ClassClosure* cls = top->getClassById(p::cls::Stage);
        stage = pin(ScriptObject::createSized<ContainerObject>(cls->instanceVTable(), cls->instanceVTable(),
                                                               cls->prototypePtr()));
        stage->bindCoreObject(stageNode());
      }
      LoaderObject* loader = newLoader();
      list->insertChildAt(stageNode(), loader->coreObject(), 1000, false);
      ASSERT_EQ(loader->stage(), stage);
      ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
      auto* content = static_cast<DisplayObject*>(loader->content());
      ASSERT_TRUE(content && content->coreObject()->timeline());
      player::ScriptPlayer* loaded = content->coreObject()->timeline()->movie();
      ASSERT_TRUE(loaded);
      Atom heard = listener([](EventObject*) {})->asAtom();
      {
        RunningCode contentCode(core, loaded, ownContext, domainEnv);
        ASSERT_TRUE(stage->addEventListener(str("resize"), heard, false, 0, false));
      }
      ASSERT_TRUE(stage->addEventListener(str("fullScreen"), heard, false, 0, false));
      player::ASyncManager* queue = globals.messageQueue();
      ASSERT_TRUE(queue);
      auto* loadedWork = new WorkOfMovie(*queue, nullptr);
      loadedWork->setMovie(loaded);
      auto* ownWork = new WorkOfMovie(*queue, nullptr);
      ownWork->setMovie(player::test::asMovie(&movie));

      journal.clear();
      ASSERT_EQ(error([&] {
                  if (stop) top->callMethodWithSignature(loader->asAtom(), "unloadAndStop", false);
                  else top->callMethodWithSignature(loader->asAtom(), "unload");
                }),
                "");
      const int32_t once = stop ? 1 : 0;
      EXPECT_EQ(count("removeIntervalsOfMovie"), once);
      EXPECT_EQ(count("closeConnectionsOfMovie"), once);
      EXPECT_EQ(count("stopSoundsOfMovie"), once);
      EXPECT_EQ(stage->hasEventListener(str("resize")), !stop);
      EXPECT_TRUE(stage->hasEventListener(str("fullScreen")));
      EXPECT_EQ(loadedWork->closed(), stop);
      EXPECT_FALSE(ownWork->closed());
      // Each round starts from a stage without listeners; the queue's reap
      // at the end takes the closed work.
      stage->removeEventListener(str("resize"), heard, false);
      stage->removeEventListener(str("fullScreen"), heard, false);
      loadedWork->close();
      ownWork->close();
    });
  }
  services.sound.present = false;
}

// A loaded movie's byte-code block is never run: the load ends with an
// "ioError" before any content shows, refused by the context (3015) or for
// want of a compiled counterpart (1107).
TEST_F(LoaderTest, ALoadedMoviesCodeEndsItsLoadWithNothingRun) {
  const Bytes bytes = writtenMovie(true);
  struct Case {
    bool allowCode;
    int32_t id;
  };
  for (const Case c : {Case{true, 1107}, Case{false, 3015}}) {
    const bool allowCode = c.allowCode;
    const int32_t id = c.id;
    SCOPED_TRACE(allowCode);
    inCore([&] {
      auto code = runAs(ownContext);
      LoaderObject* loader = newLoader();
      std::vector<std::string>* log = record(loader);
      ScriptObject* ctx = context();
      top->setPublicProperty(ctx->asAtom(), "allowLoadBytesCodeExecution",
                             allowCode ? kTrueAtom : kFalseAtom);
      ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes), ctx), "");
      ASSERT_FALSE(log->empty());
      EXPECT_EQ(log->back(), "ioError:" + std::to_string(id));
      EXPECT_EQ(std::count(log->begin(), log->end(), "init"), 0);
      EXPECT_EQ(std::count(log->begin(), log->end(), "complete"), 0);
      EXPECT_FALSE(loader->content());
      EXPECT_EQ(loader->numChildren(), 0);
    });
  }
}

// Content that script holds after taking it from its loader keeps the
// movie its node plays and shows, and the loader its movie calls: with
// nothing else holding the loader, collections leave both, and the
// content's frames and pixels read as before. A loader and content that
// nothing holds are collected.
TEST_F(LoaderTest, HeldContentKeepsItsMovieAndLoaderThroughCollections) {
  Bytes rgba;
  const Bytes png = magickPng("image.png", &rgba);
  for (const bool image : {false, true}) {
    SCOPED_TRACE(image ? "image" : "movie");
    void* weak[2] = {};
    gc::GCRoot root(gc, weak, sizeof weak);
    ScriptObject* content = nullptr;
    inCore([&] {
      auto code = runAs(ownContext);
      ContainerObject* holder = object<ContainerObject>(stageNode());
      LoaderObject* loader = newLoader(false);
      ASSERT_EQ(call(loader, "loadBytes", byteArray(image ? png : writtenMovie())), "");
      content = pin(loader->content());
      ASSERT_TRUE(content);
      ASSERT_EQ(error([&] { top->callMethodWithSignature(holder->asAtom(), "addChild", content); }), "");
      EXPECT_EQ(loader->numChildren(), 0) << "the content left its loader";
      weak[0] = gc::GC::getWeakRef(loader);
      LoaderObject* unheld = newLoader(false);
      ASSERT_EQ(call(unheld, "loadBytes", byteArray(image ? png : writtenMovie())), "");
      weak[1] = gc::GC::getWeakRef(unheld);
    });
    inCore([&] { collect(); });
    EXPECT_NE(static_cast<gc::GCWeakRef*>(weak[0])->get(), nullptr) << "the held content keeps its loader";
    EXPECT_EQ(static_cast<gc::GCWeakRef*>(weak[1])->get(), nullptr) << "nothing holds the other";
    inCore([&] {
      auto code = runAs(ownContext);
      if (image) {
        auto* data = static_cast<BitmapDataObject*>(static_cast<BitmapObject*>(content)->bitmapData());
        ASSERT_TRUE(data);
        ASSERT_EQ(data->width(), 13);
        EXPECT_EQ(data->getPixel32(12, 6) & 0xFFFFFF, uint32_t(rgba[(6 * 13 + 12) * 4]) << 16 |
                                                          uint32_t(rgba[(6 * 13 + 12) * 4 + 1]) << 8 |
                                                          rgba[(6 * 13 + 12) * 4 + 2]);
        return;
      }
      EXPECT_EQ(top->getPublicProperty(content->asAtom(), "totalFrames"), core->intToAtom(1));
      EXPECT_EQ(error([&] {
                  top->callMethodWithSignature(content->asAtom(), "gotoAndStop",
                                               AtomArgument{core->intToAtom(1)});
                }),
                "");
      EXPECT_EQ(top->getPublicProperty(content->asAtom(), "currentFrame"), core->intToAtom(1));
    });
  }
}

// Script that keeps only an image's BitmapData keeps its pixels: once the
// content is unloaded the Bitmap and the loader go in the collections, and
// the data still reads ImageMagick's decode.
TEST_F(LoaderTest, ALoadedImagesBitmapDataKeepsItsPixelsWithoutItsBitmap) {
  Bytes rgba;
  const Bytes png = magickPng("image.png", &rgba);
  void* weak[2] = {};
  gc::GCRoot root(gc, weak, sizeof weak);
  BitmapDataObject* data = nullptr;
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader(false);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(png)), "");
    auto* bitmap = dynamic_cast<BitmapObject*>(loader->content());
    ASSERT_TRUE(bitmap);
    data = pin(static_cast<BitmapDataObject*>(bitmap->bitmapData()));
    weak[0] = gc::GC::getWeakRef(bitmap);
    weak[1] = gc::GC::getWeakRef(loader);
    ASSERT_EQ(error([&] { loader->unload(false, false); }), "");
  });
  inCore([&] { collect(); });
  EXPECT_EQ(static_cast<gc::GCWeakRef*>(weak[0])->get(), nullptr) << "nothing holds the Bitmap";
  EXPECT_EQ(static_cast<gc::GCWeakRef*>(weak[1])->get(), nullptr) << "nor the loader";
  inCore([&] {
    auto code = runAs(ownContext);
    ASSERT_EQ(data->width(), 13);
    Bytes read;
    for (int32_t y = 0; y < 7; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        const uint32_t argb = data->getPixel32(x, y);
        read.insert(read.end(),
                    {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
      }
    }
    EXPECT_EQ(read, rgba);
  });
}

// The classic movie's bridge is never available here: call and addCallback
// refuse with 2014; the classic side's way back names an unregistered
// callback with 2133.
TEST_F(LoaderTest, TheClassicMovieBridgeRefusesAndNamesUnregisteredCallbacks) {
  inCore([&] {
    auto code = runAs(ownContext);
    ScriptObject* classic = nullptr;
    ASSERT_EQ(error([&] {
                core->setNodeAwaitingScriptObject(node());
                Atom receiver[1] = {kNullObjectAtom};
                classic = pin(static_cast<ScriptObject*>(
                    atomPtr(top->getClassById(p::cls::AVM1Movie)->construct(0, receiver))));
              }),
              "");
    ASSERT_TRUE(dynamic_cast<AVM1MovieObject*>(classic));
    EXPECT_EQ(error([&] { top->callMethodWithSignature(classic->asAtom(), "call", str("anything")); }),
              "IllegalOperationError 2014: 2014:||");
    EXPECT_EQ(error([&] {
                top->callMethodWithSignature(classic->asAtom(), "addCallback", str("f"),
                                             static_cast<ScriptObject*>(nullptr));
              }),
              "IllegalOperationError 2014: 2014:||");
    Multiname name;
    core->playerPool()->parseMultiname(p::mn::AVM1Movie__callAS3, name);
    Atom args[] = {classic->asAtom(), str("missing")->asAtom(), byteArray({1})->asAtom()};
    EXPECT_EQ(error([&] {
                top->callPropertyByBinding(classic->asAtom(), &name, 2, args, classic->vtable,
                                           top->lookupBinding(classic->vtable->traits, &name));
              }),
              "Error 2133: 2133:missing||");
  });
}

// A movie without the ActionScript 3 attribute is classic content: shown
// through an AVM1Movie that its node holds weakly, first on the core's list
// of classic movies; script may not make one.
TEST_F(LoaderTest, AClassicMovieIsShownThroughAnAVM1Movie) {
  moviewriter::Movie written(8, {0, 4000, 0, 4000}, 12.0);
  written.showFrame();
  const Bytes bytes = written.fws();
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    auto* classic = dynamic_cast<AVM1MovieObject*>(loader->content());
    ASSERT_TRUE(classic);
    EXPECT_EQ(core->classicMovieList(), classic);
    ASSERT_TRUE(classic->coreObject());
    EXPECT_TRUE(classic->coreObject()->hasFlag(player::kWeakScriptObject));
    EXPECT_EQ(classic->coreObject()->getScriptObject(), classic);
    EXPECT_EQ(loader->numChildren(), 1);

    ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
    auto* second = dynamic_cast<AVM1MovieObject*>(loader->content());
    ASSERT_TRUE(second);
    EXPECT_EQ(core->classicMovieList(), second);
    EXPECT_EQ(second->nextClassicMovie(), classic);

    Atom receiver[1] = {kNullObjectAtom};
    EXPECT_EQ(error([&] { top->getClassById(p::cls::AVM1Movie)->construct(0, receiver); }),
              "ArgumentError 2012: 2012:plumo.display::AVM1Movie||");
  });
}

// parameters is the query of the content's URL, a new object on each read:
// a write to one read shows in no later one; with no content it is empty.
TEST_F(LoaderTest, ParametersIsANewCopyOfTheUrlsQueryOnEachRead) {
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    const Atom info = loader->contentLoaderInfo()->asAtom();
    auto read = [&] {
      Atom got = kNullObjectAtom;
      EXPECT_EQ(error([&] { got = top->getPublicProperty(info, "parameters"); }), "");
      EXPECT_TRUE(atomIsObject(got) && !atomIsNull(got));
      return got;
    };
    auto field = [&](Atom object, const char* name) {
      const Atom value = top->getPublicProperty(object, name);
      return atomIsUndefined(value) ? std::string("<undefined>") : text(atomToString(core, value));
    };
    EXPECT_EQ(field(read(), "a"), "<undefined>") << "no content: an empty object";

    ASSERT_EQ(call(loader, "load", request("http://127.0.0.1/movie.swf?a=1&name=two+words%21&flag#x=9")), "");
    const Atom first = read();
    const Atom second = read();
    EXPECT_NE(atomPtr(first), atomPtr(second));
    for (const Atom copy : {first, second}) {
      EXPECT_EQ(field(copy, "a"), "1");
      EXPECT_EQ(field(copy, "name"), "two words!");
      EXPECT_EQ(field(copy, "flag"), "");
      EXPECT_EQ(field(copy, "x"), "<undefined>") << "the fragment is no parameter";
    }
    top->setPublicProperty(first, "a", str("changed")->asAtom());
    EXPECT_EQ(field(read(), "a"), "1");
    EXPECT_EQ(field(second, "a"), "1");
  });
}

// A script error while a classic movie's AVM1Movie is made (here the
// stack check of its construction, every check failing) does not escape:
// the result is null and the node keeps no script object.
TEST_F(LoaderTest, AClassicMovieObjectThatFailsIsNotKept) {
  inCore([&] {
    auto code = runAs(ownContext);
    player::SObject* n = node();
    char here;
    core->setStackLimit(reinterpret_cast<uintptr_t>(&here) + 1024);
    AVM1MovieObject* made = nullptr;
    const std::string thrown = error([&] { made = makeClassicMovieObject(top, n, ownContext); });
    core->setStackLimit(0);
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(n->getScriptObject(), nullptr);
    EXPECT_EQ(core->classicMovieList(), nullptr);
  });
}

// The uncaught-error dispatchers of Loader and LoaderInfo are each one
// object however often read, and the LoaderInfo's outlives a new load.
TEST_F(LoaderTest, TheUncaughtErrorDispatchersAreOneObjectEach) {
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    auto read = [&](ScriptObject* owner) {
      Atom got = kNullObjectAtom;
      EXPECT_EQ(error([&] { got = top->getPublicProperty(owner->asAtom(), "uncaughtErrorEvents"); }), "");
      EXPECT_TRUE(top->isInstanceOfClassId(got, p::cls::UncaughtErrorEvents));
      return atomPtr(got);
    };
    ScriptObject* info = loader->contentLoaderInfo();
    void* ofLoader = read(loader);
    void* ofInfo = read(info);
    EXPECT_EQ(read(loader), ofLoader);
    EXPECT_EQ(read(info), ofInfo);
    EXPECT_NE(ofLoader, ofInfo);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(writtenMovie())), "");
    EXPECT_EQ(read(info), ofInfo);
    EXPECT_EQ(read(loader), ofLoader);
  });
}

// loaderInfo: the root movie's objects share the root's own LoaderInfo
// (made once, no loader, the root as its content); a loaded movie's objects
// and a loaded image's Bitmap answer their loader's contentLoaderInfo while
// the Loader itself answers the root's; content its loader let go of, and
// an object under no root, answer null.
TEST_F(LoaderTest, DisplayObjectsAnswerTheLoaderInfoOfTheirRootsMovie) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* root = stageObject();
    ContainerObject* child = object<ContainerObject>(stageNode());
    ScriptObject* rootInfo = loaderInfoOf(child);
    ASSERT_TRUE(rootInfo);
    EXPECT_TRUE(top->isInstanceOfClassId(rootInfo->asAtom(), p::cls::LoaderInfo));
    EXPECT_EQ(loaderInfoOf(root), rootInfo) << "one LoaderInfo for the root";
    EXPECT_EQ(loaderInfoOf(child), rootInfo);
    EXPECT_EQ(top->getPublicProperty(rootInfo->asAtom(), "loader"), kNullObjectAtom);
    EXPECT_EQ(top->getPublicProperty(rootInfo->asAtom(), "content"), root->asAtom());
    EXPECT_TRUE(top->isInstanceOfClassId(top->getPublicProperty(rootInfo->asAtom(), "applicationDomain"),
                                         p::cls::ApplicationDomain));
    EXPECT_EQ(loaderInfoOf(object<ContainerObject>()), nullptr) << "on no root";

    LoaderObject* loader = newLoader();
    addChild(root, loader);
    ASSERT_EQ(call(loader, "loadBytes", byteArray(writtenMovie())), "");
    auto* content = static_cast<DisplayObject*>(loader->content());
    ASSERT_TRUE(content);
    ContainerObject* inside = object<ContainerObject>(content->coreObject());
    EXPECT_EQ(loaderInfoOf(content), loader->contentLoaderInfo());
    EXPECT_EQ(loaderInfoOf(inside), loader->contentLoaderInfo());
    EXPECT_EQ(loaderInfoOf(loader), rootInfo) << "the Loader stands in the root movie";
    EXPECT_EQ(top->getPublicProperty(loaderInfoOf(inside)->asAtom(), "loader"), loader->asAtom());

    pin(content);
    ASSERT_EQ(error([&] { loader->unload(false, false); }), "");
    EXPECT_EQ(loaderInfoOf(inside), nullptr) << "the unloaded movie belongs to no loader";

    // A loaded image's Bitmap roots its content too.
    Bytes rgba;
    ASSERT_EQ(call(loader, "loadBytes", byteArray(magickPng("image.png", &rgba))), "");
    ASSERT_TRUE(loader->content());
    EXPECT_EQ(loaderInfoOf(loader->content()), loader->contentLoaderInfo());
  });
}

// The player's own uncaught-error offer runs over real loads: a movie
// loaded into a movie that a Loader of the root movie loaded. Capture runs
// from the root's LoaderInfo inwards, the failing movie's LoaderInfo is the
// target, bubble runs back out; preventDefault handles the error; a Loader
// whose code may not reach the failing movie is left out with its content's
// LoaderInfo, and the path ends there.
TEST_F(LoaderTest, TheUncaughtErrorOfferRunsOverTheLoadersOfNestedLoads) {
  player::SecurityContext* outer = security().make("http://movies.example/outer.swf");
  player::SecurityContext* failing = security().make("http://movies.example/inner.swf");
  player::SecurityContext* foreign = security().remote(3);
  // Outside the loop: the first round's listeners stay registered.
  std::vector<std::string> heard;
  for (const bool foreignMiddle : {false, true}) {
    SCOPED_TRACE(foreignMiddle ? "a foreign middle loader" : "one site");
    heard.clear();
    bool handled = false;
    inCore([&] {
      auto code = runAs(outer);
      ContainerObject* root = stageObject();
      LoaderObject* middle = nullptr;
      ScriptObject* middleContent = nullptr;
      {
        auto made = runAs(foreignMiddle ? foreign : outer);
        middle = newLoader();
        ASSERT_EQ(call(middle, "loadBytes", byteArray(writtenMovie())), "");
        middleContent = middle->content();
      }
      addChild(root, middle);
      LoaderObject* inner = newLoader();
      addChild(middleContent, inner);
      ASSERT_EQ(call(inner, "loadBytes", byteArray(writtenMovie())), "");
      // Loaded movies run no code, so no context of the player names the
      // inner movie: the failing context is given its root.
      failing->setDisplayRoot(static_cast<DisplayObject*>(inner->content())->coreObject());

      auto hear = [&](ScriptObject* owner, const std::string& name) {
        const Atom events = top->getPublicProperty(owner->asAtom(), "uncaughtErrorEvents");
        auto* dispatcher = static_cast<EventDispatcherObject*>(atomPtr(events));
        for (const bool capture : {true, false}) {
          dispatcher->addEventListener(str("uncaughtError"),
                                       listener([&heard, name](EventObject* e) {
                                         heard.push_back(name + "@" + std::to_string(e->eventPhase()));
                                       })->asAtom(),
                                       capture, 0, false);
        }
      };
      hear(loaderInfoOf(root), "root.info");
      hear(middle, "middle.loader");
      hear(middle->contentLoaderInfo(), "middle.info");
      hear(inner, "inner.loader");
      hear(inner->contentLoaderInfo(), "inner.info");
      auto offer = [&] {
        return operations.PlayerBindingOperations::offerUncaughtError(*core, top, failing,
                                                                      str("boom")->asAtom());
      };
      EXPECT_TRUE(offer()) << "nobody prevented the default";
      static_cast<EventDispatcherObject*>(
          atomPtr(top->getPublicProperty(inner->contentLoaderInfo()->asAtom(), "uncaughtErrorEvents")))
          ->addEventListener(str("uncaughtError"),
                             listener([](EventObject* e) { e->preventDefault(); })->asAtom(), false, 0,
                             false);
      const size_t before = heard.size();
      handled = !offer();
      heard.resize(before);
      failing->setDisplayRoot(nullptr);
    });
    EXPECT_TRUE(handled) << "preventDefault at the target handles the error";
    if (foreignMiddle) {
      // The withheld loader ends the path: nothing outside it hears.
      EXPECT_EQ(heard, (std::vector<std::string>{"inner.loader@1", "inner.info@2", "inner.loader@3"}));
    } else {
      EXPECT_EQ(heard, (std::vector<std::string>{"root.info@1", "middle.info@1", "middle.loader@1",
                                                 "inner.loader@1", "inner.info@2", "inner.loader@3",
                                                 "middle.info@3", "middle.loader@3", "root.info@3"}));
    }
  }
}

// LoaderInfo.dispatchEvent refuses with 2118 and no listener hears the event.
TEST_F(LoaderTest, LoaderInfoDispatchEventRefusesAndDeliversNothing) {
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    std::vector<std::string>* log = record(loader);
    ScriptObject* event = pin(
        top->constructWithSignature<"Sbb">(top->getClassById(p::cls::Event), str("complete"), false, false));
    EXPECT_EQ(error([&] {
                top->callMethodWithSignature(loader->contentLoaderInfo()->asAtom(), "dispatchEvent", event);
              }),
              "IllegalOperationError 2118: 2118:||");
    EXPECT_TRUE(log->empty());
  });
}

// A load by URL from the loopback server, started by the player's stream
// queue: "open" first, then the same events and the same content as
// loadBytes of the same bytes gives.
TEST_F(LoaderTest, ALoadByUrlGivesTheContentLoadBytesGives) {
  Bytes rgba;
  const Bytes png = magickPng("image.png", &rgba);
  serve("movie.swf", writtenMovie());
  server = std::make_unique<platform::curl::test::LoopbackServer>(
      PLUMO_LOADER_SERVER, (folder / "served").string(), (folder / "requests.log").string());
  ASSERT_GT(server->port(), 0);
  player::ASyncManager& queue = *globals.messageQueue();
  player::SecurityContext* site = security().make(server->url("/main.swf").c_str());
  const std::string n = std::to_string(png.size());
  inCore([&] {
    auto code = runAs(site);
    LoaderObject* byUrl = newLoader();
    std::vector<std::string>* log = record(byUrl);
    ASSERT_EQ(call(byUrl, "load", request(server->url("/file/image.png"))), "");
    EXPECT_TRUE(log->empty()) << "nothing before the queue starts the stream";
    player->requests().startPendingStreams(false);
    EXPECT_TRUE(base::test::turnUntil([&] { return !log->empty() && log->back() == "complete"; },
                                      [&] {
                                        queue.processMessages(1000);
                                        platform::sleepMilliseconds(5);
                                      }));
    ASSERT_FALSE(log->empty());
    EXPECT_EQ(log->front(), "open");
    EXPECT_EQ((std::vector<std::string>(log->end() - 3, log->end())),
              (std::vector<std::string>{"init", "httpStatus:200", "complete"}));
    EXPECT_NE(std::find(log->begin(), log->end(), "progress:" + n + "/" + n), log->end());
    LoaderObject* fromBytes = newLoader();
    ASSERT_EQ(call(fromBytes, "loadBytes", byteArray(png)), "");
    EXPECT_EQ(contentPixels(byUrl), contentPixels(fromBytes));
    EXPECT_EQ(contentPixels(byUrl), rgba);
    EXPECT_EQ(error([&] { byUrl->close(); }), "IOError 2029: 2029:||") << "completion detached the stream";
  });
}

// At "complete" the info's bytesLoaded is its bytesTotal, both the file's
// length, whatever the content becomes inside (an image a larger made
// movie, a compressed movie its inflated body), by bytes and by URL.
TEST_F(LoaderTest, BytesLoadedIsBytesTotalAtCompleteForEveryContent) {
  Bytes rgba;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"image.png", magickPng("image.png", &rgba)},
      {"image.jpg", magickImage("image.jpg", "JPEG", &rgba)},
      {"movie.swf", writtenMovie()},
      {"compressed.swf", writtenMovie(false, 11000, true)},
  };
  for (const auto& [name, bytes] : files) serve(name.c_str(), bytes);
  server = std::make_unique<platform::curl::test::LoopbackServer>(
      PLUMO_LOADER_SERVER, (folder / "served").string(), (folder / "requests.log").string());
  ASSERT_GT(server->port(), 0);
  player::ASyncManager& queue = *globals.messageQueue();
  player::SecurityContext* site = security().make(server->url("/main.swf").c_str());
  for (const bool byUrl : {false, true}) {
    for (const auto& file : files) {
      // Named copies: a lambda may not capture a structured binding (Clang 14).
      const std::string& name = file.first;
      const Bytes& bytes = file.second;
      SCOPED_TRACE(name + (byUrl ? " by URL" : " by bytes"));
      inCore([&] {
        auto code = runAs(site);
        LoaderObject* loader = newLoader();
        auto* info = static_cast<LoaderInfoObject*>(loader->contentLoaderInfo());
        std::string atComplete;
        static_cast<EventDispatcherObject*>(info)->addEventListener(
            str("complete"),
            listener([&](EventObject*) {
              atComplete = std::to_string(info->bytesLoaded()) + "/" + std::to_string(info->bytesTotal());
            })->asAtom(),
            false, 0, false);
        if (byUrl) {
          ASSERT_EQ(call(loader, "load", request(server->url("/file/" + name))), "");
          player->requests().startPendingStreams(false);
          EXPECT_TRUE(base::test::turnUntil([&] { return !atComplete.empty(); },
                                            [&] {
                                              queue.processMessages(1000);
                                              platform::sleepMilliseconds(5);
                                            }));
        } else {
          ASSERT_EQ(call(loader, "loadBytes", byteArray(bytes)), "");
        }
        const std::string n = std::to_string(bytes.size());
        EXPECT_EQ(atComplete, n + "/" + n);
        EXPECT_TRUE(loader->content());
      });
    }
  }
}

// An image cut short ends in exactly one "ioError" 2124 with nothing shown
// when nothing of it decodes; where the decoder keeps what came before the
// cut (a PNG's chunks up to a cut one, a JPEG's rows up to the end of its
// data), the image shows and the load completes.
TEST_F(LoaderTest, ACutImageFailsOnceOrShowsWhatItsDecoderKeeps) {
  Bytes pngRgba, jpegRgba;
  const Bytes png = magickPng("image.png", &pngRgba);
  const Bytes jpeg = magickImage("image.jpg", "JPEG", &jpegRgba);
  const std::vector<size_t> idat = pngChunks(png, "IDAT"), iend = pngChunks(png, "IEND");
  ASSERT_FALSE(idat.empty());
  ASSERT_EQ(iend.size(), 1u);
  const size_t scan = jpegScanStart(jpeg);
  ASSERT_GT(scan, 0u);
  struct Case {
    const char* name;
    Bytes bytes;
    bool shows;
  };
  const Case cases[] = {
      {"PNG cut inside its IHDR", prefix(png, 20), false},
      {"PNG cut after its IHDR", prefix(png, 33), false},
      {"PNG cut inside its first IDAT", prefix(png, idat[0] + 8 + pngChunkLength(png, idat[0]) / 2), false},
      {"PNG cut before its IEND", prefix(png, iend[0]), true},
      {"JPEG cut before its scan", prefix(jpeg, scan), false},
      {"JPEG cut inside its scan", prefix(jpeg, scan + (jpeg.size() - scan) / 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inCore([&] {
      auto code = runAs(ownContext);
      LoaderObject* loader = newLoader();
      std::vector<std::string>* log = record(loader);
      ASSERT_EQ(call(loader, "loadBytes", byteArray(c.bytes)), "");
      const std::string n = std::to_string(c.bytes.size());
      const std::vector<std::string> head = {"progress:0/" + n, "progress:" + n + "/" + n};
      std::vector<std::string> expected = head;
      if (c.shows) {
        expected.insert(expected.end(), {"init", "complete"});
      } else {
        expected.push_back("ioError:2124");
      }
      EXPECT_EQ(*log, expected);
      EXPECT_EQ(loader->numChildren(), c.shows ? 1 : 0);
      EXPECT_EQ(loader->content() != nullptr, c.shows);
      if (c.shows) {
        EXPECT_EQ(contentPixels(loader).size(), size_t(13 * 7 * 4));
      }
    });
  }
  // The PNG cut before its IEND kept every image chunk: its pixels are the whole image's.
  inCore([&] {
    auto code = runAs(ownContext);
    LoaderObject* loader = newLoader();
    ASSERT_EQ(call(loader, "loadBytes", byteArray(prefix(png, iend[0]))), "");
    EXPECT_EQ(contentPixels(loader), pngRgba);
  });
}

}  // namespace
}  // namespace velmora::test
