// The classic object's handles: a live object answers through its weak
// link, a dead timeline object by its target path from the root, a dead
// plain object not at all; the running code's access check applies on both
// routes unless skipped.
#include "classic/values/ScriptObject.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "classic/tests/ClassicFixture.h"
#include "player/movie/ScriptPlayer.h"

namespace classic::test {
namespace {

struct PathPlayer : TestPlayer {
  player::SecurityContext* currentSecurityContext() override { return current; }
  void setCurrentSecurityContext(player::SecurityContext* context) override { current = context; }
  player::SecurityContext* current = nullptr;
  bool objectReachable(gc::RCObject* object, int32_t) override { return !refused.count(object); }
  // A thread that was never listed gets an empty path, since the map's operator[] adds an empty
  // string for it.
  std::string targetPathOf(player::ScriptThread* thread) override { return paths[thread]; }
  gc::RCObject* resolveTargetPathFromRoot(const char* path) override {
    auto found = byPath.find(path);
    return found == byPath.end() ? nullptr : found->second;
  }
  std::set<gc::RCObject*> refused;
  std::map<player::ScriptThread*, std::string> paths;
  std::map<std::string, gc::RCObject*> byPath;
};

class ScriptObjectTest : public ClassicTest {
 protected:
  // The base fixture runs first because attach is handed its collector.
  void SetUp() override {
    ClassicTest::SetUp();
    paths.attach(gc);
  }
  PathPlayer paths;
};

TEST_F(ScriptObjectTest, HandlesOutliveTheirObjects) {
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread first(&movie, seams);
  player::ScriptThread replacement(&movie, seams);
  player::ScriptThread foreign(&movie, seams);
  // Only this thread is given a path, and it is in place before the clip's object and handle are
  // made, so the handle can report it whenever it reads it.
  paths.paths[&first] = "_level0.clip";

  auto* plain = new (gc) ScriptObject(paths, 0);
  auto* clip = new (gc) ThreadScriptObject(paths, &first);
  ScriptObjectHandle* plainHandle = plain->handle();
  ScriptObjectHandle* clipHandle = clip->handle();
  EXPECT_EQ(plain->handle(), plainHandle) << "one weak handle per object";
  EXPECT_FALSE(plainHandle->hasTargetPath());
  ASSERT_TRUE(clipHandle->hasTargetPath());
  EXPECT_EQ(clipHandle->targetPath(), "_level0.clip");

  // Live objects: the access check refuses, skipping it answers.
  EXPECT_EQ(plainHandle->getObject(false), plain);
  // The entry is keyed by address and stays in the set after the clip is deleted.
  paths.refused.insert(clip);
  EXPECT_EQ(clipHandle->getObject(false), nullptr);
  EXPECT_EQ(clipHandle->getObject(true), clip);

  auto* same = new (gc) ThreadScriptObject(paths, &replacement);
  auto* other = new (gc) ThreadScriptObject(paths, &foreign);
  paths.byPath["_level0.clip"] = same;
  delete plain;
  delete clip;
  EXPECT_EQ(plainHandle->getObject(true), nullptr) << "a plain object has no path to fall back on";
  // The clip's weak link is dead, so the handle resolves its path, gets the object from byPath and
  // then asks objectReachable, which does not list this one.
  EXPECT_EQ(clipHandle->getObject(false), same) << "the replacement under the same path answers";

  // A replacement the running code may not reach stays out of reach.
  paths.byPath["_level0.clip"] = other;
  paths.refused.insert(other);
  EXPECT_EQ(clipHandle->getObject(false), nullptr);
  EXPECT_EQ(clipHandle->getObject(true), other);

  paths.byPath.clear();
  EXPECT_EQ(clipHandle->getObject(true), nullptr) << "nothing under the path any more";
  delete same;
  delete other;
}

TEST_F(ScriptObjectTest, ScopeChainsHoldAtMostSixteenRecords) {
  auto* scope = new (gc) ScriptObject(paths, 0);
  ScopeChain* single = ScopeChain::push(scope, nullptr, 0, 0);
  EXPECT_EQ(single->scope(), scope->strongHandle());
  EXPECT_EQ(single->parent(), nullptr);
  ScopeChain* chain = single;
  // The first record already exists, so starting at 1 pushes kMaxRecords - 1 more and leaves the
  // chain exactly full.
  for (int i = 1; i < ScopeChain::kMaxRecords; ++i) {
    ScopeChain* pushed = ScopeChain::push(scope, chain, 0, 0);
    ASSERT_NE(pushed, chain) << "record " << i + 1;
    EXPECT_EQ(pushed->parent(), chain);
    chain = pushed;
  }
  // At the limit push hands back the parent it was given, not null. A caller that takes the result
  // for a new record and deletes it would delete the parent.
  EXPECT_EQ(ScopeChain::push(scope, chain, 0, 0), chain) << "a seventeenth record is dropped";
  // The records hold counts on the scope object only while the second word is 0.
  const uint32_t held = scope->referenceCount();
  // These pushes start from the one-record chain, well below the limit. On the full chain push
  // would return the chain itself, and the delete below would destroy it. With the last argument 1
  // neither the push nor the delete moves the count.
  ScopeChain* uncounted = ScopeChain::push(scope, single, 0, 1);
  EXPECT_EQ(scope->referenceCount(), held);
  delete uncounted;
  EXPECT_EQ(scope->referenceCount(), held);
  // With 0 the record takes one count, and its destructor gives that count back, so the total
  // returns to the starting value.
  ScopeChain* counted = ScopeChain::push(scope, single, 0, 0);
  EXPECT_EQ(scope->referenceCount(), held + 1);
  delete counted;
  EXPECT_EQ(scope->referenceCount(), held);
}

TEST_F(ScriptObjectTest, TheFirstTimelineSkipsPlainRefusedAndGlobalScopes) {
  // A timeline is passed over as global by its level: the chosen thread reports 15999, the others
  // 0.
  struct LevelPlayer : PathPlayer {
    int32_t levelOf(player::ScriptThread* thread) override { return thread == global ? 15999 : 0; }
    player::ScriptThread* global = nullptr;
  } levels;
  levels.attach(gc);
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread outer(&movie, seams), refused(&movie, seams), global(&movie, seams);
  levels.global = &global;
  auto* outerObject = new (gc) ThreadScriptObject(levels, &outer);
  auto* refusedObject = new (gc) ThreadScriptObject(levels, &refused);
  auto* globalObject = new (gc) ThreadScriptObject(levels, &global);
  auto* plain = new (gc) ScriptObject(levels, 0);
  levels.refused.insert(refusedObject);

  ScopeChain* chain = ScopeChain::push(outerObject, nullptr, 0, 0);
  EXPECT_EQ(ScopeChain::firstTimeline(chain), &outer);
  // Pushed in this order the chain reads, from the inside out, plain, global, refused, outer. The
  // first has no timeline, the next two are skipped, and the walk ends at outer. The casts give
  // the braced list one element type.
  for (ScriptObject* inner :
       {static_cast<ScriptObject*>(refusedObject), static_cast<ScriptObject*>(globalObject), plain})
    chain = ScopeChain::push(inner, chain, 0, 0);
  EXPECT_EQ(ScopeChain::firstTimeline(chain), &outer);
  EXPECT_EQ(ScopeChain::firstTimeline(ScopeChain::push(plain, nullptr, 0, 0)), nullptr);
  // With nothing refused, the walk still passes plain and global but now stops at the refused
  // object's thread, before it gets to outer.
  levels.refused.clear();
  EXPECT_EQ(ScopeChain::firstTimeline(chain), &refused) << "the innermost timeline the code may reach";
  // The timelines live on the stack: their objects go first.
  for (ScriptObject* o : {static_cast<ScriptObject*>(outerObject), static_cast<ScriptObject*>(refusedObject),
                          static_cast<ScriptObject*>(globalObject)})
    delete o;
  // The plain scope is still alive but has no timeline, and the other three records now lead to
  // dead objects with no path to resolve, so the walk runs off the end.
  EXPECT_EQ(ScopeChain::firstTimeline(chain), nullptr) << "the chain outlives its objects";
}

// Objects share the initial native data until a setter changes a field;
// a setter given the current value allocates nothing.
TEST_F(ScriptObjectTest, NativeDataIsOwnedOnlyOnceChanged) {
  auto* o = new (gc) ScriptObject(paths, 0);
  // The values passed here equal what the shared initial data reads back: -1, null, null and
  // undefined. Each setter has to compare before it allocates, or hasOwnExtension would turn true.
  o->setNativeIndex(-1);
  o->setNativeFunction(nullptr);
  o->setRegisteredClassName(nullptr);
  o->setPrimitiveValue(ScriptAtom{});
  o->setSoundHandle(5);  // not a Sound object: ignored
  EXPECT_FALSE(o->hasOwnExtension());
  EXPECT_EQ(o->nativeIndex(), -1);
  EXPECT_EQ(o->soundHandle(), 0u);
  EXPECT_FALSE(o->hasNativeFunction());
  EXPECT_EQ(o->primitiveValue().m_data, kAtomUndefined);

  // A writable array, so that the test can change the caller's buffer after the call and tell a
  // copy from a kept pointer.
  char name[] = "Clip";
  o->setRegisteredClassName(name);
  ASSERT_TRUE(o->hasOwnExtension());
  name[0] = 'X';
  EXPECT_STREQ(o->registeredClassName(), "Clip") << "a copy is kept";
  o->setRegisteredClassName(nullptr);
  EXPECT_EQ(o->registeredClassName(), nullptr);
  // The kind has to be set first: the same handle value 5 was dropped above while the object was
  // of another kind, and is stored now.
  o->setKind(ScriptObject::kSoundKind);
  o->setSoundHandle(5);
  EXPECT_EQ(o->soundHandle(), 5u);
  delete o;
}

// The destroy callback runs once, under the object's own context.
TEST_F(ScriptObjectTest, TheDestroyCallbackSeesTheObjectsContext) {
  // The callback below captures nothing, so it reaches its results through statics. They keep
  // their values if the test is repeated in one process, hence the resets that follow.
  static PathPlayer* seen;
  static player::SecurityContext* during;
  static void* data;
  seen = &paths;
  during = nullptr;
  data = nullptr;
  // The two contexts are made-up addresses that serve as identities; the test compares them and
  // does not read through them.
  auto* own = reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40});
  auto* running = reinterpret_cast<player::SecurityContext*>(uintptr_t{0x80});
  auto* o = new (gc) ScriptObject(paths, 0);
  o->setSecurityContext(own);
  o->setNativeData(o);
  o->setNativeCallback([](ScriptObject*, void* native) {
    during = seen->current;
    data = native;
  });
  // Set before the delete so that there is a context to restore. The destructor switches to the
  // object's own context, the callback records it, and the running one is put back afterwards.
  paths.current = running;
  delete o;
  EXPECT_EQ(during, own);
  EXPECT_EQ(data, static_cast<void*>(o));
  EXPECT_EQ(paths.current, running) << "the running context comes back";
}

// Timelines get their classic object through the movie's script seam: a
// movie when it gets its player, a timeline when it gets a new window or a
// movie and is asked to create one.
TEST_F(ScriptObjectTest, TimelinesGetTheirObjectsWhenAsked) {
  // Counts the requests and creates the object, so the test can tell a skipped request from a
  // repeated one.
  struct Script : player::MovieScriptSeam {
    void makeScriptObject(player::ScriptThread* thread) override {
      ++made;
      timelineScriptObject(*services, thread);
    }
    ClassicPlayerServices* services = nullptr;
    int made = 0;
  } script;
  struct Player : player::MoviePlayerSeam {
    int32_t& debuggerMode() override { return mode; }
    int32_t mode = 0;
  } owner;
  // The services pointer must be filled in before setPlayer, which leads to makeScriptObject and
  // its dereference of the pointer.
  script.services = &paths;
  player::MovieSeams seams;
  seams.script = &script;
  player::ScriptPlayer movie(seams);
  movie.setPlayer(&owner);
  EXPECT_EQ(movie.seams().player, &owner);
  auto* movieObject = dynamic_cast<ScriptObject*>(movie.scriptObject());
  ASSERT_NE(movieObject, nullptr);
  EXPECT_EQ(movieObject->getScriptThread(), &movie);

  player::ScriptThread clip(&movie, seams);
  // Plain storage that lends two distinct window addresses; nothing in the test reads a window
  // through them.
  int windows[2] = {};
  auto* first = reinterpret_cast<coreplayer::Window*>(&windows[0]);
  auto* second = reinterpret_cast<coreplayer::Window*>(&windows[1]);
  // The clip has no window yet, so null is no change and no object is made, even though one is
  // asked for. The next call does change the window but asks for none.
  clip.setWindow(nullptr, true);
  clip.setWindow(first, false);
  EXPECT_EQ(clip.scriptObject(), nullptr);
  EXPECT_EQ(clip.window(), first);
  clip.setWindow(first, true);
  EXPECT_EQ(clip.scriptObject(), nullptr) << "an unchanged window does nothing";
  // Both conditions hold for the first time: a different window and a request to create.
  clip.setWindow(second, true);
  ASSERT_NE(clip.scriptObject(), nullptr);
  gc::RCObject* clipObject = clip.scriptObject();
  // Asking again for the movie the clip was built with keeps the same object. The total stays at
  // two, one for the movie and one for the clip.
  clip.setMovie(&movie, true);
  EXPECT_EQ(clip.scriptObject(), clipObject);
  EXPECT_EQ(script.made, 2);
}

}  // namespace
}  // namespace classic::test
