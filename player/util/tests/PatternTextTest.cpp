// The regular-expression functions against pcre2grep: every match, split and
// replace table is checked against the match offsets that the reference tool
// reports for the same pattern and subject (its options given inline).
#include "player/util/PatternText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace platform::test {
namespace {

using base::test::runToolLines;

std::string bytesOf(const player::PlumoString& s) {
  return s.c_str() ? std::string(s.c_str(), s.length()) : "";
}
std::string bytes(const fpcre_string& s) {
  return s.data ? std::string(reinterpret_cast<const char*>(s.data), s.length) : "";
}

std::string writeTempFile(const std::string& name, const std::string& contents) {
  // The process id keeps the files of test processes that run at once apart.
  const std::string path = ::testing::TempDir() + "plumo_pattern_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

// The inline form of the option letters, for the reference tool.
std::string inlineOptions(const char* options) {
  return options && options[0] ? std::string("(?") + options + ")" : "";
}

// (offset, length) of every match of the pattern in the one-line subject, by pcre2grep.
std::vector<std::pair<int, int>> referenceMatches(const std::string& subject, const std::string& pattern,
                                                  const char* options) {
  const std::string subjectFile = writeTempFile("subject", subject);
  const std::string patternFile = writeTempFile("pattern", inlineOptions(options) + pattern);
  // pcre2grep exits 1 when nothing matches; that is an empty table, not a failure.
  std::vector<std::pair<int, int>> matches;
  for (const std::string& line :
       runToolLines("pcre2grep --file-offsets -f " + patternFile + " " + subjectFile + "; test $? -le 1")) {
    const size_t comma = line.find(',');
    matches.emplace_back(std::stoi(line.substr(0, comma)), std::stoi(line.substr(comma + 1)));
  }
  std::remove(subjectFile.c_str());
  std::remove(patternFile.c_str());
  return matches;
}

TEST(PatternTextTest, EscapeMatchesTheTextLiterally) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"a.b c", "a\\.b\\ c"},
      {"\n", "\\x0A"},
      {"\xC3\xA9", "\\xC3\\xA9"},
      {"A_z9", "A_z9"},
      {"\x7F\x1F[(*+?{|^$\\", "\\x7F\\x1F\\[\\(\\*\\+\\?\\{\\|\\^\\$\\\\"},
  };
  for (const Case& c : cases) {
    player::PlumoString pattern;
    ASSERT_EQ(escapePattern(c.text.data(), static_cast<int32_t>(c.text.size()), &pattern), 1);
    EXPECT_EQ(bytesOf(pattern), c.expected);
    if (c.text.find('\n') != std::string::npos) continue;  // the reference tool reads lines
    // The escaped pattern, in extended mode too, matches the text exactly once, as itself.
    for (const char* options : {"", "x"}) {
      const auto matches = referenceMatches("<" + c.text + ">", bytesOf(pattern), options);
      ASSERT_EQ(matches.size(), 1u) << c.expected;
      EXPECT_EQ(matches[0], std::make_pair(1, static_cast<int>(c.text.size())));
    }
  }
  player::PlumoString out;
  out.assignText("old");
  EXPECT_EQ(escapePattern("x", 0, &out), 1);
  EXPECT_EQ(out.length(), 0);
  EXPECT_EQ(escapePattern(nullptr, 3, &out), -1);
  EXPECT_EQ(escapePattern("x", 1, nullptr), -1);
}

struct PatternCase {
  const char* subject;
  const char* pattern;
  const char* options;
};

// Patterns that never match the empty string, so every match is one the tool reports.
const PatternCase kPatternCases[] = {
    {"a,b,,c", ",", ""},
    {"no separators here", ";", ""},
    {"ab12cd345", "([a-z]+)(\\d+)", ""},
    {"One two THREE", "t\\w+", "i"},
    {"key = value; other=1", "(\\w+) *= *(\\w+)", ""},
    {"x--y---z", "-+", ""},
    {"a b\tc", "[ \\t]", "x"},
    {"--boundary\xE9--boundary", "--boundary", ""},
    {"AbCabc", "a(?=b)", "i"},
};

TEST(PatternTextTest, MatchAgreesWithTheReference) {
  for (const PatternCase& c : kPatternCases) {
    const int32_t length = static_cast<int32_t>(std::string(c.subject).size());
    const auto reference = referenceMatches(c.subject, c.pattern, c.options);
    fpcre_match match;
    const int rc = matchPattern(c.subject, length, "%s", c.options, &match, c.pattern);
    if (reference.empty()) {
      EXPECT_EQ(rc, 0) << c.pattern;
      continue;
    }
    ASSERT_GT(rc, 0) << c.pattern;
    EXPECT_EQ(match.count, rc);
    EXPECT_EQ(match.offsets[0], reference[0].first) << c.pattern;
    EXPECT_EQ(match.offsets[1] - match.offsets[0], reference[0].second) << c.pattern;
    fpcre_string whole;
    EXPECT_EQ(getMatchSubstring(c.subject, &match, 0, &whole), reference[0].second);
    EXPECT_EQ(bytes(whole), std::string(c.subject + reference[0].first, reference[0].second));
  }
}

TEST(PatternTextTest, CapturedGroupsAgreeWithTheReference) {
  const char* subject = "ab12cd345";
  const std::string patternFile = writeTempFile("groups", "([a-z]+)(\\d+)");
  const std::string subjectFile = writeTempFile("groups_subject", subject);
  const auto lines =
      runToolLines("pcre2grep -o -o1 -o2 --om-separator='|' -f " + patternFile + " " + subjectFile);
  std::remove(patternFile.c_str());
  std::remove(subjectFile.c_str());
  ASSERT_FALSE(lines.empty());
  fpcre_match match;
  ASSERT_EQ(matchPattern(subject, 9, "([a-z]+)(\\d+)", nullptr, &match), 3);
  std::string joined;
  for (int group = 0; group < 3; ++group) {
    fpcre_string piece;
    ASSERT_GT(getMatchSubstring(subject, &match, group, &piece), 0);
    joined += (group ? "|" : "") + bytes(piece);
  }
  EXPECT_EQ(joined, lines[0]);
  fpcre_string out;
  EXPECT_EQ(getMatchSubstring(subject, &match, 3, &out), -1);  // beyond the groups matched
  EXPECT_EQ(getMatchSubstring(nullptr, &match, 0, &out), -1);
  EXPECT_EQ(out.data, nullptr);
}

// The pieces between the reference's matches.
std::vector<std::string> referencePieces(const PatternCase& c) {
  const std::string subject = c.subject;
  std::vector<std::string> pieces;
  int start = 0;
  for (const auto& [offset, length] : referenceMatches(subject, c.pattern, c.options)) {
    pieces.push_back(subject.substr(start, offset - start));
    start = offset + length;
  }
  pieces.push_back(subject.substr(start));
  return pieces;
}

TEST(PatternTextTest, SplitAndReplaceAgreeWithTheReference) {
  for (const PatternCase& c : kPatternCases) {
    const int32_t length = static_cast<int32_t>(std::string(c.subject).size());
    const std::vector<std::string> expected = referencePieces(c);
    fpcre_string_list list;
    ASSERT_EQ(splitByPattern(c.subject, length, "%s", c.options, &list, c.pattern),
              static_cast<int>(expected.size()));
    std::string joined;
    for (int32_t i = 0; i < list.count; ++i) {
      EXPECT_EQ(bytes(*list.items[i]), expected[i]) << c.pattern << " piece " << i;
      if (list.items[i]->length == 0) {
        EXPECT_EQ(list.items[i]->data, nullptr);
      }
      joined += (i ? "<>" : "") + expected[i];
    }
    fpcre_string out;
    EXPECT_EQ(replaceByPattern(c.subject, length, "%s", c.options, "<>", 2, &out, c.pattern),
              static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(bytes(out), joined) << c.pattern;
  }
}

TEST(PatternTextTest, SplitAndReplaceEdges) {
  fpcre_string_list list;
  EXPECT_EQ(splitByPattern("a,b,,c", 6, ",", nullptr, &list), 4);
  EXPECT_EQ(list.items[2]->data, nullptr);
  fpcre_string out;
  EXPECT_EQ(replaceByPattern("a,b,c", 5, ",", "", "--", 2, &out), 2);
  EXPECT_EQ(bytes(out), "a--b--c");
  EXPECT_EQ(out.length, 7);

  fpcre_string_list empty;
  EXPECT_EQ(splitByPattern(nullptr, 0, ",", nullptr, &empty), 1);
  EXPECT_EQ(empty.count, 1);
  EXPECT_EQ(replaceByPattern("x", 0, ",", nullptr, "-", 1, &out), 0);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.length, 0);

  // Bad arguments answer -1 and leave the output alone.
  out.adopt(nullptr, 0);
  EXPECT_EQ(replaceByPattern("a,b", 3, "", nullptr, "-", 1, &out), -1);
  EXPECT_EQ(replaceByPattern("a,b", 3, ",", nullptr, nullptr, 1, &out), -1);
  EXPECT_EQ(replaceByPattern("a,b", 3, "(", nullptr, "-", 1, &out), -1);
  fpcre_string_list bad;
  EXPECT_EQ(splitByPattern("a,b", 3, ",", "g", &bad), -1);
  EXPECT_EQ(splitByPattern(nullptr, 3, ",", nullptr, &bad), -1);
  EXPECT_EQ(bad.count, 0);

  // More pieces than the list's first ten entries.
  std::string many;
  for (int i = 0; i < 25; ++i) many += std::to_string(i) + ";";
  fpcre_string_list grown;
  EXPECT_EQ(splitByPattern(many.data(), static_cast<int32_t>(many.size()), ";", nullptr, &grown), 26);
  EXPECT_EQ(grown.capacity, 30);
  EXPECT_EQ(bytes(*grown.items[24]), "24");
}

TEST(PatternTextTest, SplitByAnEmptyMatchEnds) {
  struct Case {
    const char* subject;
    const char* pattern;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"ab", "x*", {"", "a", "b", ""}},
      {"a,b", ",?", {"", "a", "", "b", ""}},
      {"abc", "(?=b)", {"a", "bc"}},
      {"ab", "$", {"ab", ""}},
  };
  for (const Case& c : cases) {
    fpcre_string_list list;
    const int n = splitByPattern(c.subject, static_cast<int32_t>(std::string(c.subject).size()), c.pattern,
                                 nullptr, &list);
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.pattern;
    for (int i = 0; i < n; ++i) EXPECT_EQ(bytes(*list.items[i]), c.pieces[i]) << c.pattern;
  }
}

TEST(PatternTextTest, OptionsAndFormat) {
  fpcre_match match;
  // Caseless and multiline together: "^B" matches the second line's "b".
  EXPECT_EQ(matchPattern("a\nb", 3, "^B", "im", &match), 1);
  EXPECT_EQ(match.offsets[0], 2);
  EXPECT_EQ(matchPattern("a\nb", 3, "^B", "m", &match), 0);
  EXPECT_EQ(matchPattern("a\nb", 3, "a.b", "s", &match), 1);
  EXPECT_EQ(matchPattern("a\nb", 3, "a.b", "", &match), 0);
  EXPECT_EQ(matchPattern("ab", 2, "a b", "x", &match), 1);
  EXPECT_EQ(matchPattern("ab", 2, "a", "g", &match), -1);
  // The pattern is the format expanded with the arguments.
  EXPECT_EQ(matchPattern("--xyz42--", 9, "%s%d", nullptr, &match, "xyz", 42), 1);
  EXPECT_EQ(match.offsets[0], 2);
  EXPECT_EQ(match.offsets[1], 7);
  EXPECT_EQ(matchPattern("", 0, nullptr, nullptr, nullptr), 0);  // length 0 compiles nothing
  EXPECT_EQ(matchPattern("a", 1, "", nullptr, &match), -1);
  EXPECT_EQ(matchPattern("a", 1, "a", nullptr, nullptr), -1);
  // More groups than ten pairs: the vector is full and the answer 0.
  EXPECT_EQ(matchPattern("abcdefghijk", 11, "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", nullptr, &match), 0);
  // A UTF verb is refused: the functions work on bytes.
  EXPECT_EQ(matchPattern("a", 1, "(*UTF)a", nullptr, &match), -1);
}

TEST(PatternTextTest, CatastrophicPatternStopsAtTheLimit) {
  const std::string subject = std::string(40, 'a') + "!";
  fpcre_match match;
  EXPECT_EQ(matchPattern(subject.data(), static_cast<int32_t>(subject.size()), "^(a|aa)+$", nullptr, &match),
            -1);
  fpcre_string_list list;
  EXPECT_EQ(splitByPattern(subject.data(), static_cast<int32_t>(subject.size()), "(a|aa)+$", nullptr, &list),
            -1);
}

// A group repeat keeps one backtracking frame per round: a short subject
// matches, a long one stops at the depth limit well inside the step limit.
TEST(PatternTextTest, DeepBacktrackingStopsAtTheDepthLimit) {
  fpcre_match match;
  for (const auto& [rounds, answer] : {std::pair{1000, 1}, std::pair{300000, -1}}) {
    const std::string subject = std::string(size_t(rounds), 'a') + "c";
    EXPECT_EQ(
        matchPattern(subject.data(), static_cast<int32_t>(subject.size()), "^(?:a|b)*c", nullptr, &match),
        answer)
        << rounds;
  }
}

}  // namespace
}  // namespace platform::test
