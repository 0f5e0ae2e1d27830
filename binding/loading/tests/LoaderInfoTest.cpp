// The loader-information natives on a player core over a real movie record
// whose fields a test sets as the movie reader would: readiness (#2099), the
// SWF-only properties of an image (#2098), the description of a movie
// (550 for a frame of 11010 twips) and of an image, byte counts (0 for a
// movie without an announced length), the security pair through the
// security double, content before "init" by movie version, the bridges
// and a movie that is gone.
#include "binding/loading/LoaderInfoClasses.h"

#include <gtest/gtest.h>

#include <memory>

#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/loading/ApplicationDomainClasses.h"
#include "binding/loading/tests/LoadingFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Answers from plain fields, so a test can change what the loader side reports after attach(); the
// LoaderInfo asks the link again on later reads.
struct FakeLoaderLink final : LoaderLink {
  ScriptObject* loaderObject() override { return loader; }
  player::SecurityContext* loaderContext() override { return loaderSide; }
  ScriptObject* loadedContent() override { return content; }
  player::SecurityContext* contentContext() override { return contentSide; }
  void contentSize(double* w, double* h) override { *w = width, *h = height; }
  String* loadUrl() override { return url; }
  ScriptObject* loader = nullptr;
  ScriptObject* content = nullptr;
  player::SecurityContext* loaderSide = nullptr;
  player::SecurityContext* contentSide = nullptr;
  double width = 0, height = 0;
  String* url = nullptr;
};

class LoaderInfoTest : public test::LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    movie = std::make_unique<player::ScriptPlayer>(fakes.seams());
    movie->contentKind = player::kContentMovie;
    // Twips, 20 to a pixel, as left, right, top, bottom: 11010 / 20 gives a width of 550 and 8000
    // / 20 a height of 400.
    movie->frameRect = {0, 11010, 0, 8000};
    movie->version = 10;
    // With 8 here actionScriptVersion() reads 3; the header test sets 0 and reads 2.
    movie->fileAttributes = 8;
    movie->frameRate = 24;
    // A negative length means none was announced, which bytesTotal() reports as 0 instead of a
    // wrapped unsigned value.
    movie->expectedLength = -1;
    movie->bytesReceived = 100;
  }
  void TearDown() override {
    // The base tears down first, while the movie record still exists. The reset after it does no
    // harm when a test has already destroyed the movie.
    LoadingTest::TearDown();
    movie.reset();
  }
  // Uses the player's own construction path. The script path, constructWithSignature() on the same
  // class, is refused with 2012.
  LoaderInfoObject* newInfo() {
    return pin(
        static_cast<LoaderInfoObject*>(core->constructNative(top, top->getClassById(p::cls::LoaderInfo))));
  }
  // A LoaderInfo of a loader and content both of context A.
  LoaderInfoObject* attached(bool ready) {
    link.loader = pin(top->constructWithSignature(top->objectClass()));
    link.loaderSide = link.contentSide = contextA();
    LoaderInfoObject* info = newInfo();
    // Attaches by the movie's handle, so the info can outlive the movie. With ready false, the
    // test decides when markReady() ends the wait for "init".
    info->attach(movie->getHandle(), &link, nullptr, nullptr, ready);
    return info;
  }
  ScriptObject* object() { return pin(top->constructWithSignature(top->objectClass())); }

  // Declared before movie, which is built from its seams, and so destroyed after it.
  player::test::FakeSeams fakes;
  std::unique_ptr<player::ScriptPlayer> movie;
  FakeLoaderLink link;
};

TEST_F(LoaderInfoTest, OnlyThePlayerConstructsOne) {
  run([&] {
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::LoaderInfo)); }),
              "ArgumentError 2012: 2012:plumo.display::LoaderInfo||");
    EXPECT_NE(newInfo()->sharedEvents(), nullptr);
  });
}

TEST_F(LoaderInfoTest, TheDescriptionWaitsForInit) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(false);
    // One closure for each property, so each getter has to refuse by itself; in a shared closure
    // the first error would hide the rest.
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { info->width(); }, [&] { info->height(); }, [&] { info->frameRate(); },
             [&] { info->swfVersion(); }, [&] { info->sameDomain(); }, [&] { info->parentAllowsChild(); },
             [&] { info->childAllowsParent(); }}) {
      EXPECT_EQ(error(read), "Error 2099: 2099:||");
    }
    // The content type and the byte counts do not refuse before "init": the type reads null and
    // the counts come from the movie record.
    EXPECT_EQ(info->contentType(), nullptr);
    EXPECT_EQ(info->bytesTotal(), 0u);  // no length announced
    EXPECT_EQ(info->bytesLoaded(), 100u);
    movie->expectedLength = 300;
    EXPECT_EQ(info->bytesTotal(), 300u);
  });
}

TEST_F(LoaderInfoTest, AMoviesDescriptionComesFromItsHeader) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(false);
    int inits = 0;
    // Registered before markReady(), which sends "init" before it returns, so the count is already
    // 1 on the next line.
    info->scriptAddEventListener(str("init"), listener([&](EventObject*) { ++inits; }), false, 0, false);
    info->markReady();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(info->width(), 550);  // 11010 twips: 550.5 pixels, integer division
    EXPECT_EQ(info->height(), 400);
    EXPECT_EQ(info->frameRate(), 24.0);
    EXPECT_EQ(info->swfVersion(), 10u);
    EXPECT_EQ(info->actionScriptVersion(), 3u);
    EXPECT_EQ(test::text(info->contentType()), LoaderInfoObject::kMovieContentType);
    EXPECT_TRUE(info->sameDomain());
    movie->fileAttributes = 0;
    // reset() takes the info back to waiting, so width() refuses again. The attach() below, with
    // ready true, describes the movie afresh with its changed attributes.
    info->reset();
    EXPECT_EQ(error([&] { info->width(); }), "Error 2099: 2099:||");
    info->attach(movie->getHandle(), &link, nullptr, nullptr, true);
    EXPECT_EQ(info->actionScriptVersion(), 2u);
  });
}

TEST_F(LoaderInfoTest, AnImageHasNoSwfProperties) {
  run([&] {
    auto code = runningAs(contextA());
    movie->contentKind = player::kContentPng;
    LoaderInfoObject* info = attached(false);
    link.content = object();
    // An image's size comes from the link, so 20 by 10 is expected although the movie record still
    // has its frame of 550 by 400.
    link.width = 20, link.height = 10;
    info->markReady();
    EXPECT_EQ(test::text(info->contentType()), "image/png");
    EXPECT_EQ(info->width(), 20);
    EXPECT_EQ(info->height(), 10);
    // The record still holds version 10 and a frame rate of 24; the PNG kind alone makes both
    // getters refuse.
    EXPECT_EQ(error([&] { info->swfVersion(); }), "Error 2098: 2098:||");
    EXPECT_EQ(error([&] { info->frameRate(); }), "Error 2098: 2098:||");
    EXPECT_EQ(info->content(), link.content);
  });
}

TEST_F(LoaderInfoTest, ContentBeforeInitDependsOnTheCallersVersion) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(false);
    link.content = object();
    EXPECT_EQ(info->content(), link.content);
    link.contentSide = nullptr;  // no content context yet: nothing to show
    EXPECT_EQ(info->content(), nullptr);
    EXPECT_EQ(info->loader(), link.loader);
    // The content context is still null, yet content() now refuses with 2099 where version 10 read
    // null: for old code the readiness check decides first.
    security().version = 9;
    EXPECT_EQ(error([&] { info->content(); }), "Error 2099: 2099:||");
    EXPECT_EQ(error([&] { info->loader(); }), "Error 2099: 2099:||");
  });
}

TEST_F(LoaderInfoTest, TheSecurityPairDecidesTheRelations) {
  run([&] {
    LoaderInfoObject* info = nullptr;
    {
      auto code = runningAs(contextA());
      info = attached(true);
    }
    link.contentSide = contextB();
    auto code = runningAs(contextA());
    EXPECT_FALSE(info->sameDomain());
    EXPECT_FALSE(info->parentAllowsChild());
    EXPECT_FALSE(info->childAllowsParent());
    EXPECT_EQ(test::text(info->loaderURL()), "http://a.example/a.swf");
    // Only the error class is checked. Being ready does not open the content to a caller with no
    // access to its context.
    EXPECT_NE(error([&] { info->content(); }).find("SecurityError"), std::string::npos);
    // Access is granted one direction at a time, so both ordered pairs are needed.
    security().allowed.insert({contextA(), contextB()});
    security().allowed.insert({contextB(), contextA()});
    EXPECT_FALSE(info->parentAllowsChild());  // neither flag of the content side
    // Access by itself was not enough for parentAllowsChild(); the content side must carry a flag
    // as well.
    security().dynamic.insert(contextB());
    EXPECT_TRUE(info->parentAllowsChild());
    EXPECT_TRUE(info->childAllowsParent());
    // Gives B the same security domain as A. sameDomain() turns true although the two contexts
    // stay different objects.
    security().domains[contextB()] = contextA();
    EXPECT_TRUE(info->sameDomain());
    EXPECT_EQ(test::text(info->url()), "http://b.example/b.swf");
    EXPECT_FALSE(info->isURLInaccessible());
  });
}

TEST_F(LoaderInfoTest, TheApplicationDomainIsShownOnlyToCodeThatMayScriptIt) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(true);
    auto* domainClass = static_cast<ApplicationDomainClass*>(top->getClassById(p::cls::ApplicationDomain));
    // Read while context A's code runs, so the domain belongs to A and A may read it back.
    auto* domain = pin(static_cast<ApplicationDomainObject*>(domainClass->currentDomain()));
    info->setApplicationDomain(domain);
    EXPECT_EQ(info->applicationDomain(), domain);
    // Stacked on the first guard, this makes B the running code. The refusal names the caller's
    // URL first, then that of the domain's owner.
    auto other = runningAs(contextB());
    EXPECT_EQ(error([&] { info->applicationDomain(); }),
              "SecurityError 2119: 2119:http://b.example/b.swf|http://a.example/a.swf|");
  });
}

TEST_F(LoaderInfoTest, BridgesTakeObjectsOrNull) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(true);
    // An integer, undefined and a string are refused alike; undefined does not count as null here.
    for (Atom wrong : {core->intToAtom(5), kUndefinedAtom, str("door")->asAtom()}) {
      EXPECT_EQ(error([&] { info->setParentSandboxBridge(wrong); }), "ArgumentError 2004: 2004:||");
    }
    ScriptObject* door = object();
    info->setParentSandboxBridge(door->asAtom());
    info->setChildSandboxBridge(door->asAtom());
    EXPECT_EQ(info->parentSandboxBridge(), door->asAtom());
    EXPECT_EQ(info->childSandboxBridge(), door->asAtom());
    info->reset();  // the parent bridge outlives an unload, the child's does not
    EXPECT_EQ(info->parentSandboxBridge(), door->asAtom());
    EXPECT_EQ(info->childSandboxBridge(), kNullObjectAtom);
    info->setParentSandboxBridge(kNullObjectAtom);
    EXPECT_EQ(info->parentSandboxBridge(), kNullObjectAtom);
    // Without content there is nothing to set a child bridge on.
    link.contentSide = nullptr;
    EXPECT_EQ(error([&] { info->setChildSandboxBridge(door->asAtom()); }),
              "SecurityError 3206: 3206:http://a.example/a.swf|childSandboxBridge|");
    // The parent bridge is the loader side's to set, so B is refused, with the caller's URL and
    // the property's name in the message.
    auto other = runningAs(contextB());
    EXPECT_EQ(error([&] { info->setParentSandboxBridge(door->asAtom()); }),
              "SecurityError 3206: 3206:http://b.example/b.swf|parentSandboxBridge|");
  });
}

TEST_F(LoaderInfoTest, AMovieThatIsGoneDescribesNothing) {
  run([&] {
    auto code = runningAs(contextA());
    LoaderInfoObject* info = attached(true);
    // Read once while the movie lives, so the 0 after the reset shows that the count follows the
    // record and is not kept in the info.
    EXPECT_EQ(info->bytesLoaded(), 100u);
    movie.reset();
    EXPECT_EQ(info->bytesLoaded(), 0u);
    EXPECT_EQ(info->currentMovie(), nullptr);
    EXPECT_EQ(info->loader(), nullptr);  // the loader is forgotten with the movie
    EXPECT_EQ(info->width(), 550);       // the description stays
  });
}

}  // namespace
}  // namespace velmora
