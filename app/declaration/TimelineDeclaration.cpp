// timeline_declaration: writes the document class's declaration file from
// its template and the month table.
//
//   timeline_declaration TEMPLATE.as OUT.as
//
// The template (app/MainTimeline.as) holds what no month names; its line
// "// month members" is replaced by the members that the month table
// generates: for each month its day buttons, list button, day-list back
// button, detail clip and that clip's back button (variables), and its
// day-list frame script, list handler, back-to-month-list handler, day
// handlers, back-to-list handler and view handler (methods). The frame
// scripts of the day lists have temporary bodies; the day-list screen's
// handlers have none yet.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Months.h"

namespace {

constexpr std::string_view kMarker = "// month members";

// "" for month 1, else the month's number: backtomonthlist, backtomonthlist2, ...
std::string suffix(const tidewell::Month& m) { return m.number == 1 ? "" : std::to_string(m.number); }

std::string monthMembers(const std::string& indent) {
  std::ostringstream o;
  for (const tidewell::Month& m : tidewell::kMonths) {
    const std::string p(m.prefix), s(m.shortName), n = std::to_string(m.number);
    o << indent << "// Month " << n << ", frame " << m.frame << ".\n";
    for (int k = 1; k <= m.days; ++k) o << indent << "public var " << p << "_btn" << k << ":SimpleButton;\n";
    o << indent << "public var " << m.button << ":SimpleButton;\n";
    o << indent << "public var back" << n << "btn:SimpleButton;\n";
    o << indent << "public var back_to_" << s << ":SimpleButton;\n";
    o << indent << "public var days_details_" << s << "_mov:MovieClip;\n";
    o << indent << "[Body(temporary)] internal function frame" << m.frame << "():*;\n";
    o << indent << "public function " << m.listHandler << "(event:MouseEvent):*;\n";
    o << indent << "[NoBody] public function backtomonthlist" << suffix(m) << "(event:MouseEvent):*;\n";
    for (int k = 1; k <= m.days; ++k)
      o << indent << "[NoBody] public function " << p << k << "(event:MouseEvent):*;\n";
    o << indent << "[NoBody] public function backto" << s << "lst(event:MouseEvent):*;\n";
    o << indent << "[NoBody] public function view_moviclp" << suffix(m) << "():void;\n";
  }
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: timeline_declaration TEMPLATE.as OUT.as\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "timeline_declaration: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out, line;
  int markers = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find(kMarker);
    if (at != std::string::npos && line.find_first_not_of(' ') == at && at + kMarker.size() == line.size()) {
      out += monthMembers(line.substr(0, at));
      ++markers;
      continue;
    }
    out += line + "\n";
  }
  if (markers != 1) {
    std::fprintf(stderr, "timeline_declaration: %s has %d lines \"%.*s\", not one\n", argv[1], markers,
                 int(kMarker.size()), kMarker.data());
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "timeline_declaration: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
