// ScriptedFileChooser: the answers of the player's file dialogs when there
// is no window to show them in, a queue set by tests or by the repeatable
// `--choose-file ANSWER` option of `plumo --headless`. Each dialog takes the
// next answer; with the queue empty every dialog ends as a cancel.
//
// The option's answers:
//   cancel       the next dialog is cancelled
//   open:PATH    the next open dialog chooses PATH
//   also:PATH    PATH is one more file of the open answer before it
//                (a multiple selection)
//   save:PATH    the next save dialog chooses the target PATH
//   dir:PATH     the next directory dialog chooses PATH
// A path is any non-empty text; the player's file names take it as it is.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "player/core/FileDialogs.h"

namespace plumohost {

class ScriptedFileChooser final : public player::FileChooser {
 public:
  ScriptedFileChooser() = default;
  explicit ScriptedFileChooser(const std::vector<player::FileChoice>& answers)
      : m_answers(answers.begin(), answers.end()) {}

  void push(player::FileChoice answer) { m_answers.push_back(std::move(answer)); }
  bool nextAnswer(player::FileChoice& answer) override;
  size_t pending() const { return m_answers.size(); }

  // Adds one option's answer to the list; false with the reason for text
  // that is no answer (an "also:" without an open answer before it).
  static bool parseAnswer(const std::string& text, std::vector<player::FileChoice>& answers,
                          std::string* error);

 private:
  std::deque<player::FileChoice> m_answers;
};

}  // namespace plumohost
