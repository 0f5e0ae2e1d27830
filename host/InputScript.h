// The input file of a headless run (plumo --headless --input FILE): timed
// mouse, touch and key records, one a line, which the run posts into the
// platform player's input queue at their time on the virtual clock (from
// the root content's load); the next frame tick drains them. Pointer
// records reach the queue through the stage view when the run has one.
// Device records turn the device: the root view controller hears the new
// device orientation at the record's time, as from the device's sensor.
//
//   # a comment; blank lines are skipped
//   MS down X Y | MS up X Y | MS move X Y | MS tap X Y   (stage pixels)
//   MS key CODE [CHAR]                                    (pressed, then released)
//   MS text UTF8                                          (typed into the native
//                                                          editor while a field
//                                                          is bound; the rest of
//                                                          the line, kept whole)
//   MS touch begin|move|end ID X Y                        (a touch point)
//   MS device ORIENTATION                                 (0 unknown, 1 portrait,
//                                                          2 upside down, 3 and 4
//                                                          landscape, 5 and 6 face
//                                                          up and down)
//
// Invariant: the file is bounded (kMaxBytes, kMaxRecords, kMaxLineBytes)
// and every number is checked against its range; any other line is refused
// with its number, which the program reports as a usage error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {
class TextEditController;
class ZVPlayer;
class ZVStageView;
class ZVStandaloneViewController;
}  // namespace host
namespace shell {
class RunLoop;
}

namespace plumohost {

struct InputRecord {
  enum Kind { kDown, kUp, kMove, kTap, kKey, kTouch, kDevice, kText };
  int64_t milliseconds = 0;
  Kind kind = kMove;
  int32_t x = 0, y = 0;  // stage pixels
  uint32_t keyCode = 0, charCode = 0;
  int32_t touchId = 0;
  uint8_t touchPhase = 0;  // the touch record's phase bits: 1 begin, 2 end, 0 a move
  int32_t deviceOrientation = 0;
  std::string text;  // a text record's valid UTF-8
};

struct InputScript {
  static constexpr size_t kMaxBytes = 1 << 20;
  static constexpr size_t kMaxLineBytes = 1024;
  static constexpr size_t kMaxRecords = 65536;
  static constexpr int64_t kMaxMilliseconds = 86400000;  // a day
  static constexpr int32_t kMaxCoordinate = 32767;
  static constexpr int32_t kMaxDeviceOrientation = 6;

  // Reads the file; false with the reason (the line's number in it).
  static bool read(const std::string& path, InputScript* script, std::string* error);
  static bool parse(const std::string& text, InputScript* script, std::string* error);

  // Posts each record into the player's queue at its time from now; with
  // a stage view the pointer records go through it as the window's mouse
  // button does (the first touch: mouse and touch-point records alike);
  // device records go to the root view controller, and text records to the
  // native editor as the window's committed text does (none, or no field
  // bound at the record's time: they do nothing).
  void schedule(shell::RunLoop& loop, host::ZVPlayer& player, host::ZVStageView* view = nullptr,
                host::ZVStandaloneViewController* rootView = nullptr,
                host::TextEditController* editor = nullptr) const;
  // The frames a run plays to handle the last record and draw its screen:
  // through the frame its time falls in, and two more (0 without records).
  int32_t framesThroughLast(double frameInterval) const;
  // A pointer record on the stage view; false for the others.
  static bool deliverPointer(const InputRecord& record, host::ZVStageView& view);

  std::vector<InputRecord> records;
};

}  // namespace plumohost
