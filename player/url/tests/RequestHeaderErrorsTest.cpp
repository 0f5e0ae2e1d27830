// The top level's sink of refused request headers: ArgumentError 2096 with
// the refused text, raised out of the builder without leaking its texts.
#include <gtest/gtest.h>

#include "player/url/RequestHeaderText.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {
namespace {

TEST_F(ToplevelTest, ARefusedRequestHeaderRaisesArgumentError2096) {
  prepare();
  net::ToplevelRequestHeaderErrors errors(top);
  const struct {
    const char* contentType;
    net::RequestHeaderPair pair;
    const char* refused;
  } cases[] = {
      {nullptr, {"Referer", "x"}, "Referer"},
      {nullptr, {"X-A", "a\tb"}, "a\tb"},
      {"caf\xC3\xA9", {"X-A", "1"}, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const net::RequestHeaderPair headers[] = {{"X-Ok", "1"}, c.pair};
    const Raised e =
        raisedBy([&] { net::buildRequestHeaderText(c.contentType, headers, &errors, nullptr, nullptr); });
    EXPECT_EQ(e.errorClass, ErrorClass::kArgumentError) << c.refused;
    EXPECT_EQ(e.id, net::kRequestHeaderRefusedError);
    EXPECT_EQ(e.arg1, c.refused);
  }
}

}  // namespace
}  // namespace velmora::test
