// The mix's channel operations: the channel limits by movie version, the
// sync flags, in points past the end, pending starts, the stops and `reap`
// with its hand-off of completions, and an output that will not open.
#include <gtest/gtest.h>

#include "media/mix/tests/MixTestKit.h"

namespace media::test {
namespace {

// The old limit applies to the version of the channel being added: with eight listed, versions 7
// and 6 are refused, yet version 8 still gets in. The eight old channels count toward the 32, so
// the second loop starts at 8 and adds 24 more. At 32 even version 10 is refused.
TEST(SoundChannelLimits, EightOldChannelsThenOnlyNewerOnesUpTo32) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 100000);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(add(mix, makeChannel(player, sound), 7)) << i;
  EXPECT_FALSE(add(mix, makeChannel(player, sound), 7));
  EXPECT_FALSE(add(mix, makeChannel(player, sound), 6));
  for (int i = 8; i < 32; ++i) ASSERT_TRUE(add(mix, makeChannel(player, sound), 8)) << i;
  EXPECT_FALSE(add(mix, makeChannel(player, sound), 8));
  EXPECT_FALSE(add(mix, makeChannel(player, sound), 10));
  EXPECT_EQ(listed(mix), 32);
  // A stopped channel no longer counts.
  mix.channels()->stop();
  // stop() takes the channel off the list at once, with no reap between, so the next add finds 31
  // listed and fits as the 32nd.
  EXPECT_EQ(listed(mix), 31);
  EXPECT_TRUE(add(mix, makeChannel(player, sound), 10));
}

// The 30 and 2 channels fill all 32 places, so the limit refuses the stopper, but its stop flag is
// still acted on and the 30 channels of its sound go. The two sounds hold equal samples, so the
// two survivors show that a sound is matched by its SoundData object and not by its content.
TEST(SoundChannelLimits, ARefusedStopSoundChannelStillStopsItsSound) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound target = TestSound::constant(1, 100000);
  TestSound other = TestSound::constant(1, 100000);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(add(mix, makeChannel(player, target), 8));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(add(mix, makeChannel(player, other), 8));
  CSoundChannel* stopper = makeChannel(player, target);
  stopper->syncFlags = kSyncStopSound;
  // Once add returns false the stopper must not be touched: add has dropped the maker's reference
  // and the mix kept none.
  EXPECT_FALSE(add(mix, stopper, 8));
  EXPECT_EQ(listed(mix), 2);
  EXPECT_EQ(mix.channels()->sound, &other.data);
}

TEST(SoundChannelLimits, AStopSoundChannelWithinTheLimitsStopsWithoutPlaying) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 100000);
  ASSERT_TRUE(add(mix, makeChannel(player, sound)));
  CSoundChannel* stopper = makeChannel(player, sound);
  stopper->syncFlags = kSyncStopSound;
  // False here does not mean that nothing happened: the stopper is spent on stopping the first
  // channel and is never listed itself.
  EXPECT_FALSE(add(mix, stopper));
  EXPECT_EQ(listed(mix), 0);
}

TEST(SoundChannelLimits, NoMultipleRefusesASoundAlreadyPlaying) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 100000);
  ASSERT_TRUE(add(mix, makeChannel(player, sound)));
  CSoundChannel* again = makeChannel(player, sound);
  again->syncFlags = kSyncNoMultiple;
  EXPECT_FALSE(add(mix, again));
  // The refusal leaves the channel that was already playing in place.
  EXPECT_EQ(listed(mix), 1);
}

TEST(SoundChannelStart, AnInPointAtOrPastTheEndIsRemoved) {
  struct Case {
    int32_t inPoint;
    int32_t outPoint;
    bool plays;
  };
  // The sound has 1,000 frames, so in point 999 leaves one frame to play and 1000 leaves none.
  // With an out point the range ends there: 200 to 200 is empty and refused, 100 to 200 plays.
  for (const Case& c : {Case{999, kNoOutPoint, true}, Case{1000, kNoOutPoint, false},
                        Case{5000, kNoOutPoint, false}, Case{200, 200, false}, Case{100, 200, true}}) {
    TestSoundMix mix;
    FakePlayer player;
    TestSound sound = TestSound::constant(1, 1000);
    CSoundChannel* channel = makeChannel(player, sound);
    channel->inPoint = c.inPoint;
    channel->outPoint = c.outPoint;
    EXPECT_EQ(add(mix, channel), c.plays) << c.inPoint;
    EXPECT_EQ(listed(mix), c.plays ? 1 : 0);
  }
}

TEST(SoundChannelStart, ACodecWithoutADecoderIsRefused) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 1000, kSoundAac | 2);
  EXPECT_FALSE(add(mix, makeChannel(player, sound)));
  // The refusal comes before the player is told of a start.
  EXPECT_EQ(player.started, 0);
}

TEST(SoundChannelStart, AnOutputThatWillNotOpenStopsEverything) {
  TestSoundMix mix;
  FakePlayer player;
  // Set before the add, because adding a channel is what opens the output.
  mix.refuseToOpen(true);
  TestSound sound = TestSound::constant(1, 1000);
  EXPECT_FALSE(add(mix, makeChannel(player, sound)));
  EXPECT_EQ(listed(mix), 0);
}

TEST(SoundChannelStart, APendingChannelStartsOnceItsFormatIsKnown) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(7, 4096);
  const uint32_t format = sound.data.format;
  // Format 0 stands for a format not known yet. With pendingStart set, the add below accepts the
  // channel all the same.
  sound.data.format = 0;
  CSoundChannel* channel = makeChannel(player, sound);
  channel->pendingStart = true;
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  EXPECT_EQ(mix.idleBuffers(), 0);  // a pending channel is not idle
  mix.startPending(&player);
  EXPECT_TRUE(channel->pendingStart);
  // The channel points at sound.data, so the format written here is what the next startPending
  // sees; the call before it found 0 and left the channel pending.
  sound.data.format = format;
  mix.startPending(&player);
  EXPECT_FALSE(channel->pendingStart);
  mix.playBuffer();
  EXPECT_EQ(mix.lastQueued()[0], 7);
}

TEST(SoundChannelReap, CompletionsGoToThePlayerOnlyWithAHandleOrAScriptObject) {
  TestSoundMix mix;
  FakePlayer player;
  FakeHandle handle;
  FakeScript script;
  TestSound sound = TestSound::constant(1, 300);
  CSoundChannel* plain = makeChannel(player, sound);
  plain->reportsCompletion = true;
  plain->addRef();  // the test's own look at it
  CSoundChannel* classic = makeChannel(player, sound);
  classic->classicHandle = &handle;
  classic->reportsCompletion = true;
  CSoundChannel* scripted = makeChannel(player, sound);
  // This channel does not set reportsCompletion, and its script object alone gets it queued; the
  // plain one sets the flag but has neither object, so it gets no event.
  scripted->scriptObject = &script;
  for (CSoundChannel* c : {plain, classic, scripted}) ASSERT_TRUE(add(mix, c));
  mix.playBuffer();
  // One buffer plays the whole sound, and the handle advances by the 300 frames the sound had.
  EXPECT_EQ(handle.position, 300);
  mix.reap();
  EXPECT_EQ(listed(mix), 0);
  ASSERT_EQ(player.finished.size(), 2u);
  EXPECT_EQ(player.finished[0], classic);
  EXPECT_EQ(player.finished[1], scripted);
  EXPECT_EQ(script.releases, 0);  // the player releases it after the event
  EXPECT_EQ(plain->refCount, 1);  // the mix's reference went, with no event
  plain->release();
  // Drops the queued channels while the handle, script and sound still exist; the player's
  // destructor would do so only after them, as locals go in reverse order.
  player.releaseFinished();
}

TEST(SoundChannelReap, AChannelStoppedByAScriptIsReleasedWithoutAnEvent) {
  TestSoundMix mix;
  FakePlayer player;
  FakeScript script;
  TestSound sound = TestSound::constant(1, 100000);
  CSoundChannel* channel = makeChannel(player, sound);
  channel->scriptObject = &script;
  ASSERT_TRUE(add(mix, channel));
  channel->stop();
  EXPECT_EQ(listed(mix), 0);
  EXPECT_TRUE(player.finished.empty());
  // With no event to follow, the script object is released during the stop itself, unlike in the
  // completion case above, where that is left to the player.
  EXPECT_EQ(script.releases, 1);
}

TEST(SoundChannelStops, ByOwnerAndExportNameIgnoringCase) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 100000);
  // Only the addresses of these two matter: they serve as distinct owners.
  int ownerA = 0, ownerB = 0;
  struct Made {
    const void* owner;
    const char* name;
    bool character;
  };
  for (const Made& m : {Made{&ownerA, "Boom", true}, Made{&ownerA, "click", true}, Made{&ownerA, "", false},
                        Made{&ownerB, "boom", true}}) {
    CSoundChannel* channel = makeChannel(player, sound);
    channel->classicOwner = m.owner;
    channel->character = m.character ? &sound : nullptr;
    channel->exportName = m.name;
    ASSERT_TRUE(add(mix, channel));
  }
  const std::string_view name = "BOOM";
  // Owner and name must both match, so only "Boom" goes, and the other owner's "boom" stays. The
  // null name in the next call matches whatever the owner has left, including the channel with no
  // character.
  mix.stopMovieSounds(&ownerA, &name);
  EXPECT_EQ(listed(mix), 3);
  mix.stopMovieSounds(&ownerA, nullptr);
  ASSERT_EQ(listed(mix), 1);
  EXPECT_EQ(mix.channels()->classicOwner, &ownerB);
}

TEST(SoundChannelStops, ByPlayerAndByAccess) {
  TestSoundMix mix;
  FakePlayer first, second;
  TestSound sound = TestSound::constant(1, 100000);
  int open = 0, closed = 0;
  struct Access : SoundOwnerAccess {
    // The answer depends on the owner alone, so the calls below can pass null as the first
    // argument.
    bool canAccessSound(const void*, const void* owner) const override { return owner != closedOwner; }
    const void* firstListedMovie(const void*) const override { return nullptr; }
    const void* closedOwner = nullptr;
  } access;
  access.closedOwner = &closed;
  for (const void* owner : {static_cast<const void*>(&open), static_cast<const void*>(&closed)}) {
    for (FakePlayer* p : {&first, &second}) {
      CSoundChannel* channel = makeChannel(*p, sound);
      channel->owner = owner;
      ASSERT_TRUE(add(mix, channel));
    }
  }
  EXPECT_TRUE(mix.hasInaccessibleSounds(nullptr, access));
  // Of the four owner and player pairs, only the closed owner's channel on the first player goes.
  // Stopping the second player then removes two more, leaving the open owner's channel on the
  // first.
  mix.stopPlayerSoundsFor(nullptr, &first, access);
  EXPECT_EQ(listed(mix), 3);
  mix.stopPlayerSounds(&second);
  EXPECT_EQ(listed(mix), 1);
  EXPECT_FALSE(mix.playerHasSounds(&second));
  EXPECT_TRUE(mix.playerHasSounds(&first));
  mix.stopAll();
  EXPECT_EQ(listed(mix), 0);
}

TEST(SoundChannelTimelines, ReplacingATimelineMovesItsChannelsToTheRoot) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(1, 100000);
  struct Timeline : SoundMixTimeline {
    SoundMixTimeline* rootTimeline() override { return root; }
    SoundMixTimeline* root = nullptr;
  } root, child;
  child.root = &root;
  CSoundChannel* a = makeChannel(player, sound);
  a->timeline = &child;
  CSoundChannel* b = makeChannel(player, sound);
  b->timeline = &root;
  ASSERT_TRUE(add(mix, a));
  ASSERT_TRUE(add(mix, b));
  mix.replaceTimeline(&child);
  EXPECT_EQ(a->timeline, &root);
  // The root has no root of its own and returns null, so both channels, the moved one included,
  // end with no timeline.
  mix.replaceTimeline(&root);
  EXPECT_EQ(a->timeline, nullptr);
  EXPECT_EQ(b->timeline, nullptr);
}

}  // namespace
}  // namespace media::test
