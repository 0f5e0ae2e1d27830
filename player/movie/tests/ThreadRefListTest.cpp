// The timeline reference list: one entry per timeline whatever the adds,
// newest first, removal from the middle and the head, a destroyed
// timeline's entry answering null until the last release frees its
// handle, one handle shared by two lists, the clear slots zeroed on every
// way out while their timeline lives (never once it is gone), and a
// reader thread walking the list under the owner's lock while the main
// thread adds, removes and destroys timelines.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "player/movie/ScriptThread.h"
#include "player/movie/ThreadRefList.h"

namespace player {
namespace {

std::unique_ptr<ScriptThread> newTimeline() { return std::make_unique<ScriptThread>(nullptr, MovieSeams{}); }

std::vector<ScriptThread*> order(const ThreadRefList& list) {
  std::vector<ScriptThread*> out;
  for (ThreadRef* e = list.head(); e; e = e->next) out.push_back(e->thread());
  return out;
}

TEST(ThreadRefList, ASecondAddKeepsTheOneEntryAndItsFirstSlot) {
  auto a = newTimeline();
  int32_t first = 1, second = 1;
  ThreadRefList list;
  list.add(a.get(), &first);
  list.add(a.get(), &second);
  ASSERT_EQ(order(list), std::vector<ScriptThread*>{a.get()});
  EXPECT_EQ(list.head()->clearSlot, &first);
  EXPECT_EQ(a->threadHandle->count, 2);
  list.clear();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(a->threadHandle->count, 1);
}

TEST(ThreadRefList, EntriesRunNewestFirstAndRemovalRelinks) {
  auto a = newTimeline(), b = newTimeline(), c = newTimeline();
  int32_t slots[3] = {1, 1, 1};
  ThreadRefList list;
  list.add(a.get(), &slots[0]);
  list.add(b.get(), &slots[1]);
  list.add(c.get(), &slots[2]);
  EXPECT_EQ(order(list), (std::vector<ScriptThread*>{c.get(), b.get(), a.get()}));
  list.remove(b.get());
  EXPECT_EQ(order(list), (std::vector<ScriptThread*>{c.get(), a.get()}));
  EXPECT_EQ(slots[1], 0);
  list.remove(c.get());
  EXPECT_EQ(order(list), std::vector<ScriptThread*>{a.get()});
  EXPECT_EQ(slots[2], 0);
  auto unlisted = newTimeline();
  list.remove(unlisted.get());
  EXPECT_EQ(order(list), std::vector<ScriptThread*>{a.get()});
  EXPECT_EQ(list.find(a.get()), list.head());
  EXPECT_EQ(list.find(unlisted.get()), nullptr);
}

TEST(ThreadRefList, ADestroyedTimelineReadsNullUntilTheLastRelease) {
  auto a = newTimeline(), b = newTimeline();
  int32_t slotA = 1, slotB = 1;
  ThreadRefList list;
  list.add(a.get(), &slotA);
  list.add(b.get(), &slotB);
  ScriptThreadHandle* handle = a->threadHandle;
  a.reset();
  ASSERT_EQ(order(list), (std::vector<ScriptThread*>{b.get(), nullptr}));
  EXPECT_EQ(handle->thread, nullptr);
  EXPECT_EQ(handle->count, 1);  // the entry's own; the clear below frees it
  list.clear();
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(slotA, 1);  // the gone timeline's slot is not written
  EXPECT_EQ(slotB, 0);
  list.clear();  // an empty list stays empty
}

TEST(ThreadRefList, TwoListsShareOneHandleCountingOnePlusTheirEntries) {
  auto a = newTimeline();
  int32_t audio = 1, video = 1;
  ThreadRefList audioList, videoList;
  audioList.add(a.get(), &audio);
  videoList.add(a.get(), &video);
  EXPECT_EQ(audioList.head()->handle, videoList.head()->handle);
  EXPECT_EQ(a->threadHandle->count, 3);
  audioList.remove(a.get());
  EXPECT_EQ(a->threadHandle->count, 2);
  a.reset();
  EXPECT_EQ(videoList.head()->thread(), nullptr);
  videoList.remove(nullptr);  // the gone timeline's entry goes by its null answer
  EXPECT_EQ(videoList.head(), nullptr);
  EXPECT_EQ(video, 1);
}

// A slot inside the timeline (a stream's audio source slot) goes with it:
// the entries of a destroyed timeline leave by remove and by clear without
// writing into the freed timeline (the address sanitizer's check), and a
// live one's slot is zeroed.
TEST(ThreadRefList, ADestroyedTimelinesOwnSlotIsNeverWritten) {
  for (const bool byClear : {false, true}) {
    auto gone = newTimeline(), live = newTimeline();
    ThreadRefList list;
    list.add(gone.get(), &gone->streamAudioSource);
    list.add(live.get(), &live->streamAudioSource);
    gone->streamAudioSource = live->streamAudioSource = 7;
    gone.reset();
    if (byClear) {
      list.clear();
    } else {
      list.remove(nullptr);
      list.remove(live.get());
    }
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(live->streamAudioSource, 0) << byClear;
  }
}

TEST(ThreadRefList, AnEntryReattachedToAnotherTimelineMovesItsCount) {
  auto a = newTimeline(), b = newTimeline();
  int32_t slot = 1;
  ThreadRefList list;
  list.add(a.get(), &slot);
  list.head()->attach(b.get());
  EXPECT_EQ(list.head()->thread(), b.get());
  EXPECT_EQ(a->threadHandle->count, 1);
  EXPECT_EQ(b->threadHandle->count, 2);
  list.head()->attach(b.get());  // the same timeline: nothing changes
  EXPECT_EQ(b->threadHandle->count, 2);
}

// The owner's lock around every change, a reader walking the entries under
// it as a mix or decoder thread does.
TEST(ThreadRefList, AReaderThreadWalksWhileTimelinesComeAndGo) {
  std::mutex lock;
  ThreadRefList list;
  std::atomic<bool> done{false};
  std::atomic<int64_t> seen{0};
  std::thread reader([&] {
    while (!done.load()) {
      std::lock_guard<std::mutex> hold(lock);
      for (ThreadRef* e = list.head(); e; e = e->next)
        if (ScriptThread* t = e->thread()) seen += t->frameCount;
    }
  });
  std::vector<int32_t> slots(64, 1);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::unique_ptr<ScriptThread>> timelines;
    for (int i = 0; i < 8; ++i) {
      timelines.push_back(newTimeline());
      timelines.back()->frameCount = 1;
      std::lock_guard<std::mutex> hold(lock);
      list.add(timelines.back().get(), &slots[size_t(i)]);
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      list.remove(timelines[3].get());
    }
    for (auto& t : timelines) {
      std::lock_guard<std::mutex> hold(lock);
      t.reset();
    }
    std::lock_guard<std::mutex> hold(lock);
    list.clear();
  }
  done = true;
  reader.join();
  // Only the entry removed while its timeline lived zeroed its slot.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(slots[i], i == 3 ? 0 : 1) << i;
  EXPECT_GE(seen.load(), 0);
}

}  // namespace
}  // namespace player
