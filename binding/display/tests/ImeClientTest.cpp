// The nine IME operations of an interactive object against a fake client
// whose answers come by name: type checks, a throwing client counting as
// one without an answer, the client let go where the protocol says, and the
// platform's busy text input and composition notice.
#include <string>

#include "binding/display/tests/DisplayFixture.h"
#include "binding/events/tests/InputEventFixtureBlock.h"

namespace velmora::test {
namespace {

// The platform side under the test's control: isBusy is set by hand, and each composition notice
// is recorded in order. It reports no clauses, so the client is handed null for them.
struct FakeTextInput final : PlatformTextInput {
  bool busy() override { return isBusy; }
  void compositionNotification(bool hasClient) override { notices.push_back(hasClient); }
  std::span<const CompositionClause> compositionClauses() override { return {}; }
  bool isBusy = false;
  std::vector<bool> notices;
};

// Puts a client state of the test's own behind the seams that the operations consult. Calls to the
// client are answered from a table keyed by member name, so a test describes a client by filling
// in answers.
class ImeClientTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    inCore([&] {
      state.emplace(gc, &input);
      seams().ime = &*state;
    });
  }
  // Undoes SetUp in reverse: the seam is cleared before the state it points to is destroyed, and
  // both happen while the base fixture's core still exists.
  void TearDown() override {
    inCore([&] {
      seams().ime = nullptr;
      state.reset();
      fixtures.release();
    });
    DisplayTest::TearDown();
  }
  // A client object: the answers are the fake's, the object only has to exist.
  ScriptObject* client() {
    const Atom made = top->objectClass()->construct(0, nullptr);
    return static_cast<ScriptObject*>(atomPtr(made));
  }
  // Replaces an earlier answer of the same name and ignores the arguments. Tests that check the
  // arguments store their own function in the table instead.
  void answer(const char* name, Atom value) {
    seams().answers[name] = [value](std::span<const Atom>) { return value; };
  }
  // An answer that throws a script error.
  void throwing(const char* name) {
    seams().answers[name] = [this](std::span<const Atom>) -> Atom { top->throwArgumentError(2004); };
  }

  // Declared before state, which keeps a pointer to it, so that it is destroyed after it.
  FakeTextInput input;
  std::optional<ImeClientState> state;
  InputEventFixtureBlock fixtures;  // for its input-method client class
};

TEST_F(ImeClientTest, RangesAreTypeCheckedAndErrorsAnswerMinusOne) {
  // The answers are set by a function because making atoms needs the core, which is entered anew
  // for each case. start and end are what the call must leave in its out parameters.
  struct Case {
    const char* name;
    std::function<void()> answers;
    bool result;
    int32_t start, end;
  } cases[] = {
      {"start 3, end 3",
       [this] {
         answer("compositionStartIndex", makeIntAtom(3));
         answer("compositionEndIndex", makeIntAtom(3));
       },
       false, 3, 3},
      {"start -1",
       [this] {
         answer("compositionStartIndex", makeIntAtom(-1));
         answer("compositionEndIndex", makeIntAtom(4));
       },
       false, -1, 4},
      {"start 2, end 5",
       [this] {
         answer("compositionStartIndex", makeIntAtom(2));
         answer("compositionEndIndex", makeIntAtom(5));
       },
       true, 2, 5},
      {"a Number is no integer",
       [this] {
         answer("compositionStartIndex", core->doubleToAtom(2.5));
         answer("compositionEndIndex", makeIntAtom(5));
       },
       false, -1, -1},
      {"a throwing getter",
       [this] {
         answer("compositionStartIndex", makeIntAtom(2));
         // The start has already been answered with 2 by then, and the caller must still get -1
         // for both, not half a range.
         throwing("compositionEndIndex");
       },
       false, -1, -1},
  };
  for (const Case& c : cases) {
    inCore([&] {
      // The fixture is shared by the cases, so answers left from the previous one would otherwise
      // stand in for a missing one.
      seams().answers.clear();
      ContainerObject* o = object(stageNode());
      state->setClient(client());
      c.answers();
      int32_t start = 0, end = 0;
      // The outer check shows that a script error thrown by the client does not reach the caller;
      // the inner one checks the result.
      EXPECT_EQ(error([&] { EXPECT_EQ(o->getCompositionRange(&start, &end), c.result) << c.name; }), "");
      EXPECT_EQ(start, c.start) << c.name;
      EXPECT_EQ(end, c.end) << c.name;
    });
  }
}

TEST_F(ImeClientTest, SelectionRangeIsOrderedAndNeedsAClient) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    int32_t anchor = 0, active = 0;
    // Starts as true so that the false below must have been written by the call.
    bool hasClient = true;
    // No client, and nobody listens to supply one through the IMEEvent.
    EXPECT_FALSE(o->getSelectionRange(&anchor, &active, &hasClient));
    EXPECT_EQ(anchor, -1);
    EXPECT_FALSE(hasClient);

    state->setClient(client());
    // The anchor lies after the active end, as in a selection made backwards. The caller gets the
    // two in ascending order, 2 and 7.
    answer("selectionAnchorIndex", makeIntAtom(7));
    answer("selectionActiveIndex", makeIntAtom(2));
    EXPECT_TRUE(o->getSelectionRange(&anchor, &active, &hasClient));
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(active, 7);
    EXPECT_TRUE(hasClient);

    // The client is still set, yet a busy platform input makes the object answer as if there were
    // none.
    input.isBusy = true;
    EXPECT_FALSE(o->getSelectionRange(&anchor, &active, &hasClient));
    EXPECT_FALSE(hasClient);
  });
}

// A listener of "imeStartComposition" sets the event's imeClient; the
// object's reader finds it in the event's private slot after the dispatch.
TEST_F(ImeClientTest, AListenerSuppliesTheClientThroughTheIMEEvent) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* o = object(stageNode());
    ScriptObject* supplied =
        pin(top->constructWithSignature(fixtures.classNamed(core, top, domainEnv, "FakeImeClient")));
    int heard = 0;
    // Assigns the property as a script would, so the client takes the route through the event and
    // not through setClient.
    ScriptObject* supplier = listener([&](EventObject* e) {
      ++heard;
      top->setPublicProperty(e->asAtom(), "imeClient", supplied->asAtom());
    });
    ASSERT_TRUE(o->addEventListener(str("imeStartComposition"), supplier->asAtom(), false, 0, false));
    answer("selectionAnchorIndex", makeIntAtom(1));
    answer("selectionActiveIndex", makeIntAtom(4));
    int32_t anchor = 0, active = 0;
    bool hasClient = false;
    EXPECT_TRUE(o->getSelectionRange(&anchor, &active, &hasClient));
    EXPECT_TRUE(hasClient);
    // The very object the listener supplied is kept in the state, which is why the second request
    // finds it without dispatching.
    EXPECT_EQ(state->client(), supplied);
    EXPECT_EQ(active, 4);
    EXPECT_TRUE(o->getSelectionRange(&anchor, &active, &hasClient));
    EXPECT_EQ(heard, 1) << "the kept client is asked again without a second event";
  });
}

// The start event is an IMEEvent of its type only (neither bubbling nor
// cancelable); a start asked for while one runs is refused, and nothing is
// built while nobody on the path listens.
TEST_F(ImeClientTest, ANestedCompositionStartIsRefused) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* o = object(stageNode());
    // With no listener registered the dispatch reports false.
    EXPECT_FALSE(o->dispatchImeStartComposition(&*state));
    std::vector<std::string> seen;
    ScriptObject* nested = listener([&](EventObject* e) {
      seen.push_back(std::string(e->bubbles() ? "bubbles" : "stays") +
                     (e->cancelable() ? " cancelable" : ""));
      // Runs while the outer dispatch is still in progress. If it were let through, this listener
      // would be entered again and seen would grow beyond two entries.
      seen.push_back(o->dispatchImeStartComposition(&*state) ? "nested ran" : "nested refused");
    });
    ASSERT_TRUE(o->addEventListener(str("imeStartComposition"), nested->asAtom(), false, 0, false));
    o->dispatchImeStartComposition(&*state);
    EXPECT_EQ(seen, (std::vector<std::string>{"stays", "nested refused"}));
    // The mark that refuses nested starts must be cleared afterwards, or later starts would be
    // refused as well. The listener set no imeClient, so the state has no client either.
    EXPECT_FALSE(state->startingComposition);
    EXPECT_EQ(state->client(), nullptr);
  });
}

TEST_F(ImeClientTest, TextInRangeTakesANonEmptyStringElseLetsTheClientGo) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    std::u16string text = u"old";
    state->setClient(client());
    seams().answers["getTextInRange"] = [&](std::span<const Atom> arguments) {
      EXPECT_EQ(arguments.size(), 2u);
      EXPECT_EQ(atomToInt32(arguments[0]), 1);
      return str("abc")->asAtom();
    };
    EXPECT_TRUE(o->getTextInRange(1, 4, &text));
    EXPECT_EQ(text, u"abc");
    EXPECT_NE(state->client(), nullptr);
    // An empty string counts as no answer: the call returns false, leaves the caller's text at
    // "abc" and drops the client.
    answer("getTextInRange", str("")->asAtom());
    EXPECT_FALSE(o->getTextInRange(1, 4, &text));
    EXPECT_EQ(text, u"abc");
    EXPECT_EQ(state->client(), nullptr);
  });
}

TEST_F(ImeClientTest, TextBoundsComeFromARectangleInWholePixels) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    state->setClient(client());
    ClassClosure* cls = top->getClassById(p::cls::Rectangle);
    ScriptObject* rect = pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    // Edges are rounded after adding the size, ties to even: x gives 0.5 to 0 and 0.5 + 1 = 1.5 to
    // 2, while y gives 1.5 to 2 and 2.5 to 2. A width of 1 therefore becomes 2 and a height of 1
    // becomes 0.
    for (auto [name, value] : {std::pair{"x", 0.5}, {"y", 1.5}, {"width", 1.0}, {"height", 1.0}})
      top->setPublicProperty(rect->asAtom(), name, core->doubleToAtom(value));
    answer("getTextBounds", rect->asAtom());
    player::SRECT bounds{};
    EXPECT_TRUE(o->getTextBounds(0, 1, &bounds));
    EXPECT_EQ(bounds.xmin, 0);
    EXPECT_EQ(bounds.xmax, 2);
    EXPECT_EQ(bounds.ymin, 2);
    EXPECT_EQ(bounds.ymax, 2);
    // A plain object is no Rectangle and is refused, whatever properties it might have.
    answer("getTextBounds", client()->asAtom());
    EXPECT_FALSE(o->getTextBounds(0, 1, &bounds));
    answer("verticalTextLayout", kTrueAtom);
    EXPECT_TRUE(o->isVerticalTextLayout());
    // The answer has to be the Boolean true; an integer 1 is not converted.
    answer("verticalTextLayout", makeIntAtom(1));
    EXPECT_FALSE(o->isVerticalTextLayout());
  });
}

TEST_F(ImeClientTest, CompositionCallsTheClientInsideTheMarkAndConfirmingLetsItGo) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* o = object(stageNode());
    const int& textInputs = *countHeard(o, "textInput");

    // Without a client the platform hears of none.
    o->updateComposition(u"ka", 0, 2);
    EXPECT_EQ(input.notices, std::vector<bool>{true});

    state->setClient(client());
    seams().answers["updateComposition"] = [&](std::span<const Atom> arguments) {
      EXPECT_EQ(text(atomToString(core, arguments[0])), "ka");
      EXPECT_EQ(arguments[1], kNullObjectAtom);
      EXPECT_EQ(atomToInt32(arguments[3]), 2);
      return kUndefinedAtom;
    };
    o->updateComposition(u"ka", 0, 2);
    // While the platform input is busy the update does not reach the client, so the list of calls
    // below holds a single updateComposition.
    input.isBusy = true;
    o->updateComposition(u"ka", 0, 2);
    input.isBusy = false;
    EXPECT_FALSE(state->inClientCall);

    answer("confirmComposition", kUndefinedAtom);
    // Confirming dispatches one textInput event and lets the client go, so the repeated call finds
    // none and dispatches nothing.
    o->confirmComposition(u"ka", false);
    EXPECT_EQ(state->client(), nullptr);
    EXPECT_EQ(textInputs, 1);
    EXPECT_FALSE(core->imeConfirmingComposition);
    o->confirmComposition(u"ka", false);
    EXPECT_EQ(textInputs, 1) << "no client: nothing confirmed";
    // The suffix shows that updateComposition ran with the in-call mark set and confirmComposition
    // without it.
    EXPECT_EQ(seams().calls, (std::vector<std::string>{"updateComposition (in call)", "confirmComposition"}));

    // insertText is refused while one runs.
    core->imeInsertingText = true;
    EXPECT_FALSE(o->insertText(u"x"));
    EXPECT_EQ(textInputs, 1);
    core->imeInsertingText = false;
    // The client was let go above and the event is still dispatched, so insertText does not depend
    // on one. Its mark is cleared again on return.
    o->insertText(u"x");
    EXPECT_EQ(textInputs, 2);
    EXPECT_FALSE(core->imeInsertingText);
  });
}

}  // namespace
}  // namespace velmora::test
