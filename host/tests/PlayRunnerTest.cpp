// The play runner: each case under play/ is a fixture movie (a function of
// the table below, over a compiled fixture block), an input script
// (NAME.input) and the log its play must write (NAME.expected, beside it).
// The runner plays the movie through the script harness, runs the script's
// commands in order and writes, for each command, the command itself after
// "> ", its answer after "= " when it has one, then the lines the
// document's event log gained and the player's trace gained ("trace: "
// before each). A case passes when that log equals the expected file; on
// a mismatch NAME.actual is written beside the test's scratch files.
//
// The script, one command a line ('#' starts a comment):
//   movie NAME                  the movie to play (first, once)
//   content local|remote|application [NAMESPACE]
//                               the content the movie is played as (before
//                               the first frame; local by default)
//   step [N]                    plays until N more frames are rendered (1)
//   call PATH [ARG...]          calls a method of the document, or of one
//                               of its properties ("stage.invalidate"); the
//                               arguments are numbers, true, false, null or
//                               "strings"; the answer is its result's text
//   get PATH                    the text of a document property's value
//   set PATH VALUE              writes a document property (a value as
//                               call's arguments are); the answer is the
//                               value read back
//   advance MS                  moves the virtual clock without a tick
//   key down|up CODE CHAR       a key record; the answer: dispatched or not
//   mouse move|press|release X Y
//                               pointer input at a stage point (twips)
//   tap X Y                     a press and a release there
//   rendered                    the frames rendered since the last
//                               "rendered" (since the load at first)
//   screen W H                  the window's new size in pixels, as the
//                               windowed driver gives it: the root view
//                               lays the stage out into it
//   pixel X Y                   the colour of the last frame at a pixel
//   mark, same                  keeps the last frame; whether the last frame
//                               is still the same pixels ("same", "differs")
//
// Invariant: a case is the movie function, the input and the expected log;
// adding one needs no code beyond the movie function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/tests/EventPlayMovies.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/TapPlayMovie.h"
#include "host/tests/eventplayfixturesAbc.h"
#include "host/tests/tapplayfixturesAbc.h"
#include "render/raster/Canvas.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

using velmora::Atom;

// The movies the cases name; a document without an event log (its String
// property "log") adds only its trace to the play's log.
struct PlayMovie {
  const char* name;
  const velmora::AotAbcDescriptor* block;
  std::vector<uint8_t> (*make)();
  bool eventLog = true;
};
const PlayMovie kMovies[] = {
    {"event", &velmora::abc::eventplayfixtures::kDescriptor, [] { return eventplay::eventMovie(); }},
    {"nest", &velmora::abc::eventplayfixtures::kDescriptor, &eventplay::nestMovie},
    {"tap", &velmora::abc::tapplayfixtures::kDescriptor, &tapplay::tapMovie, false},
};

const PlayMovie* findMovie(const std::string& name) {
  for (const PlayMovie& movie : kMovies)
    if (name == movie.name) return &movie;
  return nullptr;
}

// A command's words: spaces separate them, a double-quoted word keeps its
// spaces (its quotes stay, so an argument knows it is a string).
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = line[i] == '"' ? line.find('"', i + 1) : line.find(' ', i);
    end = end == std::string::npos ? line.size() : end + (line[i] == '"' ? 1 : 0);
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string withoutComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A case's play: the harness once the movie is named and its first
// command comes, and what the log has shown so far.
class CasePlay {
 public:
  std::string run(const std::vector<std::string>& lines) {
    for (const std::string& raw : lines) {
      const std::string line = trimmed(withoutComment(raw));
      if (line.empty()) continue;
      const std::vector<std::string> words = wordsOf(line);
      if (words[0] == "movie" && words.size() == 2) {
        m_movie = findMovie(words[1]);
        if (!m_movie) return m_log + "no movie " + words[1] + "\n";
        continue;
      }
      if (words[0] == "content" && words.size() >= 2) {
        m_content = words[1] == "remote"        ? Content::kRemote
                    : words[1] == "application" ? Content::kApplication
                                                : Content::kLocal;
        if (words.size() > 2) m_namespace = words[2];
        continue;
      }
      if (!start()) return m_log + "the movie was not played\n";
      m_log += "> " + line + "\n";
      const std::optional<std::string> answer = perform(words);
      if (answer) m_log += "= " + *answer + "\n";
      takeNewLines();
    }
    return m_log;
  }

 private:
  bool start() {
    if (m_harness) return m_harness->loaded();
    if (!m_movie) return false;
    m_bytes = m_movie->make();
    m_harness = std::make_unique<ScriptHarness>(m_movie->block, m_bytes, m_content,
                                                m_namespace.empty() ? nullptr : m_namespace.c_str());
    return m_harness->loaded();
  }

  std::optional<std::string> perform(const std::vector<std::string>& w) {
    ScriptHarness& h = *m_harness;
    const std::string& command = w[0];
    if (command == "step") {
      if (!h.step(w.size() > 1 ? std::stoi(w[1]) : 1)) return "no frame";
      return std::nullopt;
    }
    if ((command == "call" || command == "get") && w.size() >= 2) return scriptCall(w);
    if (command == "set" && w.size() == 3) return scriptCall(w);
    if (command == "advance" && w.size() == 2) {
      h.advanceTime(std::stod(w[1]));
      return std::nullopt;
    }
    if (command == "key" && w.size() == 4) {
      const bool down = w[1] == "down";
      return yesNo(h.player.keyInput({down, uint32_t(std::stoul(w[2])), uint32_t(std::stoul(w[3])), 0}));
    }
    if (command == "mouse" && w.size() == 4) {
      const MouseEventKind kind = w[1] == "move"    ? MouseEventKind::kMove
                                  : w[1] == "press" ? MouseEventKind::kPress
                                                    : MouseEventKind::kRelease;
      return yesNo(h.player.mouseInput(kind, std::stoi(w[2]), std::stoi(w[3])));
    }
    if (command == "tap" && w.size() == 3) {
      const bool pressed =
          h.player.mouseInput(player::MouseEventKind::kPress, std::stoi(w[1]), std::stoi(w[2]));
      const bool released =
          h.player.mouseInput(player::MouseEventKind::kRelease, std::stoi(w[1]), std::stoi(w[2]));
      return yesNo(pressed) + " " + yesNo(released);
    }
    if (command == "rendered") {
      const int32_t now = h.player.renderedFrames();
      const int32_t since = now - m_rendered;
      m_rendered = now;
      return std::to_string(since);
    }
    if (command == "screen" && w.size() == 3) {
      host::ZVStandaloneViewController* root = h.player.rootViewController();
      if (!root) return "no root view";
      root->setScreenSize(std::stof(w[1]), std::stof(w[2]));
      return std::nullopt;
    }
    if (command == "pixel" && w.size() == 3) return pixelText(std::stoi(w[1]), std::stoi(w[2]));
    if (command == "mark") {
      m_marked = h.frame().pixels;
      return std::nullopt;
    }
    if (command == "same") return h.frame().pixels == m_marked ? "same" : "differs";
    return "unknown command";
  }

  static std::string yesNo(bool value) { return value ? "true" : "false"; }

  // "call a.b.m x y" calls m on the document's a.b; "get a.b" reads it;
  // "set a.b x" writes it and reads it back.
  std::string scriptCall(const std::vector<std::string>& w) {
    std::string answer = "no document";
    m_harness->script([&](ScriptAccess& s) {
      std::vector<std::string> path;
      std::stringstream parts(w[1]);
      for (std::string part; std::getline(parts, part, '.');) path.push_back(part);
      const std::string last = path.back();
      path.pop_back();
      Atom target = s.document();
      for (const std::string& step : path) target = s.get(target, step.c_str());
      if (w[0] == "get") {
        answer = s.text(s.get(target, last.c_str()));
        return;
      }
      if (w[0] == "set") {
        const ScriptAccess::Thrown thrown = s.thrown([&] {
          s.set(target, last.c_str(), argument(s, w[2]));
          answer = s.text(s.get(target, last.c_str()));
        });
        if (!thrown.errorClass.empty())
          answer = "threw " + thrown.errorClass + " " + std::to_string(thrown.id);
        return;
      }
      std::vector<Atom> arguments;
      for (size_t i = 2; i < w.size(); ++i) arguments.push_back(argument(s, w[i]));
      const ScriptAccess::Thrown thrown =
          s.thrown([&] { answer = s.text(callWith(s, target, last, arguments)); });
      if (!thrown.errorClass.empty()) answer = "threw " + thrown.errorClass + " " + std::to_string(thrown.id);
    });
    return answer;
  }

  static Atom argument(ScriptAccess& s, const std::string& word) {
    if (word == "true") return velmora::kTrueAtom;
    if (word == "false") return velmora::kFalseAtom;
    if (word == "null") return velmora::kNullObjectAtom;
    if (word.size() >= 2 && word.front() == '"') return s.string(word.substr(1, word.size() - 2).c_str());
    return s.number(std::stod(word));
  }

  static Atom callWith(ScriptAccess& s, Atom target, const std::string& name, const std::vector<Atom>& a) {
    const char* n = name.c_str();
    switch (a.size()) {
      case 0:
        return s.call(target, n);
      case 1:
        return s.call(target, n, {a[0]});
      case 2:
        return s.call(target, n, {a[0], a[1]});
      case 3:
        return s.call(target, n, {a[0], a[1], a[2]});
      default:
        return s.call(target, n, {a[0], a[1], a[2], a[3]});
    }
  }

  std::string pixelText(int32_t x, int32_t y) {
    const TestCanvas frame = m_harness->frame();
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return "outside";
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(frame.pixels[size_t(y * frame.width + x)] & 0xFFFFFF));
    return text;
  }

  // The event log's and the trace's lines that came since the last look.
  void takeNewLines() {
    const std::vector<std::string> events =
        m_movie->eventLog ? m_harness->eventLog() : std::vector<std::string>{};
    for (size_t i = m_events; i < events.size(); ++i) m_log += events[i] + "\n";
    m_events = std::max(m_events, events.size());
    const std::string trace = m_harness->trace();
    std::stringstream added(trace.substr(std::min(m_traced, trace.size())));
    for (std::string line; std::getline(added, line);) m_log += "trace: " + line + "\n";
    m_traced = trace.size();
  }

  const PlayMovie* m_movie = nullptr;
  Content m_content = Content::kLocal;
  std::string m_namespace;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<ScriptHarness> m_harness;
  std::string m_log;
  size_t m_events = 0;
  size_t m_traced = 0;
  int32_t m_rendered = 0;
  std::vector<uint32_t> m_marked;
};

std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cases: every NAME.input under play/, in name order.
std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PLUMO_PLAY_CASES))
    if (entry.path().extension() == ".input") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PlayCase : public testing::TestWithParam<std::string> {};

TEST_P(PlayCase, WritesTheExpectedLog) {
  const std::filesystem::path folder = PLUMO_PLAY_CASES;
  const std::filesystem::path expectedPath = folder / (GetParam() + ".expected");
  ASSERT_TRUE(std::filesystem::exists(expectedPath)) << expectedPath << " is missing";
  const std::string actual = CasePlay().run(fileLines(folder / (GetParam() + ".input")));
  const std::string expected = fileText(expectedPath);
  if (actual != expected) {
    const std::string written = base::test::scratchPath(GetParam() + ".actual");
    std::ofstream(written) << actual;
    ADD_FAILURE() << "the log differs from " << expectedPath << " (this run's: " << written << ")\n"
                  << "expected:\n"
                  << expected << "actual:\n"
                  << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayCase, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace player::test
