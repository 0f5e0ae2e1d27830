// The Date class object and its instances: construction from no argument,
// a text, a time value or calendar fields; calling gives the current time
// as text; the prototype is an invalid date; the field setters' argument
// runs (a NaN stops the conversion, an infinite field invalidates); the
// getters on an invalid date; _setTime's clipping and the debug text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateText.h"
#include "vm/builtins/tests/DateFixture.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/ClassObjectFixture.h"

namespace velmora::test {
namespace {

using platform::test::ZoneScope;

// Builds a working Date class by hand on the class-object fixture and drives it as the engine
// would, through construct, call, createInstance and the native field functions. SetUp makes the
// instance and class sides and links them. After that construct() goes through argument
// conversion, while at() starts from a bare time value. Most results depend on the local zone, so
// tests that read or print local time open a ZoneScope first. Arguments that raise when converted
// show how far each conversion run gets.
class DateClassTest : public ClassObjectTest {
 protected:
  // The class traits point at the instance traits and the class vtable at the instance vtable
  // before DateClass is made, because that vtable is the only thing its constructor receives.
  void SetUp() override {
    ClassObjectTest::SetUp();
    finish();
    Traits* dateT = type("Date", kBuiltinDate, nullptr, sizeof(DateObject));
    dateT->setFlag(Traits::kDynamic);
    Traits* ctraits =
        hold(Traits::create(pool, nullptr, sizeof(DateClass), sizeof(DateClass), nullptr, kTraitsClass));
    ctraits->setName(core->internLatin1("Date$"));
    ctraits->itraits = dateT;
    VTable* cvt = linked(ctraits, nullptr);
    cvt->ivtable = linked(dateT, nullptr);
    dateClass = hold(new (gc) DateClass(cvt));
    // The fixture keeps the class in a plain pointer member, which does not count as a reference,
    // so the count is raised by hand.
    gc::rcIncrement(dateClass);
    objectVTable = linked(type("Object", kBuiltinObject, nullptr, sizeof(ScriptObject)), nullptr);
  }

  Atom num(double d) { return core->doubleToAtom(d); }
  Atom str(const char* s) { return core->internLatin1(s)->asAtom(); }
  // An object without valueOf or toString: converting it raises.
  Atom unconvertible() { return hold(ScriptObject::createPlain(objectVTable, nullptr))->asAtom(); }

  // Slot 0 is the receiver and is left out of the count: three calendar fields become a vector of
  // four atoms with an argc of 3. The vector is taken by value, so the insertion does not touch
  // the caller's table.
  DateObject* construct(std::vector<Atom> args) {
    args.insert(args.begin(), kNullObjectAtom);
    const Atom made = dateClass->construct(int32_t(args.size() - 1), args.data());
    return hold(static_cast<DateObject*>(atomPtr(made)));
  }
  DateObject* at(double t) { return hold(dateClass->newDate(t)); }

  DateClass* dateClass = nullptr;
  VTable* objectVTable = nullptr;
};

TEST_F(DateClassTest, ConstructTable) {
  ZoneScope zone("EST5");
  // EST5 has no daylight rule, so a local reading is the same reading in UTC plus five hours on
  // any date: midnight of 1 January 2000 is 05:00 UTC.
  const double west = 5 * kMsPerHour;
  struct Case {
    const char* what;
    std::vector<Atom> args;
    double expected;
  } cases[] = {
      {"year and month: local midnight of the first", {num(2000), num(0)}, utcValue(2000, 0, 1) + west},
      {"beyond the valid range", {num(300000), num(0)}, kNaN},
      {"a text that is no date", {str("abc")}, kNaN},
      {"a NaN time value", {num(kNaN)}, kNaN},
      {"a time value is clipped", {num(1.9)}, 1},
      {"a date text", {str("Jan 1 1970 UTC")}, 0},
      {"a two-digit year", {num(99), num(11), num(31)}, utcValue(1999, 11, 31) + west},
      {"more than seven arguments",
       {num(2000), num(0), num(2), num(3), num(4), num(5), num(6), unconvertible()},
       utcValue(2000, 0, 2, 3, 4, 5, 6) + west},
  };
  // The row with eight arguments ends in an object that raises when converted, so it passes only
  // if conversion stops after the seventh.
  for (const Case& c : cases) {
    DateObject* date = construct(c.args);
    EXPECT_TRUE(sameTimeValue(date->value(), c.expected)) << c.what << ": " << date->value();
    EXPECT_EQ(date->vtable, dateClass->instanceVTable());
    EXPECT_EQ(date->delegate, dateClass->prototypePtr());
  }
  EXPECT_EQ(Utf8StringCopy(construct({str("abc")})->toText(kDateTextFull)).c_str(),
            std::string("Invalid Date"));
  // The clock is read before and after the construction, so the new value must fall between the
  // two readings.
  const double before = currentTimeValue();
  const double now = construct({})->value();
  EXPECT_GE(now, before);
  EXPECT_LE(now, currentTimeValue());
}

TEST_F(DateClassTest, CallingGivesTheCurrentTimeAsText) {
  ZoneScope zone("Europe/Berlin");
  // The argument 0 would mean 1970 if it were used as a time value; the bounds below hold only if
  // call ignores it.
  Atom argv[2] = {kNullObjectAtom, num(0)};
  // The text has no milliseconds, so the lower bound is cut to the second. If the clock shows
  // 12345, the text reads back as 12000, which is below 12345 but not below the floored 12000.
  const double before = std::floor(currentTimeValue() / 1000) * 1000;
  const Atom text = dateClass->call(1, argv);
  ASSERT_TRUE(atomIsString(text));
  const double read = parseDateString(static_cast<String*>(atomPtr(text)));
  EXPECT_GE(read, before) << "the full form reads back to the second";
  EXPECT_LE(read, currentTimeValue());
}

TEST_F(DateClassTest, PrototypeIsAnInvalidDateAndNewInstancesStartNow) {
  // The dynamic cast shows that the prototype is itself a DateObject and not a plain object.
  auto* prototype = dynamic_cast<DateObject*>(dateClass->prototypePtr());
  ASSERT_NE(prototype, nullptr);
  EXPECT_TRUE(std::isnan(prototype->value()));
  const double before = currentTimeValue();
  // createInstance runs here without construct, so the value checked is the one an instance has
  // before any argument is applied.
  auto* fresh =
      static_cast<DateObject*>(hold(dateClass->createInstance(dateClass->instanceVTable(), prototype)));
  EXPECT_GE(fresh->value(), before);
  EXPECT_EQ(fresh->delegate, prototype);
}

TEST_F(DateClassTest, SetterArgumentRuns) {
  ZoneScope zone("America/New_York");
  const double base = utcValue(2001, 4, 6, 7, 8, 9, 10);  // 03:08:09.010 EDT
  // Converting this object raises, so a row that holds it and still returns a value proves that
  // the run ended before reaching it.
  const Atom object = unconvertible();
  struct Case {
    const char* what;
    // The size of the code selects the first field, from 1 for the year to 7 for milliseconds, and
    // a negative sign selects UTC. Further arguments fill the following fields: code 5 with 30 and
    // 40 sets minutes and seconds.
    int32_t code;
    std::vector<Atom> args;
    double start, expected;
  } cases[] = {
      {"_setUTCMinutes(30, 40): minutes and seconds",
       -5,
       {num(30), num(40)},
       base,
       utcValue(2001, 4, 6, 7, 30, 40, 10)},
      {"_setMinutes(30, 40) in local time", 5, {num(30), num(40)}, base, utcValue(2001, 4, 6, 7, 30, 40, 10)},
      {"_setUTCSeconds with five: the run stops at milliseconds",
       -6,
       {num(1), num(2), object, object, object},
       base,
       utcValue(2001, 4, 6, 7, 8, 1, 2)},
      {"_setHours(1) in local time", 4, {num(1)}, base, utcValue(2001, 4, 6, 5, 8, 9, 10)},
      {"_setUTCHours with a NaN: invalid, the rest not converted",
       -4,
       {num(4), num(kNaN), object},
       base,
       kNaN},
      {"_setUTCHours(Infinity) invalidates", -4, {num(kInfinity)}, base, kNaN},
      {"_setUTCHours with an infinity: invalid, the rest not converted",
       -4,
       {num(4), num(-kInfinity), object},
       base,
       kNaN},
      {"no argument keeps the value", -4, {}, base, base},
      {"_setFullYear(2004) keeps the local day and time",
       1,
       {num(2004)},
       base,
       utcValue(2004, 4, 6, 7, 8, 9, 10)},
      {"_setUTCFullYear on an invalid date starts from 1970", -1, {num(2000)}, kNaN, utcValue(2000, 0, 1)},
      {"_setUTCMonth on an invalid date stays invalid", -2, {num(3)}, kNaN, kNaN},
      {"_setUTCDate(0): the last day of the month before",
       -3,
       {num(0)},
       base,
       utcValue(2001, 3, 30, 7, 8, 9, 10)},
      {"_setUTCMilliseconds(1000) carries into the seconds",
       -7,
       {num(1000)},
       base,
       utcValue(2001, 4, 6, 7, 8, 10)},
  };
  for (const Case& c : cases) {
    DateObject* date = at(c.start);
    // A call without arguments passes a null argv, so the setter must go by the count before it
    // reads anything.
    const Atom* argv = c.args.empty() ? nullptr : c.args.data();
    const double result = dateFieldSet(date, c.code, argv, uint32_t(c.args.size()));
    EXPECT_TRUE(sameTimeValue(result, c.expected)) << c.what << ": " << result;
    EXPECT_TRUE(sameTimeValue(date->value(), result)) << c.what << ": stored";
  }
  // A conversion that throws leaves the date as it was.
  DateObject* date = at(base);
  // The first argument converts and the second raises. The hour must not be written before the
  // whole run has been converted, or the date would be left half changed.
  const std::vector<Atom> args = {num(1), object};
  EXPECT_THROW(dateFieldSet(date, -4, args.data(), 2), RaisedError);
  EXPECT_EQ(date->value(), base);
}

TEST_F(DateClassTest, GettersAndNativesOfOneDate) {
  ZoneScope zone("America/New_York");
  DateObject* invalid = at(kNaN);
  // The same fields are reached by the template getter, the run-time getter and the native reader.
  // kLocalFields alone is the first local field, the year.
  const double nanFields[] = {
      invalid->getField<kDateYear>(),          invalid->getField<kDateMilliseconds>(),
      invalid->getField<kLocalFields>(),       invalid->getField<kDateTimezoneOffset>(),
      invalid->getField<kDateTimeValue>(),     invalid->valueOf(),
      invalid->get(kLocalFields + kDateHours), dateFieldRead(invalid, 3)};
  for (double field : nanFields) EXPECT_TRUE(std::isnan(field));

  // Noon UTC in January is 07:00 in New York. The offset counts minutes from local time to UTC, so
  // a zone west of Greenwich gives a positive 300.
  DateObject* date = at(utcValue(2024, 0, 15, 12));
  EXPECT_EQ(date->getField<kDateTimezoneOffset>(), 300);
  EXPECT_EQ(date->getField<kLocalFields + kDateHours>(), 7);
  EXPECT_EQ(date->getField<kDateHours>(), 12);
  EXPECT_EQ(date->get(kDateTimezoneOffset), 300);
  EXPECT_EQ(date->get(99), 0) << "unchecked: an unknown field reads 0";
  EXPECT_EQ(date->setTime(-0.0), 0);
  // -0.0 compares equal to 0, so the check above cannot tell them apart; only the sign bit shows
  // that the stored zero is positive.
  EXPECT_FALSE(std::signbit(date->valueOf()));
  EXPECT_EQ(date->setTime(-1.9), -1);
  EXPECT_TRUE(std::isnan(date->setTime(kMaxTimeValue + 1)));
  // The failed setTime also replaces the stored value, which was -1 until then.
  EXPECT_TRUE(std::isnan(date->valueOf()));
}

TEST_F(DateClassTest, DebugTextShowsTheDateAndTheAtom) {
  ZoneScope zone("UTC");
  DateObject* date = at(0);
  char address[24];
  // The address in the debug text is the tagged atom in hex, not the bare pointer. Sixteen digits
  // and the terminator fit in the buffer.
  std::snprintf(address, sizeof address, "%llx", static_cast<unsigned long long>(date->asAtom()));
  EXPECT_EQ(std::string(Utf8StringCopy(date->formatDebugName(core)).c_str()),
            std::string("<Thu Jan 1 00:00:00 GMT+0000 1970>@") + address);
  EXPECT_EQ(date->asAtom() & 1, 1u) << "the object tag is the low bit";
}

}  // namespace
}  // namespace velmora::test
