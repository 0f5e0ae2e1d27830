// The player's event lists and finished sounds: the weak listener lists
// (order, removal, the snapshot that drops collected objects), the
// application's activation with the tab focus saved before it is cleared,
// the removal of an unloaded movie's entries, the finished sounds that a
// mixer thread pushes (delivered last pushed first, and pushed while the
// main thread pops: this binary runs under the thread sanitizer too), and
// the start and resume of playback.
#include <atomic>
#include <thread>

#include "player/core/tests/PlayerFixture.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/testsupport/ScriptEventJournal.h"

namespace player::test {
namespace {

using Lines = std::vector<std::string>;

// A player whose clock thread, started by playback, calls virtual
// operations: it ends before any base destructor changes the object's
// dynamic type.
class WindowPlayer : public TestPlayer {
 public:
  using TestPlayer::TestPlayer;
  ~WindowPlayer() override { clock().endThread(); }
};

// The script side, knowing which movie each stand-in's display object is of.
class MovieEvents : public ScriptEventJournal {
 public:
  // A label missing from the map belongs to no movie. The unloading test relies on this for
  // "plain", which must stay when another movie's entries are removed.
  ScriptPlayer* displayObjectMovie(gc::RCObject* object) override {
    auto found = movies.find(static_cast<ScriptStandIn*>(object)->label);
    return found == movies.end() ? nullptr : found->second;
  }
  std::map<std::string, ScriptPlayer*> movies;
};

// A mixer's channel: the classic sound (0: none) and the script channel.
struct Channel : FinishedSound {
  uintptr_t classicSound = 0;
  gc::RCObject* script = nullptr;
  int32_t id = 0;
};

// A mixer whose pass hands its finished channels over from its own thread.
class ThreadMixer : public PlayerSoundMix {
 public:
  bool exists() override { return true; }
  // Pushes the channels in the order of finished from a new thread, then joins it before
  // returning. The whole pass is therefore in the list before the caller starts popping, and
  // finished can be cleared without racing the thread.
  void passFinishedChannels(PlayerSoundLists& lists) override {
    std::thread mixer([&] {
      for (Channel* channel : finished) lists.pushFinishedSound(channel);
    });
    mixer.join();
    finished.clear();
  }
  uintptr_t classicSoundObject(FinishedSound* channel) override {
    return static_cast<Channel*>(channel)->classicSound;
  }
  gc::RCObject* scriptChannelObject(FinishedSound* channel) override {
    return static_cast<Channel*>(channel)->script;
  }
  // Clears the channel's script pointer as well as noting the call, so a test can check the
  // channel itself and not just the journal.
  void releaseScriptChannelObject(FinishedSound* channel) override {
    static_cast<Channel*>(channel)->script = nullptr;
    journal.push_back("releaseScript " + std::to_string(static_cast<Channel*>(channel)->id));
  }
  void releaseChannel(FinishedSound* channel) override {
    journal.push_back("release " + std::to_string(static_cast<Channel*>(channel)->id));
  }
  void resumeChannels() override { journal.push_back("resumeChannels"); }
  std::vector<Channel*> finished;
  Lines journal;
};

// Notes the object in decimal, so a classic sound of 0x51 appears as "onSoundComplete 81". It
// reports success for every object, and the sounds test expects a dropResult after the call.
struct HandlerNames : Services::Classic {
  using Classic::Classic;
  bool callEventHandler(uintptr_t object, const char* name) override {
    note(std::string(name) + " " + std::to_string(object));
    return true;
  }
  void dropHandlerResult() override { note("dropResult"); }
};

struct Checkpoints : PlayerProfiler {
  void debuggerCheckpoint(int32_t reason) override { reasons.push_back(reason); }
  std::vector<int32_t> reasons;
};

// Replaces some of the base fixture's services with recording ones and gives the player a real
// display list. Script events, mixer calls and checkpoints land in their own records, while
// classic handler calls share the journal with the player's other services.
class EventListsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The test's list is the player's main one, which its current window shows.
    services.displays.made = list.get();
    // The player takes the seams in its constructor, so the replacements must be in place before
    // it is made.
    PlayerSeams seams = services.seams(&clock);
    seams.scriptEvents = &events;
    seams.soundMix = &mixer;
    seams.classicNames = &classic;
    seams.profiler = &checkpoints;
    inHeap([&] {
      window = new WindowPlayer(&globals, gc, seams, journal, &destroyed);
      // Both pointers name the same object: the shared helpers of the base fixture work through
      // player, while window keeps the concrete type.
      player = window;
    });
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    list->setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    list->createRootObject(&stage);
  }
  void TearDown() override {
    // The list and the host's default props go before the base fixture's own teardown, the reverse
    // of SetUp, where the base is set up first.
    list.reset();
    host.dropDefaultProps();
    PlayerTest::TearDown();
  }
  // This object has no node, so nothing in the tree holds it. Use it within a single core scope;
  // listeners that must last from one scope to the next come from heldStandIn.
  gc::RCObject* standIn(const std::string& label) { return new (gc) ScriptStandIn(label, nullptr); }
  // A stand-in that outlives the core scope: the script object of a hidden
  // node of the tree holds it.
  gc::RCObject* heldStandIn(const std::string& label) {
    auto* node = new (gc) SObject();
    // The node enters the tree before the script object is allocated, so the tree already reaches
    // it during that second allocation.
    list->insertChildAt(list->root(), node, 1000, false);
    auto* script = new (gc) ScriptStandIn(label, node);
    node->setScriptObject(script);
    return script;
  }
  // Gives one label per entry, with "-" for an entry whose object is gone. Dead entries stay
  // visible this way: {"-", "c"} is a list of length two with one live listener.
  Lines labels(CorePlayer::ListenerRefs& refs) {
    Lines out;
    for (uint32_t i = 0; i < refs.length(); ++i) {
      auto* object = static_cast<gc::RCObject*>(refs[i]->get());
      out.push_back(object ? static_cast<ScriptStandIn*>(object)->label : "-");
    }
    return out;
  }

  MovieEvents events;
  ThreadMixer mixer;
  HandlerNames classic{journal};
  Checkpoints checkpoints;
  ListTargetHost host;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(&host.raster);
  CharacterDefinition stage{};
  CharacterDefinition buttonCharacter{};
  WindowPlayer* window = nullptr;
};

TEST_F(EventListsTest, ListenerListsKeepTheirOrderAndDropCollectedObjects) {
  inCore([&] {
    CorePlayer::ListenerRefs& refs = player->listeners().activate();
    gc::RCObject* a = standIn("a");
    gc::RCObject* b = standIn("b");
    gc::RCObject* c = standIn("c");
    for (gc::RCObject* object : {a, b, c}) player->listeners().add(refs, object);
    // A removal hands back the weak reference that was in the list, the same one the collector
    // gives for the object. A second removal finds no entry and answers null without touching the
    // others.
    EXPECT_EQ(player->listeners().remove(refs, b), gc::GC::getWeakRef(b));
    EXPECT_EQ(player->listeners().remove(refs, b), nullptr);
    EXPECT_EQ(labels(refs), (Lines{"a", "c"}));
    // The length is now 2, so index 2 lies just past the end: c moved from slot 2 to slot 1 and
    // must not leave a copy behind.
    EXPECT_EQ(refs.data()[2], nullptr);  // the freed slot is cleared
    // Destroying the object empties its weak reference but does not take the entry out, so the
    // length stays 2 until a snapshot is made.
    delete a;
    EXPECT_EQ(labels(refs), (Lines{"-", "c"}));
    gc::PointerList<gc::RCObject*> live(gc);
    // The snapshot does two jobs: it copies the live objects into a list of direct pointers, and
    // it compacts the weak list itself, which shrinks from two entries to one.
    player->listeners().snapshot(refs, live);
    ASSERT_EQ(live.length(), 1u);
    EXPECT_EQ(live[0], c);
    EXPECT_EQ(labels(refs), (Lines{"c"}));
    // The lists grow as the player's collected lists do.
    EXPECT_EQ(refs.capacity(), 128u);
  });
}

TEST_F(EventListsTest, ActivationDispatchesAndDeactivationSavesTheTabFocusFirst) {
  services.script.present = true;
  SObject* focused = nullptr;
  inCore([&] {
    buttonCharacter.init(nullptr, 1, kButtonCharacter, 0);
    focused = new (gc) SObject();
    focused->setCharacter(&buttonCharacter);
    focused->setFlags(kVisible);
    list->insertChildAt(list->root(), focused, 0, false);
    list->setFocus(focused, DisplayList::kFocusByScript, false);
    // The listeners are called after this core scope has ended, so each needs the tree to keep it
    // alive.
    player->listeners().add(player->listeners().activate(), heldStandIn("up"));
    player->listeners().add(player->listeners().deactivate(), heldStandIn("down1"));
    player->listeners().add(player->listeners().deactivate(), heldStandIn("down2"));
  });
  journal.clear();
  // The call is made outside any core scope. The journal shows that the player enters one itself,
  // under the name activateEvent, and leaves it once the listeners have run.
  player->setApplicationActive(true);
  EXPECT_EQ(events.take(), (Lines{"activate up"}));
  EXPECT_EQ(journal, (Lines{"enter [activateEvent]", "leave"}));
  EXPECT_EQ(list->tabFocus(), focused);
  player->setApplicationActive(false);
  EXPECT_EQ(events.take(), (Lines{"deactivate down1", "deactivate down2"}));
  // Order matters here: if the focus were cleared before it was saved, the saved value would be
  // null too. Afterwards the node survives only as the saved tab focus.
  EXPECT_EQ(list->savedTabFocus(), focused);
  EXPECT_EQ(list->tabFocus(), nullptr);
  EXPECT_EQ(list->focusObject(), nullptr);
}

TEST_F(EventListsTest, UnloadingAMovieDropsItsEntriesIntervalsAndConnections) {
  FakeMovie other;
  events.movies = {{"gone1", asMovie(&other)}, {"gone2", asMovie(&other)}, {"kept", asMovie(&root)}};
  inCore([&] {
    // The entries to be removed sit first and third, between ones that stay. A removal that
    // skipped the neighbour of a removed entry, or changed the order of the rest, would show in
    // the labels.
    for (const char* label : {"gone1", "kept", "gone2", "plain"})
      player->listeners().add(player->listeners().deactivate(), heldStandIn(label));
    // Another object with the same label goes into the second list, since one call has to sweep
    // both lists.
    player->listeners().add(player->listeners().activate(), heldStandIn("gone1"));
    journal.clear();
    player->runControl().removeMovieReferences(asMovie(&other));
  });
  EXPECT_EQ(labels(player->listeners().deactivate()), (Lines{"kept", "plain"}));
  EXPECT_EQ(player->listeners().activate().length(), 0u);
  EXPECT_EQ(journal, (Lines{"removeIntervalsOfMovie", "closeConnectionsOfMovie"}));
}

TEST_F(EventListsTest, AResetLeavesNoOldListenerToCall) {
  services.script.present = true;
  inCore([&] {
    player->listeners().add(player->listeners().activate(), heldStandIn("up"));
    player->listeners().add(player->listeners().deactivate(), heldStandIn("down"));
  });
  player->resetPlayer();
  EXPECT_EQ(player->listeners().activate().length(), 0u);
  EXPECT_EQ(player->listeners().deactivate().length(), 0u);
  EXPECT_EQ(player->listeners().activate().data()[0], nullptr);  // no stale slot
  player->setApplicationActive(true);
  player->setApplicationActive(false);
  EXPECT_TRUE(events.take().empty());
}

TEST_F(EventListsTest, SoundsFinishedInOnePassCompleteLastPushedFirst) {
  Channel first, second;
  first.id = 1;
  first.classicSound = 0x51;
  second.id = 2;
  inCore([&] {
    second.script = standIn("channel2");
    mixer.finished = {&first, &second};
    journal.clear();
    // The pass pushes first and then second, so second is popped first. Its script channel gets
    // soundComplete, then the script object is released, then the channel. The first channel has
    // only a classic sound: its handler runs, the result is dropped and the channel is released,
    // with no script object to let go.
    player->deliverSoundCompletions();
  });
  EXPECT_EQ(events.take(), (Lines{"soundComplete channel2"}));
  EXPECT_EQ(mixer.journal, (Lines{"releaseScript 2", "release 2", "release 1"}));
  EXPECT_EQ(journal, (Lines{"onSoundComplete 81", "dropResult"}));
  // Two channels were delivered but there is one checkpoint, so it belongs to the pass and not to
  // each sound.
  EXPECT_EQ(checkpoints.reasons, (std::vector<int32_t>{1}));
  EXPECT_EQ(second.script, nullptr);
  EXPECT_EQ(player->soundLists().popFinishedSound(), nullptr);
}

TEST_F(EventListsTest, PushesFromAMixerThreadMeetPopsOfTheMainThread) {
  constexpr int32_t kCount = 2000;
  // The vector has its full size from the start and never grows, so the addresses pushed by the
  // other thread stay valid and map back to an index.
  std::vector<Channel> channels(kCount);
  std::atomic<bool> started{false};
  std::thread mixerThread([&] {
    started = true;
    for (Channel& channel : channels) player->soundLists().pushFinishedSound(&channel);
  });
  while (!started) std::this_thread::yield();
  std::vector<int32_t> seen(kCount, 0);
  int32_t popped = 0;
  while (popped < kCount) {
    // A null pop means only that the list is empty at this moment; the mixer thread may still be
    // pushing. The loop therefore ends on the number popped and not on the first null.
    if (FinishedSound* channel = player->soundLists().popFinishedSound()) {
      ++seen[static_cast<Channel*>(channel) - channels.data()];
      ++popped;
    }
  }
  mixerThread.join();
  // Exactly 2000 pops were made, so a channel delivered twice would leave another at zero and
  // bring this count below 2000.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
  EXPECT_EQ(player->soundLists().popFinishedSound(), nullptr);
}

TEST_F(EventListsTest, PlaybackStartsOnceAndResumesAfterAPause) {
  clock.now = 1234;
  EXPECT_FALSE(player->startPlayback());  // the root has not started
  EXPECT_FALSE(player->state().playing);
  player->m_state.rootStarted = true;
  ASSERT_TRUE(player->startPlayback());
  EXPECT_TRUE(player->state().playing);
  EXPECT_EQ(player->m_nextFrameTime, 1234.0);
  EXPECT_EQ(player->m_frameStartTime, 1234);
  EXPECT_EQ(player->m_adaptStep, 8);
  EXPECT_EQ(player->m_minRenderInterval, 0);
  // The first adaptation is due 500 after the start: 1234 + 500 = 1734.
  EXPECT_EQ(player->m_nextAdaptTime, 1734);
  clock.now = 2000;
  // A repeated start still answers true but leaves the timing alone: the clock reads 2000 and the
  // frame start stays at 1234.
  EXPECT_TRUE(player->startPlayback());
  EXPECT_EQ(player->m_frameStartTime, 1234);

  player->runControl().resume();
  EXPECT_EQ(mixer.journal, Lines{});  // not paused: nothing
  // Resuming acts only when this flag is set, and clears it. Of the two resume calls in this test,
  // just the second reaches the mixer.
  player->m_state.paused = true;
  player->runControl().resume();
  EXPECT_FALSE(player->state().paused);
  EXPECT_EQ(mixer.journal, Lines{"resumeChannels"});
}

TEST_F(EventListsTest, TheFrameCheckpointRunsFromVersion6) {
  // The two versions lie on either side of the limit: 5 records nothing, while 6 records one
  // checkpoint for the whole life of the scope.
  for (int32_t version : {5, 6}) {
    root.version = version;
    checkpoints.reasons.clear();
    { DebuggerCheckpointScope scope(player); }
    EXPECT_EQ(checkpoints.reasons.size(), version >= 6 ? 1u : 0u) << version;
  }
}

}  // namespace
}  // namespace player::test
