// Movie code on a player core with a real movie record: symbol-class pairs
// (bindings, the document class and the pairs that fail), placed nodes
// constructed parent first by the queued-scripts pass, frame scripts and
// "added" events in order in a nested clip, the frame broadcasts walking
// copies, and an escaped VerifyError turning the pass off. The display
// classes' part (the DisplayObject constructor that adopts the awaited
// node, the display path, frame scripts) is played by the test's
// operations: a dispatcher on the node's class whose path is its node and
// the node's ancestors. The movie code seam's lookup of a placed class name
// runs on the same core.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "binding/core/tests/moviecodefixturesAbc.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerMovieCode.h"
#include "binding/core/SymbolClassTable.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/Traits.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace mfx = abc::moviecodefixtures;

// A display object as the display classes will make it: bound to its node,
// its path the script objects of the node and its ancestors.
class FakeDisplayObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  void buildPropagationPath(EventPropagationPath* path) override {
    if (!node) {
      path->append(this);
      return;
    }
    for (player::SObject* at = node; at; at = at->parent()) {
      if (auto* object = static_cast<ScriptObject*>(at->getScriptObject())) path->append(object);
    }
  }
  player::SObject* node = nullptr;
};

// The core's profiler: records what it is handed while it wants data.
class RecordingProfiler final : public Profiler {
 public:
  void dataEvent(const char* data) override { handed.push_back(data ? data : "(null)"); }
  bool enabled() const override { return wanted; }
  bool wanted = false;
  std::vector<std::string> handed;
};

struct MovieOperations : test::FirstArgumentErrors {
  Profiler* createProfiler(PlayerAvmCore& core) override {
    profiler = new (core.gc()) RecordingProfiler();
    return profiler;
  }
  RecordingProfiler* profiler = nullptr;  // the core deletes it
  // The DisplayObject constructor's part: the awaited node is adopted.
  ScriptObject* constructDisplayObject(PlayerAvmCore& core, PlayerToplevel*, ClassClosure* cls) override {
    VTable* ivtable = cls->instanceVTable();
    auto* made = ScriptObject::createSized<FakeDisplayObject>(ivtable, ivtable, cls->prototypePtr());
    if (player::SObject* node = core.nodeAwaitingScriptObject()) {
      made->node = node;
      node->setScriptObject(made);
      core.setNodeAwaitingScriptObject(nullptr);
    }
    if (onConstruct) onConstruct(made);
    return made;
  }
  bool isOnStage(PlayerAvmCore&, player::SObject*) override { return onStage; }
  bool hasFrameScript(PlayerAvmCore&, ScriptObject* object) override {
    return frameScripts.count(object) != 0;
  }
  void runFrameScript(PlayerAvmCore&, ScriptObject* object) override { frameScripts.at(object)(); }
  bool offerUncaughtError(PlayerAvmCore& core, PlayerToplevel* toplevel, player::SecurityContext* context,
                          Atom value) override {
    if (atomIsObject(value) && !atomIsNull(value))
      offeredIds.push_back(static_cast<errors::ErrorObject*>(atomPtr(value))->errorID());
    return FirstArgumentErrors::offerUncaughtError(core, toplevel, context, value);
  }
  std::function<void(FakeDisplayObject*)> onConstruct;
  std::unordered_map<ScriptObject*, std::function<void()>> frameScripts;
  std::vector<int32_t> offeredIds;
  bool onStage = false;
};

// The movie as the movie reader describes it: a real movie record in the
// fixture's first security domain.
struct MovieSite final : MovieScriptSite {
  player::ScriptPlayer* movie() override { return record; }
  player::SecurityContext* securityContext() override { return context; }
  const void* securityDomain() override { return domain; }
  bool domainMayHaveStage() override { return true; }
  std::string url() override { return "http://movies.invalid/nested.swf"; }
  player::SObject* rootNode() override { return root; }
  player::ScriptPlayer* record = nullptr;
  player::SecurityContext* context = nullptr;
  const void* domain = nullptr;
  player::SObject* root = nullptr;
};

class MovieCodeTest : public test::EventTestWith<MovieOperations> {
 protected:
  using Base = test::EventTestWith<MovieOperations>;
  void SetUp() override {
    Base::SetUp();
    site.record = &movie;
    site.context = reinterpret_cast<player::SecurityContext*>(&domainWords[0]);
    site.domain = &domainWords[0];
    // The nodes' display host is the collector's owner.
    gc->setOwner(&displayHost);
    displayHost.makeDefaultProps(gc);
    inCore([&] {
      m_nodeRoot.emplace(gc, m_nodes, sizeof m_nodes);
      EXPECT_EQ(core->toplevelForMovie(site), top) << "the fixture's domain";
      movieEnv = core->movieDomainEnv(&movie);
    });
  }
  void TearDown() override {
    inCore([&] { m_nodeRoot.reset(); });
    displayHost.dropDefaultProps();
    Base::TearDown();
  }

  // A node of the kind, the last child of parent; named for the journal.
  player::SObject* node(const std::string& name, int32_t kind, player::SObject* parent,
                        player::ScriptThread* timeline = nullptr) {
    player::CharacterDefinition& c = m_characters.emplace_back();
    c.init(nullptr, uint16_t(m_characters.size()), kind, 0);
    auto* made = new (gc) player::SObject();
    m_nodes[m_nodeCount++] = made;
    made->setCharacter(&c);
    if (timeline) made->setTimeline(timeline);
    if (parent) {
      made->setParent(parent);
      player::SObject* last = parent->firstChild();
      while (last && last->nextSibling()) last = last->nextSibling();
      if (last) last->setNextSibling(made);
      else parent->setFirstChild(made);
    }
    names[made] = name;
    return made;
  }
  ScriptObject* objectOf(player::SObject* n) { return static_cast<ScriptObject*>(n->getScriptObject()); }
  // Each construction journaled, with an "added" listener that journals
  // the event at its target.
  void journalConstructions() {
    operations.onConstruct = [&](FakeDisplayObject* made) {
      const std::string name = names[made->node];
      journal.push_back("construct " + name);
      listen(made, "added", [this, made, name](EventObject* e) {
        if (e->targetObject() == made) journal.push_back("added " + name);
      });
    };
  }
  void listen(EventDispatcherObject* object, const char* type, std::function<void(EventObject*)> body) {
    test::RunningCode code(core, &movie, site.context, movieEnv);
    ASSERT_TRUE(object->addEventListener(str(type), listener(std::move(body))->asAtom(), false, 0, false));
  }
  // A display object without a node, made as script makes one.
  FakeDisplayObject* displayObject() {
    ClassClosure* cls = top->getClassById(p::cls::Shape);
    test::RunningCode code(core, &movie, site.context, movieEnv);
    VTable* ivtable = cls->instanceVTable();
    return pin(ScriptObject::createSized<FakeDisplayObject>(ivtable, ivtable, cls->prototypePtr()));
  }

  player::ListTargetHost displayHost;
  player::MovieSeams seams;
  player::ScriptPlayer movie{seams};
  MovieSite site;
  DomainEnv* movieEnv = nullptr;
  std::unordered_map<const player::SObject*, std::string> names;
  std::vector<std::string> journal;

 private:
  std::deque<player::CharacterDefinition> m_characters;
  void* m_nodes[64] = {};
  uint32_t m_nodeCount = 0;
  std::optional<gc::GCRoot> m_nodeRoot;
};

TEST_F(MovieCodeTest, ChildQueuedBeforeItsParentIsConstructedAfterIt) {
  run([&] {
    journalConstructions();
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    player::SObject* clip = node("clip", player::kSpriteCharacter, root);
    player::SObject* shape = node("shape", player::kShapeCharacter, clip);
    core->enqueueConstruction(shape);
    core->enqueueConstruction(clip);
    core->enqueueConstruction(root);
    EXPECT_TRUE(shape->hasFlag(player::kConstructing));
    core->executeQueuedScripts();
    EXPECT_EQ(journal, (std::vector<std::string>{"construct root", "added root", "construct clip",
                                                 "added clip", "construct shape", "added shape"}));
    EXPECT_FALSE(shape->hasFlag(player::kConstructing | player::kQueuedForPass));
    EXPECT_EQ(core->constructionQueueLength(), 0u);
    EXPECT_TRUE(top->isInstanceOfClassId(objectOf(shape)->asAtom(), p::cls::Shape))
        << "the default class of a shape";
    EXPECT_TRUE(top->isInstanceOfClassId(objectOf(clip)->asAtom(), p::cls::MovieClip));
    EXPECT_EQ(core->nodeAwaitingScriptObject(), nullptr);
  });
}

// While the debugger holds the paused player the pass runs nothing; the
// first pass after the player resumes constructs what waited.
TEST_F(MovieCodeTest, APausedPlayerUnderADebuggerRunsNoQueuedScripts) {
  run([&] {
    ASSERT_NE(core->debugger(), nullptr);
    journalConstructions();
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    core->enqueueConstruction(root);
    player->pause();
    core->executeQueuedScripts();
    EXPECT_EQ(journal, std::vector<std::string>{});
    EXPECT_EQ(core->constructionQueueLength(), 1u);
    player->resume();
    core->executeQueuedScripts();
    EXPECT_EQ(journal, (std::vector<std::string>{"construct root", "added root"}));
  });
}

// A node that goes while it waits in the queues (a removed placeholder
// child, say) leaves them: the next pass never reaches it.
TEST_F(MovieCodeTest, AForgottenNodeLeavesTheQueues) {
  run([&] {
    journalConstructions();
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    player::SObject* gone = node("gone", player::kShapeCharacter, root);
    player::SObject* kept = node("kept", player::kShapeCharacter, root);
    for (player::SObject* n : {root, gone, kept}) core->enqueueConstruction(n);
    core->enqueueFrameScripts(gone);
    core->forgetQueuedNode(gone);
    EXPECT_EQ(core->constructionQueueLength(), 2u);
    core->executeQueuedScripts();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"construct root", "added root", "construct kept", "added kept"}));
  });
}

TEST_F(MovieCodeTest, TerminalTimeoutInAConstructionEndsThePassAndLosesNoNode) {
  run([&] {
    journalConstructions();
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    player::SObject* first = node("first", player::kShapeCharacter, root);
    player::SObject* second = node("second", player::kShapeCharacter, root);
    auto journalOnly = operations.onConstruct;
    operations.onConstruct = [&](FakeDisplayObject* made) {
      journalOnly(made);
      if (made->node == first) core->raiseInterrupt(2);
    };
    for (player::SObject* n : {root, first, second}) core->enqueueConstruction(n);
    core->executeQueuedScripts();
    EXPECT_EQ(journal, (std::vector<std::string>{"construct root", "added root", "construct first"}))
        << "no \"added\" after the timeout, no further construction";
    EXPECT_EQ(core->interruptReason(), 0) << "taken by the construction";
    EXPECT_EQ(core->constructionQueueLength(), 1u);
    EXPECT_TRUE(second->hasFlag(player::kConstructing));
    journal.clear();
    core->executeQueuedScripts();
    EXPECT_EQ(journal, (std::vector<std::string>{"construct second", "added second"})) << "the next pass";
  });
}

TEST_F(MovieCodeTest, FrameScriptsAndAddedEventsRunInTreeOrderInANestedClip) {
  run([&] {
    journalConstructions();
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    player::SObject* clip = node("clip", player::kSpriteCharacter, root);
    core->enqueueConstruction(root);
    core->enqueueConstruction(clip);
    core->executeQueuedScripts();
    journal.clear();
    auto* rootObject = static_cast<EventDispatcherObject*>(objectOf(root));
    listen(rootObject, "frameConstructed", [&](EventObject*) { journal.push_back("frameConstructed"); });
    listen(rootObject, "exitFrame", [&](EventObject*) { journal.push_back("exitFrame"); });
    // The root's frame script places a new child, as a jump to another frame would.
    operations.frameScripts[rootObject] = [&] {
      journal.push_back("frame root");
      core->enqueueConstruction(node("placed", player::kShapeCharacter, root));
    };
    operations.frameScripts[objectOf(clip)] = [&] { journal.push_back("frame clip"); };
    core->enqueueFrameScripts(clip);
    core->enqueueFrameScripts(root);
    core->executeQueuedScripts();
    EXPECT_EQ(journal, (std::vector<std::string>{"frameConstructed", "frame root", "construct placed",
                                                 "added placed", "frame clip", "exitFrame"}));
  });
}

TEST_F(MovieCodeTest, ListenerRemovingItselfDuringExitFrameDoesNotDisturbTheWalk) {
  run([&] {
    FakeDisplayObject* first = displayObject();
    FakeDisplayObject* second = displayObject();
    ScriptObject* leaving = nullptr;
    leaving = listener([&](EventObject*) {
      journal.push_back("first");
      first->removeEventListener(str("exitFrame"), leaving->asAtom(), false);
    });
    {
      test::RunningCode code(core, &movie, site.context, movieEnv);
      ASSERT_TRUE(first->addEventListener(str("exitFrame"), leaving->asAtom(), false, 0, false));
    }
    listen(second, "exitFrame", [&](EventObject* e) {
      journal.push_back("second");
      EXPECT_EQ(e->eventPhase(), uint32_t(kAtTarget));
    });
    core->broadcastExitFrame(nullptr);
    core->broadcastExitFrame(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second", "second"}));
  });
}

TEST_F(MovieCodeTest, RenderBroadcastStartedFromARenderListenerDoesNothing) {
  run([&] {
    operations.onStage = true;
    player::DisplayList window(nullptr);
    window.setPlayer(&displayHost, gc);
    player::SObject* shape = node("shape", player::kShapeCharacter, nullptr);
    FakeDisplayObject* object = displayObject();
    object->node = shape;
    shape->setScriptObject(object);
    window.addRenderListener(shape, nullptr);
    ASSERT_EQ(window.renderListenerCount(), 1u);
    player::SecurityContext* const invalidating[] = {nullptr};
    int renders = 0;
    listen(object, "render", [&](EventObject*) {
      ++renders;
      core->broadcastRender(&window, invalidating);
    });
    core->broadcastRender(&window, invalidating);
    EXPECT_EQ(renders, 1) << "the nested broadcast delivered nothing";
    core->broadcastRender(&window, invalidating);
    EXPECT_EQ(renders, 2) << "the next broadcast runs again";
  });
}

TEST_F(MovieCodeTest, AllCompleteReachesItsListenersWithTheLoaderAsTarget) {
  run([&] {
    ASSERT_NE(core->debugger(), nullptr) << "the fixture's core has a debugger";
    FakeDisplayObject* listening = displayObject();
    FakeDisplayObject* loader = displayObject();
    std::vector<ScriptObject*> targets;
    FakeDisplayObject* remote = displayObject();
    // Registering is what puts a local-trusted listener on the core's list;
    // code of another sandbox registers only with its dispatcher.
    auto hearAs = [&](FakeDisplayObject* object, player::SecurityContext* context) {
      test::RunningCode code(core, &movie, context, movieEnv);
      ScriptObject* hear = listener([&](EventObject* e) { targets.push_back(e->targetObject()); });
      ASSERT_TRUE(object->addEventListener(str("allComplete"), hear->asAtom(), false, 0, false));
    };
    player::SecurityContext* trusted = security().make("file:///m/a.swf", 10, 1);
    ASSERT_EQ(trusted->sandboxType(), player::kSandboxLocalTrusted);
    hearAs(listening, trusted);
    hearAs(remote, security().remote(0));
    core->broadcastAllComplete(loader);
    EXPECT_EQ(targets, std::vector<ScriptObject*>{loader});
    targets.clear();
    core->addAllCompleteListener(remote);
    core->broadcastAllComplete(loader);
    EXPECT_EQ(targets.size(), 2u) << "an object the core adds itself hears it too";
  });
}

TEST_F(MovieCodeTest, SymbolClassPairsBindOrReportAndNeverPropagate) {
  struct Case {
    const char* what;
    int32_t kind;  // -1: the document class (no character)
    const char* className;
    int32_t reportedId;  // 0: bound
  };
  const Case cases[] = {
      {"a sprite bound to a MovieClip subclass", player::kSpriteCharacter, "plumo.display.MovieClip", 0},
      {"a font character", player::kFontCharacter, "plumo.display.MovieClip", 0},
      {"kind 8 is no character a class binds to", 8, "plumo.display.MovieClip", kSWFFileContainsInvalidError},
      {"kind 11 neither", 11, "plumo.display.Shape", kSWFFileContainsInvalidError},
      {"a name that resolves to nothing", player::kShapeCharacter, "plumo.display.NoSuchClass",
       kUnknownClass},
      {"the document class derives from Sprite", -1, "plumo.display.MovieClip", 0},
      {"a document class that is no Sprite", -1, "plumo.display.Shape", kClassInheritSpriteLinkError},
  };
  run([&] {
    core->addUncaughtErrorListener();
    // The root's object names the security context the reports are offered with.
    FakeDisplayObject* rootObject = displayObject();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      operations.offeredIds.clear();
      // A root of its own for each pair, so every document class meets an unbound character.
      player::SObject* root = node("root", player::kLoadedMovieRoot, nullptr, &movie);
      root->setScriptObject(rootObject);
      site.root = root;
      player::CharacterDefinition* character =
          c.kind < 0 ? nullptr : node("symbol", c.kind, nullptr)->character();
      EXPECT_EQ(error([&] { core->bindSymbolClass(site, character, c.className); }), "")
          << "nothing propagates";
      player::CharacterDefinition* bound = character ? character : root->character();
      if (c.reportedId) {
        EXPECT_EQ(operations.offeredIds, std::vector<int32_t>{c.reportedId});
        EXPECT_EQ(top->classForCharacter(bound), nullptr);
        EXPECT_FALSE(bound->flags & player::CharacterDefinition::kClassBound);
        continue;
      }
      EXPECT_TRUE(operations.offeredIds.empty());
      ClassClosure* cls = top->findClassByName(movieEnv, str(c.className));
      EXPECT_EQ(top->classForCharacter(bound), cls);
      EXPECT_TRUE(bound->flags & player::CharacterDefinition::kClassBound);
    }
    SymbolClassTable* table = top->symbolClassTable(&movie);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(top->movies().size(), 1u) << "the movie joins the top level's movies once";
    // The first binding of MovieClip's traits stays theirs; the document
    // class is bound on the character side only.
    Traits* clipTraits = top->instanceTraitsById(p::cls::MovieClip);
    player::CharacterDefinition* sprite = top->findInMovies(clipTraits, player::kSpriteCharacter);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, player::kSpriteCharacter);
    EXPECT_EQ(error([&] {
                test::RunningCode code(core, &movie, site.context, movieEnv);
                top->findInMovies(clipTraits, player::kShapeCharacter);
              }),
              "InvalidSWFError 2136: 2136:http://movies.invalid/nested.swf")
        << "a bound character of another kind names the running code's movie";
    table->unbind(sprite);
    EXPECT_FALSE(sprite->flags & player::CharacterDefinition::kClassBound);
    EXPECT_EQ(top->classForCharacter(sprite), nullptr);
    EXPECT_EQ(top->findInMovies(clipTraits, -1), nullptr) << "the traits' entry went with it";
    top->removeMovie(&movie);
    EXPECT_EQ(top->symbolClassTable(&movie), nullptr) << "the table goes with its movie";
  });
}

// A placement tag's class name through the movie code seam: a bound class
// finds its character; a name that no script defines, or whose definition
// is no class, finds none and reports nothing; a class whose defining
// script fails as it first runs finds none, and the error is reported as
// uncaught.
TEST_F(MovieCodeTest, APlacedClassNameFindsItsCharacterOrReportsTheScriptError) {
  host->setStubDescriptor(&mfx::kDescriptor);
  struct OneSite final : MovieSites {
    MovieScriptSite* siteOf(player::ScriptPlayer*) override { return site; }
    MovieScriptSite* site = nullptr;
  } sites;
  sites.site = &site;
  PlayerMovieCode code(*host, sites);
  const struct {
    const char* name;
    bool found;
    const char* reported;  // "": nothing
  } cases[] = {
      {"plumo.display.MovieClip", true, ""},
      {"plumo.display.NoSuchClass", false, ""},
      {"fx.moviecode.seen", false, ""},
      {"fx.moviecode.Refusing", false, "refused"},
  };
  run([&] {
    player::SObject* root = node("root", player::kLoadedMovieRoot, nullptr, &movie);
    root->setScriptObject(displayObject());
    site.root = root;
    player::CharacterDefinition* sprite = node("symbol", player::kSpriteCharacter, nullptr)->character();
    core->bindSymbolClass(site, sprite, "plumo.display.MovieClip");
    core->handOffAbcBlock(mfx::kStub, sizeof mfx::kStub, site, false);
    ASSERT_FALSE(core->verifyErrorEscaped());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const size_t tracedBefore = traced().size();
      EXPECT_EQ(code.characterForPlacedClass(&movie, c.name), c.found ? sprite : nullptr);
      const std::string report = traced().substr(tracedBefore);
      if (*c.reported) {
        EXPECT_NE(report.find(c.reported), std::string::npos) << report;
      } else {
        EXPECT_EQ(report, "");
      }
    }
    EXPECT_EQ(code.characterForClass(&movie, "fx.moviecode.Refusing"), nullptr);
  });
}

// A sprite character whose object is a Sprite stops its timeline once the
// object is made; a MovieClip's timeline plays on.
TEST_F(MovieCodeTest, ASpriteObjectStopsItsTimelineAndAMovieClipPlaysOn) {
  run([&] {
    player::SObject* root = node("root", player::kLoadedMovieRoot, nullptr, &movie);
    root->setScriptObject(displayObject());
    site.root = root;
    player::ScriptThread spriteTimeline(&movie, seams);
    player::ScriptThread clipTimeline(&movie, seams);
    player::SObject* sprite = node("sprite", player::kSpriteCharacter, root, &spriteTimeline);
    player::SObject* clip = node("clip", player::kSpriteCharacter, root, &clipTimeline);
    core->bindSymbolClass(site, sprite->character(), "plumo.display.Sprite");
    ASSERT_TRUE(sprite->character()->flags & player::CharacterDefinition::kClassBound);
    core->enqueueConstruction(sprite);
    core->enqueueConstruction(clip);
    core->executeQueuedScripts();
    ASSERT_TRUE(objectOf(sprite) && objectOf(clip));
    EXPECT_FALSE(top->isInstanceOfClassId(objectOf(sprite)->asAtom(), p::cls::MovieClip));
    EXPECT_TRUE(top->isInstanceOfClassId(objectOf(clip)->asAtom(), p::cls::MovieClip));
    EXPECT_FALSE(spriteTimeline.flags & player::ScriptThread::kPlaying);
    EXPECT_TRUE(clipTimeline.flags & player::ScriptThread::kPlaying);
    sprite->setTimeline(nullptr);
    clip->setTimeline(nullptr);
  });
}

TEST_F(MovieCodeTest, EscapedVerifyErrorTurnsThePassOffForGood) {
  run([&] {
    journalConstructions();
    const uint8_t notAStub[24] = {0, 0, 0, 0, 1, 2, 3};
    core->handOffAbcBlock(notAStub, sizeof notAStub, site, true);
    EXPECT_TRUE(core->verifyErrorEscaped());
    // Reported once, as uncaught: no second line names it.
    const std::string trace = traced();
    EXPECT_EQ(trace.rfind("VerifyError", 0), 0u) << trace;
    EXPECT_EQ(trace.find("VerifyError", 1), std::string::npos) << trace;
    player::SObject* root = node("root", player::kSpriteCharacter, nullptr, &movie);
    core->enqueueConstruction(root);
    core->executeQueuedScripts();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(core->constructionQueueLength(), 1u) << "the queue waits, unrun";
  });
}

// The fixture block's stub handed over for the root movie or another one:
// the builtin pool's flag follows the root movie's version when the
// construction or a block of the root movie sets it, each new pool's flag
// follows it always; 10 sets, 9 clears, others leave the flag.
TEST_F(MovieCodeTest, HandedOverPoolsTakeTheirCompatibilityFlagFromTheRootMoviesVersion) {
  host->setStubDescriptor(&mfx::kDescriptor);
  MovieSite rootSite;
  rootSite.record = player->rootPlayer();
  rootSite.context = site.context;
  rootSite.domain = site.domain;
  const struct {
    int32_t rootVersion;
    bool fromRoot;
    bool builtinFlag, poolFlag;
  } steps[] = {
      {9, false, true, false},                             // the builtin pool keeps what the construction set
      {9, true, false, false},  {11, true, false, false},  // the new pool's flag is left clear
      {10, false, false, true}, {11, false, false, false},
      {10, true, true, true},   {11, true, true, false},  // the builtin pool's flag stays set
  };
  run([&] {
    EXPECT_TRUE(core->builtinPool()->compatibilityFlag) << "the core was made for a version 10 root movie";
    for (const auto& step : steps) {
      SCOPED_TRACE(std::to_string(step.rootVersion) + (step.fromRoot ? " root" : " other"));
      root.version = step.rootVersion;
      core->handOffAbcBlock(mfx::kStub, sizeof mfx::kStub, step.fromRoot ? rootSite : site, false);
      EXPECT_FALSE(core->verifyErrorEscaped());
      auto* pool = static_cast<PoolObject*>(core->livePools()->pool->get());
      ASSERT_NE(pool, core->builtinPool());
      EXPECT_EQ(core->builtinPool()->compatibilityFlag, step.builtinFlag);
      EXPECT_EQ(pool->compatibilityFlag, step.poolFlag);
    }
  });
}

// Queued initialisers tell a profiler that wants data whose code runs
// next, by the URL of the block's security context; a lazy block queues
// nothing, and a profiler that wants no data hears nothing.
TEST_F(MovieCodeTest, TheProfilerHearsTheUrlOfEachQueuedInitialiserBeforeItRuns) {
  host->setStubDescriptor(&mfx::kDescriptor);
  RecordingProfiler* profiler = operations.profiler;
  ASSERT_NE(profiler, nullptr);
  const struct {
    bool wanted, queued;
    std::vector<std::string> handed;
  } cases[] = {
      {true, true, {"http://movies.invalid/nested.swf"}},
      {true, false, {}},
      {false, true, {}},
  };
  run([&] {
    site.context = security().make("http://movies.invalid/nested.swf");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.wanted) + std::to_string(c.queued));
      profiler->wanted = c.wanted;
      profiler->handed.clear();
      core->handOffAbcBlock(mfx::kStub, sizeof mfx::kStub, site, c.queued);
      core->runPendingInitialisers();
      EXPECT_EQ(profiler->handed, c.handed);
    }
    EXPECT_EQ(traced(), "") << "nothing reported";
  });
}

// A core made without debugging: "allComplete" is a debugger's event.
class NoDebuggerTest : public player::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
  }
  test::TestCoreOperations operations;
  int words[2] = {};
  test::FakeSite site{&words[0], &words[1]};
};

TEST_F(NoDebuggerTest, NoAllCompleteWithoutADebugger) {
  inCore([&] {
    auto* plain = new PlayerAvmCore(*player, false, operations);
    ASSERT_EQ(plain->debugger(), nullptr);
    PlayerToplevel* toplevel = plain->toplevelForMovie(site);
    ClassClosure* cls = toplevel->getClassById(p::cls::EventDispatcher);
    int heard = 0;
    {
      test::RunningCode code(plain, site.movie(), site.securityContext(), toplevel->playerDomainEnv());
      auto* object = static_cast<EventDispatcherObject*>(
          cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
      gc::rcIncrement(object);
      ScriptObject* listener = test::makeNativeListener(toplevel, [&](EventObject*) { ++heard; });
      ASSERT_TRUE(
          object->addEventListener(plain->internLatin1("allComplete"), listener->asAtom(), false, 0, false));
      plain->addAllCompleteListener(object);
      plain->broadcastAllComplete(object);
      object->dispatchBroadcastEvent(plain->internLatin1("allComplete"));
      EXPECT_EQ(heard, 1) << "the listener is reachable: only the debugger's broadcast is missing";
      gc::rcDecrement(object);
    }
    delete plain;
  });
  test::clearNativeListeners();
}

}  // namespace
}  // namespace velmora
