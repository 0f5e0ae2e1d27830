// The time scaler: pass-through at speed 1.0, the window table, the first
// compressed segment, the clamp, the room check, the flush's length, and a
// compressed sine that keeps its frequency (numpy's FFT the judge) while it
// shortens by the speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "media/sound/TimeScaler.h"
#include "media/sound/tests/SoundScratch.h"

namespace media {
namespace {

using Samples = std::vector<int16_t>;

// The cast truncates towards zero, and the amplitude must stay within 32767 to fit a sample.
Samples sine(double hz, int32_t rate, int32_t count, double amplitude) {
  Samples out(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    out[size_t(i)] = int16_t(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return out;
}

// Everything the scaler makes of the input in one call with a flush.
Samples scaleAll(TimeScaler& scaler, const Samples& input) {
  // The room is read on entry and overwritten on return, so a refused call with no output buffer
  // serves as a size query.
  int32_t room = -1;  // asks for the room needed
  EXPECT_FALSE(scaler.process(input.data(), int32_t(input.size()), nullptr, &room, true));
  Samples out(static_cast<size_t>(room));
  // The same input is passed again, which is right only because the refused call kept none of it.
  // The room now equals the need exactly.
  EXPECT_TRUE(scaler.process(input.data(), int32_t(input.size()), out.data(), &room, true));
  EXPECT_EQ(size_t(room), out.size());
  return out;
}

TEST(TimeScaler, WindowsByRate) {
  struct Case {
    int32_t rate;
    int32_t window;
  };
  // Close rates can have quite different windows: 1200 at 44,000 Hz but 1480 at 44,100. The last
  // three cases follow the rate at roughly 0.0326 samples per Hz.
  for (const Case& c :
       {Case{8000, 270}, Case{10000, 270}, Case{11000, 360}, Case{11025, 360}, Case{12000, 370},
        Case{16000, 510}, Case{22000, 730}, Case{22050, 730}, Case{44000, 1200}, Case{44100, 1480},
        Case{32000, 1044}, Case{48000, 1567}, Case{5512, 179}}) {
    TimeScaleCore core;
    // The call also records the rate in the core, which the next check reads.
    EXPECT_EQ(windowForRate(core, c.rate), c.window) << c.rate;
    EXPECT_EQ(core.sampleRate, c.rate);
  }
}

TEST(TimeScaler, SpeedOnePassesSamplesThroughUnchanged) {
  // The input is 4540 samples. The first 2000 give one window of 1480 and leave 520; these and the
  // 2540 of the tail make 3060, which is two windows and 100 samples that only the flush brings
  // out.
  TimeScaler scaler(1.0, 44100);
  const Samples input = sine(1000, 44100, 3 * 1480 + 100, 30000);
  // In two calls, so the pending samples join the next call's.
  const Samples head(input.begin(), input.begin() + 2000);
  const Samples tail(input.begin() + 2000, input.end());
  Samples out(input.size());
  int32_t room = int32_t(out.size());
  ASSERT_TRUE(scaler.process(head.data(), int32_t(head.size()), out.data(), &room, false));
  EXPECT_EQ(room, 1480);
  EXPECT_EQ(scaler.pendingCount(), 520);
  int32_t rest = int32_t(out.size()) - room;
  ASSERT_TRUE(scaler.process(tail.data(), int32_t(tail.size()), out.data() + room, &rest, true));
  EXPECT_EQ(room + rest, int32_t(input.size()));
  EXPECT_EQ(out, input);
}

TEST(TimeScaler, TheFirstCompressedSegmentKeepsItsStartAndCarriesTheSurplus) {
  TimeScaleCore core;
  // The output length comes first, then the input length; the surplus of 150 - 100 samples is what
  // the segment carries over.
  core.setLengths(100, 150);
  Samples input(150);
  // Odd samples sit at the lowest 16-bit value to provoke the clamp; even ones reach at most 200 *
  // 148 = 29600, so they must come through unchanged.
  for (size_t i = 0; i < input.size(); ++i) input[i] = int16_t(i % 2 ? -32768 : 200 * i);
  Samples out(100);
  core.segment(input.data(), out.data());
  EXPECT_EQ(core.carry, 50);
  for (size_t i = 0; i < out.size(); ++i) {
    // Clamped to -32767, never -32768.
    ASSERT_EQ(out[i], i % 2 ? -32767 : input[i]) << i;
  }
  // A new output length drops the carry.
  core.setLengths(90, 150);
  EXPECT_EQ(core.carry, 0);
}

TEST(TimeScaler, TooLittleRoomConsumesNothing) {
  TimeScaler scaler(1.5, 8000);  // window 270, segment input 405
  const Samples input(1000, 5);
  Samples out(1000);
  // Two segments of 405 fit in 1000 samples and give 540, so this room is one sample short.
  int32_t room = 539;
  EXPECT_FALSE(scaler.process(input.data(), 1000, out.data(), &room, false));
  EXPECT_EQ(room, 540);
  EXPECT_EQ(scaler.pendingCount(), 0);
  // The refused call has raised room to 540, which is now just enough.
  EXPECT_TRUE(scaler.process(input.data(), 1000, out.data(), &room, false));
  EXPECT_EQ(room, 540);
  EXPECT_EQ(scaler.pendingCount(), 1000 - 810);
}

TEST(TimeScaler, AFlushGivesTheRemainderOverTheSpeed) {
  struct Case {
    double speed;
    int32_t count;
  };
  // For 1.5 and 500 the span is 405: one segment gives 270 and the remaining 95 give 63, in all
  // 333. An input of 404 is one short of a segment, and a single sample at 1.25 gives no output,
  // since 0.8 truncates to 0.
  for (const Case& c : {Case{1.5, 500}, Case{1.5, 404}, Case{1.25, 1}, Case{1.0, 269}, Case{2.0, 1000}}) {
    TimeScaler scaler(c.speed, 8000);
    // The input length of a segment is truncated: 270 * 1.25 = 337.5 becomes 337.
    const int32_t span = int32_t(270 * c.speed);
    const Samples input = sine(300, 8000, c.count, 8000);
    const Samples out = scaleAll(scaler, input);
    const int32_t remainder = c.count % span;
    EXPECT_EQ(int32_t(out.size()), c.count / span * 270 + int32_t(remainder / c.speed))
        << c.speed << " " << c.count;
    EXPECT_EQ(scaler.pendingCount(), 0);
  }
}

TEST(TimeScaler, ACompressedSineKeepsItsFrequencyAndShortensByTheSpeed) {
  test::Scratch scratch;
  for (double speed : {1.25, 1.5}) {
    TimeScaler scaler(speed, 44100);
    const Samples input = sine(440, 44100, 88200, 12000);
    const Samples out = scaleAll(scaler, input);
    // Two seconds of input should give about 70,560 or 58,800 samples; one window of deviation is
    // allowed.
    EXPECT_NEAR(double(out.size()), 88200 / speed, 1480) << speed;
    test::Bytes bytes(out.size() * 2);
    // The samples are written in the machine's byte order, and the script reads them as
    // little-endian.
    std::memcpy(bytes.data(), out.data(), bytes.size());
    scratch.write("scaled.raw", bytes);
    // The script can name the file without a path because run changes into the scratch folder
    // first.
    const std::string peak = scratch.run(
        "/usr/bin/python3 -c \"import numpy as np; x = np.fromfile('scaled.raw', dtype='<i2').astype(float); "
        "s = np.abs(np.fft.rfft(x * np.hanning(len(x)))); f = np.fft.rfftfreq(len(x), 1 / 44100.0); "
        "print(f[np.argmax(s)])\"");
    // Plain resampling would move the peak to 550 or 660 Hz. The FFT's bins are about 0.6 to 0.75
    // Hz apart, so the tolerance spans a few of them.
    EXPECT_NEAR(std::stod(peak), 440.0, 2.0) << speed;
  }
}

}  // namespace
}  // namespace media
