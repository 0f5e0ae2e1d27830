// The scripted answers of the file dialogs; see ScriptedFileChooser.h.
#include "host/ScriptedFileChooser.h"

#include <string_view>
#include <utility>

namespace plumohost {

using Kind = player::FileChoice::Kind;

// With the queue empty, answer is left untouched and only the result tells the caller. Otherwise
// the oldest answer is moved out and removed, so each serves one dialog.
bool ScriptedFileChooser::nextAnswer(player::FileChoice& answer) {
  if (m_answers.empty()) return false;
  answer = std::move(m_answers.front());
  m_answers.pop_front();
  return true;
}

bool ScriptedFileChooser::parseAnswer(const std::string& text, std::vector<player::FileChoice>& answers,
                                      std::string* error) {
  if (text == "cancel") {
    answers.push_back({});
    return true;
  }
  static constexpr struct {
    std::string_view prefix;
    Kind kind;
  } kForms[] = {{"open:", Kind::kPaths},
                {"also:", Kind::kPaths},
                {"save:", Kind::kSaveTarget},
                {"dir:", Kind::kDirectory}};
  for (const auto& form : kForms) {
    // compare stops at the end of a shorter text, so "op" simply fails to match.
    if (text.compare(0, form.prefix.size(), form.prefix) != 0) continue;
    // Only the leading prefix is cut: "open:a:b" gives the path "a:b".
    std::string path = text.substr(form.prefix.size());
    if (path.empty()) {
      *error = "--choose-file " + text + " needs a path";
      return false;
    }
    if (form.prefix == "also:") {
      // Only the last answer can grow. After "open:a", "also:b" makes one answer with two paths;
      // after "open:a" and "save:b", "also:c" is refused and the list stays as it was.
      if (answers.empty() || answers.back().kind != Kind::kPaths) {
        *error = "--choose-file " + text + " needs an open: answer before it";
        return false;
      }
      answers.back().paths.push_back(std::move(path));
      return true;
    }
    answers.push_back({form.kind, {std::move(path)}});
    return true;
  }
  *error = "--choose-file needs cancel, open:PATH, also:PATH, save:PATH or dir:PATH, not \"" + text + "\"";
  return false;
}

}  // namespace plumohost
