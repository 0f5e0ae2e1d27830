// The player profiler on a fake clock and a recording writer: each of the
// ten events with its fields and time stamp, the guards (no profiling data
// wanted, an enabled sampler, the player library initialising), the names
// of a method record, and the player writer's records in a recorder that
// keeps bytes.
#include "binding/core/PlayerProfiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/player/playerAbc/system/Security.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "player/core/PlayerDebugger.h"
#include "player/testsupport/FakeClock.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/debug/Sampler.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Drives the player's profiler with a writer that keeps every record, so a test can compare which
// events got through and what they carried. sendAll fires the ten events in number order and
// events() reads the numbers back, so a guard shows as numbers missing from that list. The writer
// collects for the whole test, so its records must be cleared between phases. The last test leaves
// the fixture aside and compares the bytes the real writer puts into a recorder.
struct RecordingWriter final : ProfilingDataWriter {
  void write(const ProfileRecord& record) override { records.push_back(record); }
  std::vector<ProfileRecord> records;
};

class PlayerProfilerTest : public test::PlayerCoreTest {
 protected:
  // Each event once, in slot order; the method ones with the method given.
  void sendAll(Profiler& profiler, MethodInfo* method) {
    profiler.textMessage(str("note"));
    profiler.valueEvent(2);
    profiler.profilingSwitch(1);
    profiler.methodEntry(method);
    profiler.markEvent();
    profiler.methodExit(method);
    profiler.dataEvent("http://a.example.com/movie.swf");
    profiler.beginEvent();
    profiler.endEvent();
    profiler.countEvent(10);
  }
  // The events that reached the writer, by number.
  std::vector<int> events() const {
    std::vector<int> numbers;
    for (const ProfileRecord& record : writer.records) numbers.push_back(record.event);
    return numbers;
  }
  // The id is an index into the method list of the player's pool.
  MethodInfo* method(uint32_t id) { return core->playerPool()->methods[id]; }
  // The profiler is allocated on the core's collector, but the tests delete it themselves, inside
  // run.
  PlayerProfiler* make(const ProfilingSettings& settings) {
    return new (core->gc()) PlayerProfiler(*core, settings, writer, clock);
  }

  RecordingWriter writer;
  // The clock stands at 7 and timed records carry 7000, so the profiler multiplies the clock's
  // reading by 1000.
  player::test::FakeClock clock{7};
  // The first flag is the one that says profiling data is wanted.
  const ProfilingSettings wanted{true, false, true};
};

TEST_F(PlayerProfilerTest, EachEventReachesTheWriterWithItsFieldsAndTime) {
  run([&] {
    PlayerProfiler* profiler = make(wanted);
    sendAll(*profiler, method(p::method::Security_static_allowDomain));
    delete profiler;
  });
  // Stops on a wrong count, since the lines below index up to r[9]; r[i] holds event i + 1.
  ASSERT_EQ(events(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const auto& r = writer.records;
  EXPECT_EQ(r[0].first, "note");
  EXPECT_EQ(r[0].time, 0u) << "the text has no time stamp";
  // Indexes 0 and 6 are left out: the text and the data event carry time 0.
  for (int i : {1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(r[i].time, 7000u) << "event " << i + 1;
  EXPECT_EQ(r[1].value, 2);
  EXPECT_EQ(r[2].value, 1);
  // The dollar sign marks the class side of Security, as allowDomain is a static method.
  EXPECT_EQ(r[3].first, "plumo.system::Security$");
  EXPECT_EQ(r[3].second, "allowDomain");
  EXPECT_EQ(r[5].first, r[3].first);
  EXPECT_EQ(r[5].second, r[3].second);
  EXPECT_EQ(r[6].first, "http://a.example.com/movie.swf");
  EXPECT_EQ(r[6].time, 0u);
  EXPECT_EQ(r[9].value, 10);
}

TEST_F(PlayerProfilerTest, GuardsKeepTheTimedRecordsBack) {
  MethodInfo* allowDomain = nullptr;
  run([&] {
    allowDomain = method(p::method::Security_static_allowDomain);
    PlayerProfiler* unwanted = make(ProfilingSettings{false, true, true});
    sendAll(*unwanted, allowDomain);
    // The text, the switch and the data event pass this guard; the other seven are held back.
    EXPECT_EQ(events(), (std::vector<int>{1, 3, 7})) << "no profiling data wanted";
    EXPECT_FALSE(unwanted->enabled()) << "so the script-side switch is off";
    writer.records.clear();

    PlayerProfiler* profiler = make(wanted);
    EXPECT_TRUE(profiler->enabled());
    // This profiler does want data, so what is missing below is due to the sampler alone.
    core->sampler()->setEnabled(true, false);
    sendAll(*profiler, allowDomain);
    // Switched off again, or the sampler would go on holding records back in the phases that
    // follow.
    core->sampler()->setEnabled(false, false);
    EXPECT_EQ(events(), (std::vector<int>{1, 3, 7})) << "the sampler is enabled";
    writer.records.clear();

    {
      // The state lasts as long as this object, so the inner braces decide when the initialisation
      // ends.
      PlayerAvmCore::PlayerLibraryInitialisation initialising(*core);
      sendAll(*profiler, allowDomain);
    }
    // This guard drops a different set: the data event 7 is held back here, while begin, end and
    // count (8, 9 and 10) pass.
    EXPECT_EQ(events(), (std::vector<int>{1, 3, 8, 9, 10})) << "the player library initialises";
    writer.records.clear();
    sendAll(*profiler, allowDomain);
    EXPECT_EQ(writer.records.size(), 10u) << "and no longer";
    delete unwanted;
    delete profiler;
  });
}

TEST_F(PlayerProfilerTest, AnEntryRecordNamesANamelessMethod) {
  run([&] {
    PlayerProfiler* profiler = make(wanted);
    MethodInfo* closure = method(p::method::Security_closure_0);
    profiler->methodEntry(closure);
    profiler->methodExit(closure);
    delete profiler;
  });
  ASSERT_EQ(writer.records.size(), 2u);
  EXPECT_EQ(writer.records[0].second, "<anonymous>");
  // Entry and exit of a nameless method therefore carry different names and cannot be paired by
  // name.
  EXPECT_EQ(writer.records[1].second, "") << "only the entry record gets the constant name";
}

TEST_F(PlayerProfilerTest, TheCoresProfilerCopiesThePlayersSettingsOnce) {
  auto* made = dynamic_cast<PlayerProfiler*>(core->profiler());
  // The cast gives null if the core made some other kind of profiler.
  ASSERT_NE(made, nullptr);
  const player::Profiler& state = player->profiler();
  // The settings are the core's own copy; they agree with the player's state because nothing in
  // this test changes it.
  EXPECT_EQ(made->settings().dataWanted, state.profilingDataWanted());
  EXPECT_EQ(made->settings().heapProfilingVelmoraOn, state.heapProfilingVelmoraOn());
  EXPECT_EQ(made->settings().profileSwitch, state.profileSwitch());
}

// The player writer's records as the player's profiler writes them.
TEST(PlayerProfilingDataWriter, WritesThePlayersRecordCodes) {
  struct Bytes final : player::DataRecorder {
    void writeByte(uint8_t b) override { bytes.push_back(b); }
    // Integers are appended as they lie in memory, so the expected bytes below hold for a
    // little-endian machine.
    void writeInt32(int32_t v) override { append(&v, 4); }
    void writeInt64(int64_t v) override { append(&v, 8); }
    void writeBytes(const void* data, int32_t length) override { append(data, size_t(length)); }
    void append(const void* data, size_t length) {
      const auto* b = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), b, b + length);
    }
    std::vector<uint8_t> bytes;
  } recorder;
  player::PlayerDebugger debugger;
  player::Profiler profiler(player::ProfilerSettings{true}, recorder, debugger);
  PlayerProfilingDataWriter writer(profiler);
  // Each row is the code byte, then the time as eight bytes, then the value if the record has one.
  // Time 0x0102 comes out as 2, 1 and six zeros. The value 0x0304 takes two bytes (4, 3) in the
  // value record but four (4, 3, 0, 0) in the count record.
  const struct {
    ProfileRecord::Event event;
    std::vector<uint8_t> bytes;  // time 0x0102 and value 0x0304 where the record has them
  } cases[] = {
      {ProfileRecord::kValue, {56, 2, 1, 0, 0, 0, 0, 0, 0, 4, 3}},
      {ProfileRecord::kMark, {50, 2, 1, 0, 0, 0, 0, 0, 0}},
      {ProfileRecord::kBegin, {77, 2, 1, 0, 0, 0, 0, 0, 0}},
      {ProfileRecord::kEnd, {78, 2, 1, 0, 0, 0, 0, 0, 0}},
      {ProfileRecord::kCount, {79, 2, 1, 0, 0, 0, 0, 0, 0, 4, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the comparison sees the bytes of one record only.
    recorder.bytes.clear();
    ProfileRecord record;
    record.event = c.event;
    record.time = 0x0102;
    record.value = 0x0304;
    writer.write(record);
    EXPECT_EQ(recorder.bytes, c.bytes) << int(c.event);
  }
  // A text: its string-table entry (61, index 0, the text and its zero),
  // then the text record (51, index 0).
  recorder.bytes.clear();
  // The event is left unset: a fresh record counts as a text.
  ProfileRecord text;
  text.first = "hi";
  writer.write(text);
  // This is the first text the profiler meets, so its table entry has to be written before the
  // record that refers to it by index.
  EXPECT_EQ(recorder.bytes, (std::vector<uint8_t>{61, 0, 'h', 'i', 0, 51, 0}));
}

}  // namespace
}  // namespace velmora
