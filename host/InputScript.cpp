// The headless run's input file (see the header).
#include "host/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/UnicodeUtils.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/TextEditController.h"
#include "host/display/ZVStageView.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/shell/RunLoop.h"

namespace plumohost {

namespace {

// A decimal integer in [low, high], the whole word.
bool integerIn(const std::string& word, int64_t low, int64_t high, int64_t* value) {
  // Twelve characters hold every bound the callers pass (86400000 and INT32_MAX among them), so
  // strtoll below cannot overflow. The limit counts characters, not value: "0000000000005" is
  // refused for its length.
  if (word.empty() || word.size() > 12) return false;
  size_t start = word[0] == '-' ? 1 : 0;
  // A lone "-" has no digits, and strtoll would read it as 0.
  if (start == word.size()) return false;
  for (size_t i = start; i < word.size(); ++i) {
    // Checking digits first keeps out what strtoll lets through: leading spaces, a plus sign and
    // trailing letters.
    if (word[i] < '0' || word[i] > '9') return false;
  }
  errno = 0;
  // Base 10 is fixed, so a leading zero does not mean octal: "010" is 10.
  const long long parsed = std::strtoll(word.c_str(), nullptr, 10);
  if (errno != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Valid UTF-8 throughout, strictly read.
bool validUtf8(const std::string& text) {
  // An empty text passes here; the text record checks for that itself.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    uint32_t value = 0;
    const int32_t length = base::utf8DecodeSequence(bytes + at, int32_t(text.size() - at), true, value);
    // A length of 0 marks a bad sequence. It must end the loop, since at would no longer advance.
    if (length == 0) return false;
    at += size_t(length);
  }
  return true;
}

// The line after its first two words and the one space that ends the
// second: a text record's text, spaces and '#' included.
std::string restAfterTwoWords(const std::string& line) {
  size_t at = 0;
  for (int32_t word = 0; word < 2; ++word) {
    // For "500 text  hi" the first pass leaves at on 3 and the second on 8. The result starts at 9
    // and is " hi", with the second space kept. With nothing after the second word, at becomes
    // npos and the result is empty.
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return {};
  }
  std::string rest = line.substr(at + 1);
  // Lines are split at the newline only, so a file with CRLF endings leaves a carriage return
  // here. The other records lose it when their words are split.
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  return rest;
}

// Fills the record as it goes, so after false it may be half written and the caller must drop it.
// Each kind but text asks for an exact word count, so a stray extra word refuses the line.
bool parseLine(const std::vector<std::string>& words, const std::string& line, InputRecord* record) {
  if (words.size() < 2) return false;
  int64_t value = 0;
  if (!integerIn(words[0], 0, InputScript::kMaxMilliseconds, &value)) return false;
  record->milliseconds = value;
  const std::string& kind = words[1];
  // Reads two words without checking that they exist: callers test the word count first. x and y
  // are stored only when both are in range.
  auto point = [&](size_t at) {
    int64_t x = 0, y = 0;
    if (!integerIn(words[at], -InputScript::kMaxCoordinate, InputScript::kMaxCoordinate, &x) ||
        !integerIn(words[at + 1], -InputScript::kMaxCoordinate, InputScript::kMaxCoordinate, &y))
      return false;
    record->x = int32_t(x);
    record->y = int32_t(y);
    return true;
  };
  static const struct {
    const char* name;
    InputRecord::Kind kind;
  } kPointerKinds[] = {{"down", InputRecord::kDown},
                       {"up", InputRecord::kUp},
                       {"move", InputRecord::kMove},
                       {"tap", InputRecord::kTap}};
  for (const auto& pointer : kPointerKinds) {
    if (kind != pointer.name) continue;
    record->kind = pointer.kind;
    return words.size() == 4 && point(2);
  }
  if (kind == "key") {
    if (words.size() != 3 && words.size() != 4) return false;
    int64_t code = 0, character = 0;
    if (!integerIn(words[2], 0, 0xffff, &code)) return false;
    // Without the fourth word the character code stays 0. "500 key 65 97" gives key code 65 and
    // character code 97.
    if (words.size() == 4 && !integerIn(words[3], 0, 0x10ffff, &character)) return false;
    record->kind = InputRecord::kKey;
    record->keyCode = uint32_t(code);
    record->charCode = uint32_t(character);
    return true;
  }
  if (kind == "text") {
    record->kind = InputRecord::kText;
    // Taken from the raw line because the words stop at a '#' and lose their spacing. That is also
    // why no word count is checked: "500 text #1" has two words but the text "#1".
    record->text = restAfterTwoWords(line);
    return !record->text.empty() && validUtf8(record->text);
  }
  if (kind == "device") {
    int64_t orientation = 0;
    if (words.size() != 3 || !integerIn(words[2], 0, InputScript::kMaxDeviceOrientation, &orientation))
      return false;
    record->kind = InputRecord::kDevice;
    record->deviceOrientation = int32_t(orientation);
    return true;
  }
  if (kind == "touch") {
    if (words.size() != 6) return false;
    const std::string& phase = words[2];
    if (phase == "begin") record->touchPhase = player::kTouchBegin;
    else if (phase == "end") record->touchPhase = player::kTouchEnd;
    else if (phase == "move") record->touchPhase = 0;
    else return false;
    int64_t id = 0;
    if (!integerIn(words[3], 0, INT32_MAX, &id)) return false;
    record->kind = InputRecord::kTouch;
    record->touchId = int32_t(id);
    return point(4);
  }
  return false;
}

}  // namespace

bool InputScript::read(const std::string& path, InputScript* script, std::string* error) {
  const auto refuse = [&](const std::string& why) {
    *error = "--input " + path + ": " + why;
    return false;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return refuse(std::strerror(errno));
  // One byte more than the limit, so a file that is too large shows itself without being read
  // whole: 1048576 bytes pass, 1048577 are refused.
  std::string text(kMaxBytes + 1, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  // errno is saved before fclose, which may change it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) return refuse(std::strerror(readError));
  // Cuts the unread zero bytes off the buffer; parse would refuse them as NULs.
  text.resize(got);
  if (text.size() > kMaxBytes) return refuse("larger than " + std::to_string(kMaxBytes) + " bytes");
  return parse(text, script, error);
}

// Records gather in a local script that is moved out only at the end, so a refused input leaves
// *script as it was.
bool InputScript::parse(const std::string& text, InputScript* script, std::string* error) {
  InputScript parsed;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines count too, so the reported number is the line's place in the file.
  for (size_t number = 1; std::getline(lines, line); ++number) {
    auto refuse = [&](const std::string& why) {
      *error = "input line " + std::to_string(number) + ": " + why;
      return false;
    };
    // These two checks see the raw line, so they hold for comments as well.
    if (line.size() > kMaxLineBytes) return refuse("longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (line.find('\0') != std::string::npos) return refuse("holds a NUL byte");
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
      // Only a '#' that starts a word opens a comment; inside a word, as in "5#", it stays and the
      // number is refused.
      if (word[0] == '#') break;
      words.push_back(word);
    }
    if (words.empty()) continue;
    // Tested after blank lines are skipped, so only records count towards the limit.
    if (parsed.records.size() == kMaxRecords)
      return refuse("more than " + std::to_string(kMaxRecords) + " records");
    // A new record for each line, so no field carries over from the line before.
    InputRecord record;
    if (!parseLine(words, line, &record)) return refuse("not a record: \"" + line + "\"");
    parsed.records.push_back(record);
  }
  *script = std::move(parsed);
  return true;
}

int32_t InputScript::framesThroughLast(double frameInterval) const {
  if (records.empty() || frameInterval <= 0) return 0;
  int64_t last = 0;
  // Records need not be in time order, so the latest is searched for.
  for (const InputRecord& record : records) last = std::max(last, record.milliseconds);
  // A last record at 1010 ms with 40 ms frames gives 25.25 + 3, cut to 28: the 26th frame and two
  // more. The cap is applied as a double, before the cast could overflow.
  return int32_t(std::min<double>(double(last) / frameInterval + 3, INT32_MAX));
}

bool InputScript::deliverPointer(const InputRecord& record, host::ZVStageView& view) {
  // The sample carries the record's own time, not the loop's clock; at most 86400000, it fits 32
  // bits.
  const host::TouchSample touch{host::kMouseTouchSource, float(record.x), float(record.y),
                                uint32_t(record.milliseconds)};
  const std::span<const host::TouchSample> one(&touch, 1);
  switch (record.kind) {
    case InputRecord::kDown:
      view.touchesBegan(one);
      return true;
    case InputRecord::kUp:
      view.touchesEnded(one);
      return true;
    case InputRecord::kMove:
      // Held, the mouse drags; else it hovers.
      if (view.mouseHeld()) view.touchesMoved(one);
      else view.pointerHovered(touch);
      return true;
    case InputRecord::kTap:
      view.touchesBegan(one);
      view.touchesEnded(one);
      return true;
    // False tells schedule that the record is still to be handled.
    default:
      return false;
  }
}

void InputScript::schedule(shell::RunLoop& loop, host::ZVPlayer& player, host::ZVStageView* view,
                           host::ZVStandaloneViewController* rootView,
                           host::TextEditController* editor) const {
  for (const InputRecord& record : records) {
    // The record is copied into the timer, so the script may go away before it fires. The player,
    // view, root view and editor are held by reference or pointer and must outlive the timers.
    loop.addTimer(record.milliseconds, false, [record, &player, view, rootView, editor] {
      const float x = float(record.x), y = float(record.y);
      // With a view, pointer records end here; the four pointer cases below serve only a run
      // without one.
      if (view && deliverPointer(record, *view)) return;
      switch (record.kind) {
        case InputRecord::kDown:
          player.postMouseEvent(host::MouseInputKind::kMouseDown, x, y);
          break;
        case InputRecord::kUp:
          player.postMouseEvent(host::MouseInputKind::kMouseUp, x, y);
          break;
        case InputRecord::kMove:
          player.postMouseEvent(host::MouseInputKind::kMouseMove, x, y);
          break;
        case InputRecord::kTap:
          player.postMouseEvent(host::MouseInputKind::kMouseDown, x, y);
          player.postMouseEvent(host::MouseInputKind::kMouseUp, x, y);
          break;
        case InputRecord::kKey: {
          host::KeyRecord key;
          key.keyCode = record.keyCode;
          key.charCode = record.charCode;
          player.postKeyEvent(key);
          break;
        }
        // Touch records go straight to the player even when there is a view, since deliverPointer
        // declines them.
        case InputRecord::kTouch: {
          player::TouchEventInfo touch;
          touch.x = float(record.x);
          touch.y = float(record.y);
          touch.touchPointId = record.touchId;
          touch.phase = record.touchPhase;
          touch.primary = 1;
          player.postTouchEvent(touch);
          break;
        }
        case InputRecord::kDevice:
          if (rootView) rootView->deviceDidRotate(record.deviceOrientation);
          break;
        case InputRecord::kText:
          if (editor) editor->textInput(record.text);
          break;
      }
    });
  }
}

}  // namespace plumohost
