// The scopes over the player's security words: both words restored after
// a return and after an exception, the refusals of enter, the clear and
// byte scopes, and the display host's way in.
#include "player/security/SecurityScopes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "player/display/CombinedDisplayHost.h"
#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

// Nested blocks make scope destructors run at known points, after which the tests compare the
// player's state with what should hold there. The current and effective contexts are compared
// separately because they can differ: a clear scope nulls just the current one, and a copy of a
// version-6 context becomes current while the original stays effective. Scopes declared in one
// block are destroyed in reverse order, so the inner one hands back its words before the outer one
// does. Contexts come from the fixture and outlive the scopes that enter them.
class SecurityScopesTest : public SecurityTest {
 protected:
  // Both checks are EXPECT, so a mismatch in one word still lets the other be reported; the text
  // in where tells the calls apart, as a failure points at this helper.
  void expectWords(SecurityContext* current, SecurityContext* effective, const char* where) {
    EXPECT_EQ(player->currentContext(), current) << where;
    EXPECT_EQ(player->effectiveContext(), effective) << where;
  }
};

TEST_F(SecurityScopesTest, ScopesRestoreBothWordsOnReturnAndOnUnwinding) {
  SecurityContext* outer = make("http://outer.example/a.swf");
  SecurityContext* inner = make("http://inner.example/b.swf");
  {
    SecurityContextScope a(player, outer);
    expectWords(outer, outer, "entered");
    {
      SecurityContextScope b(player, inner);
      EXPECT_TRUE(b.entered());
      expectWords(inner, inner, "nested");
      SecurityContextScope again(player, inner);
      EXPECT_FALSE(again.entered()) << "the current context is not entered again";
    }
    expectWords(outer, outer, "after the nested scope");
    try {
      // Unwinding destroys b before the catch body runs, so the outer pair must be back by the
      // time the handler ends.
      SecurityContextScope b(player, inner);
      throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    expectWords(outer, outer, "after an exception");
  }
  expectWords(nullptr, nullptr, "after the outer scope");
  // The cast selects the context overload; a bare nullptr would fit the timeline overload as well.
  SecurityContextScope none(player, static_cast<SecurityContext*>(nullptr));
  EXPECT_FALSE(none.entered());
}

TEST_F(SecurityScopesTest, DynamicContextsAndCopiesDoNotReplaceTheCurrentOne) {
  SecurityContext* parent = make("http://parent.example/p.swf", 9);
  SecurityContext* dynamic = security().keep(table().makeDynamicContext(parent, true, false, nullptr));
  {
    SecurityContextScope a(player, parent);
    SecurityContextScope b(player, dynamic);
    EXPECT_FALSE(b.entered());
    expectWords(parent, parent, "a dynamic context while one is current");
    // Leaving by hand is tried on a scope that never entered, and its destructor still runs at the
    // end of the block; neither may write words back over those of a.
    b.leave();
    expectWords(parent, parent, "leaving restores nothing");
  }
  {
    SecurityContextScope b(player, dynamic);
    EXPECT_TRUE(b.entered()) << "with none current it is entered";
  }
  SecurityContext* copy = security().keep(table().copyContext(parent));
  {
    SecurityContextScope a(player, parent);
    SecurityContextScope b(player, copy);
    EXPECT_FALSE(b.entered()) << "a copy of the current domain above version 6";
  }
  // Version 6 falls on the other side of the rule: where the copy of the version-9 parent was
  // refused, this copy is entered, but as the current context alone.
  SecurityContext* old = make("http://old.example/o.swf", 6);
  SecurityContext* oldCopy = security().keep(table().copyContext(old));
  {
    SecurityContextScope a(player, old);
    SecurityContextScope b(player, oldCopy);
    expectWords(oldCopy, old, "the version-6 context stays effective");
  }
  // The same parent and copy as in the refused case above are now entered, and both words change.
  player->setCopiesCountAsOrdinary(true);
  {
    SecurityContextScope a(player, parent);
    SecurityContextScope b(player, copy);
    expectWords(copy, copy, "copies count as ordinary contexts");
  }
  expectWords(nullptr, nullptr, "all left");
}

TEST_F(SecurityScopesTest, TheClearGrantMarkClearsTheGrantOnLeaving) {
  SecurityContext* context = make("http://grant.example/g.swf");
  {
    SecurityContextScope scope(player, context);
    context->setAccessGranted(true);
    scope.markClearGrant();
  }
  EXPECT_FALSE(context->accessGranted());
}

TEST_F(SecurityScopesTest, ClearAndByteScopes) {
  SecurityContext* context = make("http://c.example/c.swf");
  SecurityContextScope scope(player, context);
  {
    SecurityContextClearScope clear(player);
    expectWords(nullptr, context, "no current context, the effective one stays");
  }
  expectWords(context, context, "the clear scope ended");
  // The starting values are read rather than assumed, so the test holds whatever the fixture sets
  // them to.
  const uint8_t report = player->reportViolations(), notice = player->localFileNoticeAllowed();
  {
    SecurityReportScope reports(player, 0);
    LocalFileNoticeScope notices(player, 0);
    EXPECT_EQ(player->reportViolations(), 0);
    EXPECT_EQ(player->localFileNoticeAllowed(), 0);
  }
  EXPECT_EQ(player->reportViolations(), report);
  EXPECT_EQ(player->localFileNoticeAllowed(), notice);
  {
    PlayerUIScope ui(player);
    EXPECT_TRUE(player->currentContext()->isPrivileged());
  }
  expectWords(context, context, "the player-UI scope ended");
}

TEST_F(SecurityScopesTest, TimelinesAndDisplayHostsEnterTheirContexts) {
  SecurityContext* context = make("http://t.example/t.swf");
  FakeTimeline timeline("t");
  timeline.context = context;
  {
    SecurityContextScope scope(player, &timeline);
    expectWords(context, context, "the timeline's script object's context");
  }
  FakeTimeline bare("bare");
  SecurityContextScope none(player, &bare);
  EXPECT_FALSE(none.entered());

  // This host hides the fixture's member of the same name. Its player starts null for the refusal
  // case and is then set on the same object for the working one.
  struct Host : CombinedDisplayHost {
    CorePlayer* securityPlayer() override { return player; }
    CorePlayer* player = nullptr;
  } host;
  {
    SecurityContextScope scope(&host, context);
    EXPECT_FALSE(scope.entered()) << "a host without a player enters nothing";
  }
  host.player = player;
  {
    SecurityContextScope scope(&host, context);
    expectWords(context, context, "through the display host");
    // The clear scope is declared after the entering one and so ends first, putting context back
    // before the outer scope restores null.
    SecurityContextClearScope clear(&host);
    EXPECT_EQ(player->currentContext(), nullptr);
  }
  expectWords(nullptr, nullptr, "left");
}

}  // namespace
}  // namespace player::test
