// The multipart check against bodies made by independent encoders
// (python3-urllib3's encode_multipart_formdata and curl -F, kept as fixture
// files by multipart/make_fixtures.py) and against hand-made bodies that
// show each structural rule.
#include "player/url/MultipartFormData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace net::test {
namespace {

// Checks whole request bodies through parseMultipartFormData, which answers 0 for a body with
// plain fields only, an empty body or a type that is not multipart, and 1 for a body that names a
// file or breaks a structural rule. Here answer() hands over the type as C text but the body with
// its length, so NUL bytes in a body count. Hand-made bodies are put together from field() parts
// and must end in kClose. The tests of extractMultipartBoundary and hasOnlyCrlfLineBreaks read the
// other way round: there 1 means that the input was accepted.
int32_t answer(const std::string& contentType, const std::string& body) {
  return parseMultipartFormData(contentType.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                static_cast<int32_t>(body.size()));
}

TEST(MultipartFormDataTest, BodiesOfIndependentEncoders) {
  struct Case {
    const char* file;
    int32_t expected;
  } cases[] = {
      {"urllib3-fields", 0}, {"urllib3-file", 1},         {"curl-fields", 0},
      {"curl-file", 1},      {"curl-field-from-file", 0},
  };
  for (const Case& c : cases) {
    // Binary mode keeps the CRLF pairs as they are in the file; a translated line end would break
    // the structure under test.
    std::ifstream in(std::string(PLUMO_MULTIPART_FIXTURES) + "/" + c.file + ".multipart", std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first line feed splits the fixture: the type stands before it, and the body after
    // it keeps its own line breaks. A file without one stops the test, since the substr calls
    // below would then take the wrong parts.
    const size_t lineEnd = whole.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << c.file;
    EXPECT_EQ(answer(whole.substr(0, lineEnd), whole.substr(lineEnd + 1)), c.expected) << c.file;
  }
}

constexpr const char* kType = "multipart/form-data; boundary=AaB03x";

// Makes one part: delimiter line, headers, an empty line, the value and a CRLF. That last CRLF
// puts the next delimiter at the start of a line, so parts can be joined by plain concatenation.
// Callers separate several header lines with CRLF themselves and leave out the final one, which is
// added here.
std::string field(const std::string& headers, const std::string& value) {
  return "--AaB03x\r\n" + headers + "\r\n\r\n" + value + "\r\n";
}
const std::string kName = "Content-Disposition: form-data; name=\"a\"";
const std::string kClose = "--AaB03x--\r\n";

TEST(MultipartFormDataTest, HandMadeBodies) {
  const std::string twoFields =
      field(kName, "one") + field("Content-Disposition: form-data; name=\"b\"", "2") + kClose;
  // The two sides of the length limit: a boundary of 70 characters is accepted and one of 71 is
  // refused, though both bodies are otherwise well formed.
  const std::string boundary70(70, 'b'), boundary71(71, 'b');
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
    // 1 stands both for a named file and for a malformed body, so a row has to differ from an
    // accepted one in a single point to show its rule.
    int32_t expected;
  } cases[] = {
      {"two text fields", kType, twoFields, 0},
      {"a field naming a file", kType,
       field(kName, "one") + field("Content-Disposition: form-data; name=\"f\"; FileName=\"x.txt\"", "data") +
           kClose,
       1},
      {"plain text with any body", "text/plain", field(kName + "; filename=\"x\"", "v"), 0},
      {"an empty body", kType, "", 0},
      {"no content type", "", twoFields, 1},
      {"no boundary parameter", "multipart/form-data", twoFields, 1},
      {"a boundary of 70 characters", "multipart/form-data; boundary=" + boundary70,
       "--" + boundary70 + "\r\n" + kName + "\r\n\r\nv\r\n--" + boundary70 + "--\r\n", 0},
      {"a boundary of 71 characters", "multipart/form-data; boundary=" + boundary71,
       "--" + boundary71 + "\r\n" + kName + "\r\n\r\nv\r\n--" + boundary71 + "--\r\n", 1},
      {"a quoted boundary with a space inside", "multipart/form-data; boundary=\"Aa B\"; charset=utf-8",
       "--Aa B\r\n" + kName + "\r\n\r\nv\r\n--Aa B--\r\n", 0},
      {"a quoted boundary ending in a space", "multipart/form-data; boundary=\"AaB \"",
       "--AaB \r\n" + kName + "\r\n\r\nv\r\n--AaB --\r\n", 1},
      {"a header line ending in a bare line feed", kType,
       "--AaB03x\r\n" + kName + "\nContent-Type: text/plain\r\n\r\nv\r\n" + kClose, 1},
      {"a folded header line", kType,
       field("Content-Disposition: form-data;\r\n\tname=\"a\"\r\nContent-Type: text/plain", "v") + kClose, 0},
      {"a folded header that names a file", kType,
       field("Content-Disposition: form-data; name=\"a\";\r\n\tfilename=\"x\"", "v") + kClose, 1},
      {"a header line without a colon", kType, field(kName + "\r\nno colon here\r\nX-Other: 1", "v") + kClose,
       1},
      {"a nested multipart part", kType,
       field(kName + "\r\nContent-Type: multipart/mixed; boundary=inner", "--inner--") + kClose, 1},
      {"text after the close delimiter", kType, field(kName, "v") + "--AaB03x-- trailing\r\n", 1},
      {"text after a delimiter", kType,
       field(kName, "v") + "--AaB03x junk\r\n" + kName + "\r\n\r\nw\r\n" + kClose, 1},
      {"a delimiter inside a line", kType, field(kName, "v--AaB03x") + kClose, 1},
      {"a preamble and an epilogue", kType,
       "Content-Disposition: form-data; filename=\"in the preamble\"\r\n" + twoFields +
           "Content-Disposition: form-data; filename=\"in the epilogue\"\r\n",
       0},
      {"no delimiter at all", kType, "just bytes", 1},
      {"a part without headers", kType, "--AaB03x\r\n\r\nv\r\n" + kClose, 0},
      {"a part without an empty line after its headers", kType, "--AaB03x\r\n" + kName + "\r\n" + kClose, 1},
      {"NUL bytes in a value", kType, field(kName, std::string("a\0b\0", 4)) + kClose, 0},
      {"a NUL byte in the headers", kType, field(kName + std::string("\0", 1) + "; filename=x", "v") + kClose,
       1},
      {"a boundary of dashes only", "multipart/form-data; boundary=--",
       "----\r\n" + kName + "\r\n\r\nv-----\r\n------\r\n", 1},
  };
  // In the last row the boundary "--" makes the delimiter "----", so the value "v-----" holds a
  // delimiter in the middle of a line, which is refused just as "v--AaB03x" is.
  for (const Case& c : cases) EXPECT_EQ(answer(c.contentType, c.body), c.expected) << c.what;
  // Null pointers are answered rather than read. A missing type with a body gives 1, and so does a
  // null body with a length of 4, but no type and no bytes at all give 0, like the empty body
  // above.
  EXPECT_EQ(parseMultipartFormData(nullptr, reinterpret_cast<const uint8_t*>("x"), 1), 1);
  EXPECT_EQ(parseMultipartFormData(kType, nullptr, 4), 1);
  EXPECT_EQ(parseMultipartFormData(nullptr, nullptr, 0), 0);
}

TEST(MultipartFormDataTest, BoundaryParameter) {
  struct Case {
    const char* contentType;
    int32_t expected;
    // The text expected in the output, or null where the parameter is refused and the output is
    // not looked at. Double quotes are taken off, while apostrophes are ordinary boundary
    // characters and stay in the result.
    const char* boundary;
  } cases[] = {
      {"multipart/form-data; boundary=abc", 1, "abc"},
      {"multipart/form-data;BOUNDARY = 'a+b-c.d_e';charset=x", 1, "'a+b-c.d_e'"},
      {"multipart/form-data; boundary=abc ;charset=x", 0, nullptr},
      {"multipart/form-data; boundary=\"a (b),c/d:e=f?\"", 1, "a (b),c/d:e=f?"},
      {"multipart/form-data; boundary=\"abc \"", 0, nullptr},
      {"multipart/form-data; boundary=ab*c", 0, nullptr},
      {"multipart/form-data; boundary=", 0, nullptr},
      {"multipart/form-data boundary=abc", 0, nullptr},
  };
  for (const Case& c : cases) {
    // A new string for each row, so that a boundary found by an earlier row cannot pass for this
    // one's.
    platform::fpcre_string boundary;
    EXPECT_EQ(extractMultipartBoundary(c.contentType, &boundary), c.expected) << c.contentType;
    if (c.boundary) {
      // The result is a pointer with a length, so the comparison takes exactly that many bytes and
      // needs no closing NUL.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(boundary.data), size_t(boundary.length)),
                c.boundary);
    }
  }
}

// A break counts only as a CR directly followed by its LF. In "a\r\r\n" the first CR has no LF of
// its own, and in "a\n\r\n" the first LF has no CR, so both fail despite the good pair at their
// end. Text without breaks, even empty text, passes.
TEST(MultipartFormDataTest, LineBreaks) {
  struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"a\r\nb\r\n", 1}, {"a\nb", 0}, {"a\rb", 0}, {"a\r\r\n", 0}, {"a\n\r\n", 0}, {"", 1}, {"plain", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasOnlyCrlfLineBreaks(c.text.data(), static_cast<int32_t>(c.text.size())), c.expected)
        << c.text;
  }
}

// Large hostile bodies end in an answer, never a runaway scan: a field of a
// megabyte, a header block that never ends and many parts.
TEST(MultipartFormDataTest, LargeBodiesAreAnswered) {
  EXPECT_EQ(answer(kType, field(kName, std::string(1 << 20, 'v')) + kClose), 0);
  // The megabyte of 'h' has neither a colon nor an empty line after it, so the header block runs
  // into the close delimiter and the body is refused.
  EXPECT_EQ(answer(kType, "--AaB03x\r\n" + std::string(1 << 20, 'h') + "\r\n" + kClose), 1);
  std::string many;
  for (int i = 0; i < 2000; ++i) many += field(kName, std::to_string(i));
  EXPECT_EQ(answer(kType, many + kClose), 0);
  // With the boundary "-" the delimiter is "---", which matches at nearly every one of the 262144
  // dashes. This is the worst input for a search that starts again after each false match.
  std::string dashes(1 << 18, '-');
  EXPECT_EQ(answer("multipart/form-data; boundary=-", dashes), 1);
}

}  // namespace
}  // namespace net::test
