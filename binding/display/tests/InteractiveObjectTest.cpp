// InteractiveObject's tab order, focus rectangle and classic flags, and the
// container's tabChildren: a change event only when the value changed, the
// classic store written even when it did not.
#include "binding/display/tests/DisplayFixture.h"
#include "player/services/tests/MemoryFileManager.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// Calls the display natives on script objects and compares their answers, the errors they throw
// and what the fixture's seams recorded. ofClass supplies an object where the script class decides
// the outcome; object(...) serves where it does not. The tests call C++ methods directly, apart
// from the last, which goes through script property access. Checks inside a test build on the
// state left by earlier ones, so their order matters.
class InteractiveObjectTest : public DisplayTest {
 protected:
  // Argument array for construct(0, ...): slot 0 carries the receiver and the count of 0 leaves it
  // out, so one slot is enough.
  Atom receiver[1] = {kNullObjectAtom};
  // A display object of the class's vtable with the container's native type.
  ContainerObject* ofClass(uint32_t classId) {
    VTable* ivtable = top->getClassById(classId)->instanceVTable();
    auto* made = pin(ScriptObject::createSized<ContainerObject>(ivtable, ivtable,
                                                                top->getClassById(classId)->prototypePtr()));
    // The core object has to be bound first, because the next line reads it back through
    // coreObject() to put it on the display list.
    made->bindCoreObject(node());
    list->insertChildAt(stageNode(), made->coreObject(), 1000, false);
    return made;
  }
};

TEST_F(InteractiveObjectTest, TabIndexDispatchesOnlyOnChange) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* o = object(stageNode());
    // Bound as a reference so that the later checks see the counter move; a copy would stay at its
    // first value.
    const int& changes = *countHeard(o, "tabIndexChange");
    EXPECT_EQ(o->tabIndex(), -1);
    EXPECT_EQ(error([&] { o->setTabIndex(5); }), "");
    // Repeats the stored value: no error and no second event, hence the count of 1 below.
    EXPECT_EQ(error([&] { o->setTabIndex(5); }), "");
    EXPECT_EQ(o->tabIndex(), 5);
    EXPECT_EQ(changes, 1);
    // -1 is also the initial value and may be set back. Going from 5 to -1 is a change, so the
    // count reaches 2.
    EXPECT_EQ(error([&] { o->setTabIndex(-1); }), "");
    EXPECT_EQ(o->tabIndex(), -1);
    EXPECT_EQ(changes, 2);
    // The range check comes before the store: -2 throws with the property name and the value, and
    // the next read still gives -1.
    EXPECT_EQ(error([&] { o->setTabIndex(-2); }), "RangeError 2027: 2027:tabIndex|-2|");
    EXPECT_EQ(o->tabIndex(), -1);
  });
}

TEST_F(InteractiveObjectTest, FocusRectStoresTrueFalseOrNothing) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    struct Case {
      const char* name;
      Atom value;
      // The property has three states. The Number 1 reads back as false, so the setter does not go
      // by truthiness; null and undefined both read back as null.
      Atom readBack;
    } cases[] = {
        {"true", kTrueAtom, kTrueAtom},
        {"the Number 1", core->doubleToAtom(1), kFalseAtom},
        {"null", kNullObjectAtom, kNullObjectAtom},
        {"false", kFalseAtom, kFalseAtom},
        {"undefined", kUndefinedAtom, kNullObjectAtom},
    };
    EXPECT_EQ(o->focusRect(), kNullObjectAtom);
    // The cases run on one object, and each expected result differs from the one before it (null
    // at first, then true, false, null, false, null), so a setter that ignored its argument would
    // fail at once.
    for (const Case& c : cases) {
      o->setFocusRect(c.value);
      EXPECT_EQ(o->focusRect(), c.readBack) << c.name;
    }
  });
}

// A Sprite answers buttonMode until its timeline says otherwise; setting the
// current value writes the variable and dispatches nothing.
TEST_F(InteractiveObjectTest, TabEnabledFallsBackOnButtonModeForSprites) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* sprite = ofClass(p::cls::Sprite);
    ContainerObject* plain = object(stageNode());
    const int& changes = *countHeard(sprite, "tabEnabledChange");
    // Both objects get the same flag, so the different answers below come from the class alone.
    sprite->setDisplayFlag(DisplayObject::kButtonMode, true);
    plain->setDisplayFlag(DisplayObject::kButtonMode, true);
    EXPECT_TRUE(sprite->tabEnabled());
    EXPECT_FALSE(plain->tabEnabled());
    // The stored false now outranks the button mode flag, which is still set. The event is due
    // because the answer went from true to false, though nothing had been stored before.
    sprite->setTabEnabled(false);
    EXPECT_FALSE(sprite->tabEnabled());
    EXPECT_EQ(changes, 1);
    sprite->setTabEnabled(false);
    EXPECT_EQ(changes, 1);
    // Two calls, two writes, one event: the second setTabEnabled(false) still reached the classic
    // store.
    EXPECT_EQ(seams().flagWrites, 2);
    EXPECT_EQ(seams().flags.at({sprite->coreObject(), "tabEnabled"}), false);
  });
}

TEST_F(InteractiveObjectTest, TabChildrenDefaultsToTrueAndRefusesTextLines) {
  inCore([&] {
    auto code = runAs(ownContext);
    ContainerObject* o = object(stageNode());
    const int& changes = *countHeard(o, "tabChildrenChange");
    EXPECT_TRUE(o->tabChildren());
    // The default already answers true, so storing true is no change and the count stays 0.
    o->setTabChildren(true);
    EXPECT_EQ(changes, 0);
    o->setTabChildren(false);
    EXPECT_FALSE(o->tabChildren());
    EXPECT_EQ(changes, 1);
    ContainerObject* line = ofClass(p::cls::TextLine);
    // A TextLine refuses the setter with an error, yet its getter still answers the default true.
    EXPECT_EQ(error([&] { line->setTabChildren(false); }), "ArgumentError 2004: 2004:||");
    EXPECT_TRUE(line->tabChildren());
  });
}

TEST_F(InteractiveObjectTest, ContextMenuQueriesGoToTheFocusedTextField) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    EXPECT_FALSE(o->textCanCut());
    // Copy is the one of the four clipboard queries that answers true here, so mixing it up with
    // another one shows.
    EXPECT_TRUE(o->textCanCopy());
    EXPECT_FALSE(o->textCanPaste());
    EXPECT_FALSE(o->textCanClear());
    EXPECT_TRUE(o->isRichTextEditor());
    EXPECT_EQ(text(o->editString(str("EDIT__CUT"))), "text of EDIT__CUT");
    o->setContextMenuOwner();
    EXPECT_EQ(seams().menuOwner, o);

    // The event's stage position in whole pixels, truncated.
    ScriptObject* event =
        pin(static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, receiver))));
    // A plain Object will do as the event, since the position is found through its public stageX
    // and stageY. 10.9 gives 10 and -2.5 gives -2; rounding down would give -3.
    top->setPublicProperty(event->asAtom(), "stageX", core->doubleToAtom(10.9));
    top->setPublicProperty(event->asAtom(), "stageY", core->doubleToAtom(-2.5));
    EXPECT_EQ(text(o->textLinkAtMouse(event)), "event:link");
    EXPECT_EQ(seams().linkX, 10);
    EXPECT_EQ(seams().linkY, -2);
    EXPECT_EQ(error([&] { o->textLinkAtMouse(nullptr); }), "TypeError 2007: 2007:event||");

    ClassClosure* cls = top->getClassById(p::cls::InteractiveObject);
    // Created without bindCoreObject, so there is no core object behind it. The rich text query
    // then answers false, where the bound object above answered true, and the accessibility
    // property still stores and returns its object.
    auto* unbound =
        pin(static_cast<InteractiveObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_FALSE(unbound->isRichTextEditor());
    unbound->setAccessibilityImplementation(event);
    EXPECT_EQ(unbound->accessibilityImplementation(), event);
    unbound->setAccessibilityImplementation(nullptr);
  });
}

// The base seam answers from the resource file of the application folder's
// bundle: the found key's text, "" for a key the file lacks, for a null key
// and while there is no readable file (looked for again on the next ask).
TEST_F(InteractiveObjectTest, EditStringsComeFromTheApplicationResourceFile) {
  auto* files = static_cast<player::test::MemoryFileManager*>(globals.fileManager());
  ASSERT_NE(files, nullptr);
  globals.configurationDirectory().setUtf8("/app");
  inCore([&] {
    DisplayScriptSeams& base = seams();
    // The qualified name calls the base class's own editString without virtual dispatch, so the
    // fixture's "text of ..." answer does not get in the way.
    auto ask = [&](String* key) { return text(base.DisplayScriptSeams::editString(core, key)); };
    EXPECT_EQ(ask(str("EDIT__CUT")), "");
    // The closing asf tag is left out. The wanted entry is complete, but the file as a whole does
    // not parse, so the answer stays empty.
    files->files["/app/Resources/ContentUIText.xml"] = "<asf><str name=\"EDIT__CUT\"><val>Couper</val></str>";
    EXPECT_EQ(ask(str("EDIT__CUT")), "");
    // Replaces the broken file under the same path; the next ask must read it anew, so the earlier
    // failures may not be remembered. \xC3\xA9 is the UTF-8 form of é and has to come through
    // intact.
    files->files["/app/Resources/ContentUIText.xml"] =
        "<asf><str name=\"EDIT__CUT\"><val>Couper</val></str><str name=\"EDIT__COPY\"><val>Copi\xC3\xA9</val>"
        "</str></asf>";
    EXPECT_EQ(ask(str("EDIT__CUT")), "Couper");
    EXPECT_EQ(ask(str("EDIT__COPY")), "Copi\xC3\xA9");
    EXPECT_EQ(ask(str("EDIT__PASTE")), "");
    // Keys are compared with case: the lower-case spelling finds nothing.
    EXPECT_EQ(ask(str("edit__cut")), "");
    EXPECT_EQ(ask(nullptr), "");
  });
}

TEST_F(InteractiveObjectTest, MouseFlagsAreSetAtConstruction) {
  inCore([&] {
    ContainerObject* o = object(stageNode());
    EXPECT_TRUE(o->mouseEnabled());
    EXPECT_TRUE(o->mouseChildren());
    EXPECT_FALSE(o->doubleClickEnabled());
    o->setDoubleClickEnabled(true);
    o->setMouseChildren(false);
    // Compares the whole word, so a further bit set at construction would fail here too.
    EXPECT_EQ(o->displayFlags(), DisplayObject::kMouseEnabled | DisplayObject::kDoubleClickEnabled);
  });
}

// The one-field accessors and the display forwarders as script reaches them,
// through their thunks: each value set reads back, and the three mouse flags
// of a display object are bits of one word that each setter leaves to the
// others.
TEST_F(InteractiveObjectTest, SimpleAccessorsRoundTripThroughTheirThunks) {
  run([&] {
    auto code = runAs(ownContext);
    auto made = [&](uint32_t classId) {
      return pin(top->constructWithSignature<"s">(top->getClassById(classId), "change"));
    };
    // The cases below pick these by position, so a new event belongs at the end of the array.
    ScriptObject* const events[] = {made(p::cls::MouseEvent), made(p::cls::TouchEvent),
                                    made(p::cls::GestureEvent), made(p::cls::PressAndTapGestureEvent),
                                    made(p::cls::KeyboardEvent)};
    ScriptObject* sound = pin(top->constructWithSignature(top->getClassById(p::cls::SoundTransform)));
    ContainerObject* display = object(stageNode());
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    display->coreObject()->setMatrix(identity);
    const struct {
      ScriptObject* receiver;
      const char* name;
      double value;
    } cases[] = {
        {events[0], "localX", 12.5},    {events[0], "localY", -3.25}, {events[1], "localX", 0.125},
        {events[1], "localY", 7},       {events[2], "localX", -1.5},  {events[2], "localY", 99},
        {events[3], "tapLocalX", 4.75}, {events[3], "tapLocalY", -8}, {events[4], "charCode", 65},
        {events[4], "ctrlKey", 1},      {events[4], "altKey", 1},     {events[4], "shiftKey", 1},
        {events[4], "commandKey", 1},   {display, "x", 7.5},          {display, "y", -2},
        {display, "rotation", 30},      {display, "scaleX", 2},       {display, "alpha", 0.5},
        {display, "visible", 0},        {display, "mouseEnabled", 0}, {display, "doubleClickEnabled", 1},
        {display, "mouseChildren", 0},  {display, "mouseEnabled", 1}, {sound, "volume", 0.25},
        {sound, "leftToLeft", -0.5},    {sound, "leftToRight", 3},    {sound, "rightToRight", 0.75},
        {sound, "rightToLeft", 1e-9},
    };
    for (const auto& c : cases) {
      // The current value tells the property's type: a Boolean one is given true or false, another
      // a Number. That lets the table hold plain doubles, with 1 and 0 standing for true and
      // false.
      const Atom before = top->getPublicProperty(c.receiver->asAtom(), c.name);
      const Atom value =
          atomIsBoolean(before) ? (c.value ? kTrueAtom : kFalseAtom) : core->doubleToAtom(c.value);
      top->setPublicProperty(c.receiver->asAtom(), c.name, value);
      // The comparison is exact, with Booleans converted back to 1 or 0, so a value added to the
      // table must survive storage without rounding.
      EXPECT_EQ(atomToNumber(top->getPublicProperty(c.receiver->asAtom(), c.name)), c.value) << c.name;
    }
    // mouseEnabled went to 0 before the other two flags were set and back to 1 after them, so the
    // final word also shows that its setter kept their bits.
    EXPECT_EQ(display->displayFlags(), DisplayObject::kMouseEnabled | DisplayObject::kDoubleClickEnabled)
        << "mouseChildren cleared its bit only";
  });
}

}  // namespace
}  // namespace velmora::test
