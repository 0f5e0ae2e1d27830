// The globalization natives called as script calls them on a player core:
// constructed with `new` (the compiled constructors call the private native
// ctor with every argument, defaults included), then the getters, setters
// and methods through their bindings. Shows the errors
// thrown as script errors of their classes (2007 with the parameter name,
// 1508, 1067, 1000), the status each call leaves, the current locale from
// the core's preferred languages, and the Vector.<String> and Object
// results.
#include "binding/globalization/GlobalizationClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "library/player/playerAbc/globalization/LocaleServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "base/tests/ExternalTool.h"
#include "platform/icu/IcuCollation.h"
#include "platform/icu/IcuDateFormat.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace g = player::globalization;

// Every error text is "id:" and its first argument; the user prefers
// German, so names that resolve to nothing fall back to de-DE.
struct GermanUser : test::TestCoreOperations {
  // The text "2007:%1" takes the error's first argument in place of %1, so a null "want" reads
  // "2007:want". With the class and id that error() puts in front, a test expects "TypeError 2007:
  // 2007:want". An error raised with the wrong parameter name therefore fails the comparison.
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1");
  }
  // The list is separated by semicolons, best choice first. The fallback rows below expect de-DE,
  // its first entry, so changing the order or the names here changes what an unresolvable name
  // such as "xx" gives.
  std::string preferredLanguages(PlayerAvmCore&) override { return "de-DE;en"; }
};

using test::text;

// Script errors are caught by wrapping the call in error(), which gives "Class id: message", or ""
// when nothing was thrown. Bodies that expect throws mostly run under inCore with such wraps,
// while those that expect none call straight from run. Objects shared between wraps are declared
// outside the lambdas and filled in the first one, under an ASSERT, so later rows do not work on a
// null object.
class GlobalizationClassesTest : public test::PlayerCoreTestWith<GermanUser> {
 protected:
  // Takes a length-carrying string, so text with a U+0000 in it or outside ASCII can be passed on
  // whole. The str helper starts from a C string, which ends at the first zero.
  String* str16(const std::u16string& s) { return core->newStringFromUtf16(s); }
  Atom atom(String* s) { return s ? s->asAtom() : kNullStringAtom; }

  // `new` of the class: the compiled constructor passes every argument,
  // defaults included, to the private native constructor.
  template <class... Args>
  Atom make(uint32_t classId, Args... args) {
    // The argument types choose how the values are passed, and arguments left out here are filled
    // in by the compiled constructor. A test that gives just a locale name is therefore also a
    // test of the default mode or styles.
    return top->constructWithSignature(top->getClassById(classId), args...)->asAtom();
  }
  // An instance as `new` allocates it, before any constructor has run.
  Atom unconstructed(uint32_t classId) {
    ClassClosure* cls = top->getClassById(classId);
    // Allocation needs just the instance vtable and the prototype. Since no constructor runs, no
    // service handle is opened, which is the state the compare test needs to see neutral results.
    return cls->createInstance(cls->vtable->ivtable, cls->prototypePtr())->asAtom();
  }
  Atom collator(const char* name, const char* mode) {
    // Each conditional has the type String*, even when the C string is null, so a null reaches the
    // native constructor as a null String. A bare nullptr would deduce a different argument type
    // in make.
    return make(p::cls::Collator, name ? str(name) : nullptr, mode ? str(mode) : nullptr);
  }
  Atom localeId(const char* name) { return make(p::cls::LocaleID, name ? str(name) : nullptr); }
  Atom stringTools(String* name) { return make(p::cls::StringTools, name); }

  // A null property becomes "(null)" and an empty string stays "", so a test can tell them apart:
  // an unopened collator has the locale "(null)", a parse without an amount has the currency
  // string "".
  std::string getText(Atom object, const char* property) {
    const Atom value = top->getPublicProperty(object, property);
    return atomIsNull(value) ? "(null)" : text(atomToString(core, value));
  }
  // Compares with the true atom itself, not with a truth test, so a number 1 or a non-empty string
  // from a getter would read as false.
  bool getBool(Atom object, const char* property) {
    return top->getPublicProperty(object, property) == kTrueAtom;
  }
  std::string status(Atom object) { return getText(object, "lastOperationStatus"); }
  // The argument types select the conversion, so a null String has to be passed as a typed String*
  // and not as a bare nullptr. Static methods go through here as well, with the class object in
  // place of an instance.
  template <class... Args>
  Atom call(Atom object, const char* method, Args... args) {
    return top->callMethodWithSignature(object, method, args...);
  }
  std::string callText(Atom object, const char* method) {
    return text(atomToString(core, call(object, method)));
  }

  ScriptObject* stringVector(std::vector<const char*> texts) {
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    // The vector gets its full length at creation and is then filled by index. With {"fr-CA",
    // "en"} it has length 2 and elements 0 and 1 are stored.
    ObjectVectorObject* vector =
        vectorClass->newVector(top->builtinClassAt(kStringClassId), uint32_t(texts.size()));
    for (uint32_t i = 0; i < texts.size(); ++i) vector->storeElement(i, str(texts[i])->asAtom());
    return vector;
  }
  std::vector<std::string> vectorTexts(Atom value) {
    EXPECT_TRUE(atomIsObject(value) && !atomIsNull(value));
    auto* vector = static_cast<ObjectVectorObject*>(atomPtr(value));
    // The element type is compared by class identity, so a vector of another element type fails
    // here even if its elements happen to be strings.
    EXPECT_EQ(vector->elementType(), top->builtinClassAt(kStringClassId)) << "a Vector.<String>";
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < vector->getLength(); ++i)
      texts.push_back(text(atomToString(core, vector->getUintProperty(i))));
    return texts;
  }
};

TEST_F(GlobalizationClassesTest, CollatorConstructorThrowsForNullNamesAndUnknownModes) {
  inCore([&] {
    // A null argument is a TypeError and an unknown mode an ArgumentError, both naming the
    // parameter. Mode names are matched exactly: "Matching" with a capital is refused like
    // "ordering". The last row shows that a good pair throws nothing.
    struct Case {
      const char* name;
      const char* mode;
      std::string error;
    } cases[] = {
        {nullptr, "sorting", "TypeError 2007: 2007:requestedLocaleIDName"},
        {"fr-FR", nullptr, "TypeError 2007: 2007:initialMode"},
        {"fr-FR", "ordering", "ArgumentError 1508: 1508:initialMode"},
        {"fr-FR", "Matching", "ArgumentError 1508: 1508:initialMode"},
        {"fr-FR", "sorting", ""},
    };
    // A null mode is printed as the word "null", because a null char pointer must not be streamed
    // as text.
    for (const Case& c : cases)
      EXPECT_EQ(error([&] { collator(c.name, c.mode); }), c.error) << (c.mode ? c.mode : "null");
  });
}

TEST_F(GlobalizationClassesTest, MatchingModeSetsEveryIgnoreFlagButNumericComparison) {
  run([&] {
    const Atom french = collator("fr-FR", "matching");
    for (const char* flag :
         {"ignoreCase", "ignoreDiacritics", "ignoreKanaType", "ignoreSymbols", "ignoreCharacterWidth"})
      EXPECT_TRUE(getBool(french, flag)) << flag;
    EXPECT_FALSE(getBool(french, "numericComparison"));
    EXPECT_EQ(status(french), "noError");
    EXPECT_EQ(getText(french, "requestedLocaleIDName"), "fr-FR");
    // The actual name is what the service resolved to, "fr", and it may be shorter than the
    // requested "fr-FR", which reads back unchanged. The status stays noError all the same.
    EXPECT_EQ(getText(french, "actualLocaleIDName"), "fr");
    // The two words differ in case and in both accents, so they are equal only when ignoreCase and
    // ignoreDiacritics both reach the service. With one of them missing the result would be false.
    EXPECT_EQ(call(french, "equals", str("resume"), str16(u"R\u00C9SUM\u00C9")), kTrueAtom);

    const Atom sorting = collator("fr-FR", "sorting");
    // This list leaves out ignoreKanaType and ignoreCharacterWidth, so the test makes no statement
    // about their values in "sorting" mode.
    for (const char* flag : {"ignoreCase", "ignoreDiacritics", "ignoreSymbols", "numericComparison"})
      EXPECT_FALSE(getBool(sorting, flag)) << flag;
    EXPECT_EQ(call(sorting, "equals", str("resume"), str16(u"R\u00C9SUM\u00C9")), kFalseAtom);
    // A locale name alone passes "sorting".
    const Atom byDefault = make(p::cls::Collator, str("fr-FR"));
    EXPECT_FALSE(getBool(byDefault, "ignoreCase"));
    EXPECT_EQ(call(byDefault, "equals", str("resume"), str16(u"R\u00C9SUM\u00C9")), kFalseAtom);
  });
}

TEST_F(GlobalizationClassesTest, SettersReportThroughTheStatusAndChangeTheOrder) {
  run([&] {
    const Atom english = collator("en-US", "sorting");
    // Without numeric comparison the texts differ first at '9' against '1', so "a9" sorts after
    // "a10" and the result is 1. With it the digit runs count as 9 and 10, and the same call gives
    // -1 below.
    EXPECT_EQ(atomToInt32(call(english, "compare", str("a9"), str("a10"))), 1);
    top->setPublicProperty(english, "numericComparison", kTrueAtom);
    EXPECT_EQ(status(english), "noError");
    EXPECT_TRUE(getBool(english, "numericComparison"));
    EXPECT_EQ(atomToInt32(call(english, "compare", str("a9"), str("a10"))), -1);

    top->setPublicProperty(english, "ignoreSymbols", kTrueAtom);
    // The setter reports unsupportedError through the status and throws nothing, yet the getter
    // then returns true. Script that needs to know whether the flag took effect has to read the
    // status, not the property.
    EXPECT_EQ(status(english), "unsupportedError");
    EXPECT_TRUE(getBool(english, "ignoreSymbols")) << "reads back set";
    top->setPublicProperty(english, "ignoreCase", kTrueAtom);
    // The status describes the last operation, so a setter that works replaces the
    // unsupportedError left by the one before it.
    EXPECT_EQ(status(english), "noError");
    EXPECT_EQ(call(english, "equals", str("ABC"), str("abc")), kTrueAtom);
  });
}

TEST_F(GlobalizationClassesTest, CompareAndEqualsGiveTheirNeutralResultsAndCheckNulls) {
  inCore([&] {
    // Declared outside error() because the collator is made in one wrapped call and used by the
    // later ones.
    Atom english = kNullObjectAtom;
    ASSERT_EQ(error([&] { english = collator("en-US", "sorting"); }), "");
    struct Case {
      String* first;
      String* second;
      int32_t order;
      std::string error;
    } cases[] = {
        {str(""), str(""), 0, ""},
        {str("a"), str("b"), -1, ""},
        {str("b"), str("a"), 1, ""},
        {nullptr, str("b"), 0, "TypeError 2007: 2007:string1"},
        {str("a"), nullptr, 0, "TypeError 2007: 2007:string2"},
    };
    for (const Case& c : cases) {
      // Both start as undefined. In a row that throws, the assignments inside the lambdas do not
      // happen, which is why the value checks are skipped for rows with an expected error.
      Atom order = kUndefinedAtom, equal = kUndefinedAtom;
      EXPECT_EQ(error([&] { order = call(english, "compare", c.first, c.second); }), c.error);
      EXPECT_EQ(error([&] { equal = call(english, "equals", c.first, c.second); }), c.error);
      if (!c.error.empty()) continue;
      EXPECT_EQ(atomToInt32(order), c.order);
      // Ties the two methods together: equals must be true exactly in the rows where compare gives
      // 0.
      EXPECT_EQ(equal, c.order == 0 ? kTrueAtom : kFalseAtom);
    }
    // A collator whose native constructor never ran has no handle: the
    // status says so and the results are neutral.
    EXPECT_EQ(error([&] {
                const Atom unopened = unconstructed(p::cls::Collator);
                EXPECT_EQ(atomToInt32(call(unopened, "compare", str("a"), str("b"))), 0);
                EXPECT_EQ(status(unopened), "illegalArgumentError");
                EXPECT_EQ(getText(unopened, "actualLocaleIDName"), "(null)");
              }),
              "");
  });
}

TEST_F(GlobalizationClassesTest, UnknownNamesOnlySetTheStatusAndResolveToThePreferredLanguage) {
  run([&] {
    // An unresolvable name is not a script error. "xx" and "-en" fall back to de-DE with a
    // warning, while the empty name and one of 200 letters give de-DE with noError. "en-ZZ" keeps
    // its language and gets en-US with the milder usingFallbackWarning. The name with a U+0000
    // needs the explicit length 5, or the string would end after "en" before it reached the
    // constructor.
    struct Case {
      std::u16string name;
      const char* status;
      const char* actual;
    } cases[] = {
        {u"xx", "usingDefaultWarning", "de-DE"},
        {u"", "noError", "de-DE"},
        {u"-en", "usingDefaultWarning", "de-DE"},
        {std::u16string(200, u'e'), "noError", "de-DE"},
        {std::u16string(u"en\0US", 5), "noError", "en-US"},
        {u"en-ZZ", "usingFallbackWarning", "en-US"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.actual);
      const Atom object = make(p::cls::Collator, str16(c.name));
      EXPECT_EQ(status(object), c.status);
      EXPECT_EQ(getText(object, "actualLocaleIDName"), c.actual);
      // StringTools must resolve to the same locale as Collator. Its status is not compared here.
      const Atom tools = stringTools(str16(c.name));
      EXPECT_EQ(getText(tools, "actualLocaleIDName"), c.actual);
    }
  });
}

TEST_F(GlobalizationClassesTest, StringToolsMapsCaseInItsLocale) {
  inCore([&] {
    Atom turkish = kNullObjectAtom, english = kNullObjectAtom;
    ASSERT_EQ(error([&] {
                turkish = stringTools(str("tr"));
                english = stringTools(str("en-US"));
              }),
              "");
    // Turkish keeps dotted and dotless i apart: "i" goes up to U+0130 and U+0131 to "I", while "I"
    // goes down to U+0131 and U+0130 to "i". English maps both small letters to "I". The sharp s
    // becomes "SS", so a text of 6 units gives one of 7 and the result cannot be assumed to be as
    // long as the input.
    struct Case {
      Atom tools;
      const char* method;
      std::u16string input;
      std::u16string output;
    } cases[] = {
        {turkish, "toUpperCase", u"i\u0131I", u"\u0130II"},
        {turkish, "toLowerCase", u"i\u0131I\u0130", u"i\u0131\u0131i"},
        {english, "toUpperCase", u"i\u0131", u"II"},
        {english, "toUpperCase", u"stra\u00DFe", u"STRASSE"},
        {english, "toLowerCase", u"", u""},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(error([&] {
                  String* out = atomToString(core, call(c.tools, c.method, str16(c.input)));
                  // The comparison is made on the UTF-16 strings, and the converted text serves
                  // just for the message.
                  EXPECT_TRUE(out->equals(str16(c.output))) << c.method << " gave " << text(out);
                  EXPECT_EQ(status(c.tools), "noError");
                }),
                "");
    }
    // The cast gives the null the type String*, so the call reaches the null check of the method,
    // which names its parameter "s".
    EXPECT_EQ(error([&] { call(turkish, "toUpperCase", (String*)nullptr); }), "TypeError 2007: 2007:s");
    EXPECT_EQ(error([&] { stringTools(nullptr); }), "TypeError 2007: 2007:requestedLocaleIDName");
    // Read last, after the refused calls, to show that they left the existing object usable.
    EXPECT_EQ(error([&] { EXPECT_EQ(getText(turkish, "requestedLocaleIDName"), "tr"); }), "");
  });
}

TEST_F(GlobalizationClassesTest, LocaleIdReadsComponentsWithTheirStatus) {
  run([&] {
    // The name is normalised: "en_us" becomes "en-US". A region that was written is returned with
    // noError, while a missing one is derived from the rest and marked usingFallbackWarning, as DE
    // is for "de". Direction follows the script, so "ckb-Hebr" is right to left through Hebr.
    struct Case {
      const char* input;
      const char* name;
      const char* region;
      const char* regionStatus;
      bool rightToLeft;
    } cases[] = {
        {"en_us", "en-US", "US", "noError", false},
        {"de", "de", "DE", "usingFallbackWarning", false},
        {"ar", "ar", "EG", "usingFallbackWarning", true},
        {"he", "he", "IL", "usingFallbackWarning", true},
        {"dv", "dv", "MV", "usingFallbackWarning", true},  // Thaana, by its likely script
        {"ckb-Hebr", "ckb-Hebr", "IQ", "usingFallbackWarning", true},
    };
    for (const Case& c : cases) {
      const Atom id = localeId(c.input);
      EXPECT_EQ(getText(id, "name"), c.name);
      EXPECT_EQ(callText(id, "getRegion"), c.region);
      // Has to be read before isRightToLeft is called. That call sets the status back to noError,
      // as the check after it shows, and would hide the warning from getRegion.
      EXPECT_EQ(status(id), c.regionStatus) << c.input;
      EXPECT_EQ(call(id, "isRightToLeft"), c.rightToLeft ? kTrueAtom : kFalseAtom);
      EXPECT_EQ(status(id), "noError");
    }
    const Atom serbian = localeId("sr-Latn-RS");
    EXPECT_EQ(callText(serbian, "getLanguage"), "sr");
    EXPECT_EQ(callText(serbian, "getScript"), "Latn");
    // A component the name does not have comes back as an empty string, not as null, which would
    // read as "(null)" or as text of another kind.
    EXPECT_EQ(callText(serbian, "getVariant"), "");
  });
  inCore([&] { EXPECT_EQ(error([&] { localeId(nullptr); }), "TypeError 2007: 2007:name"); });
}

TEST_F(GlobalizationClassesTest, KeysAndValuesBecomeAPlainObject) {
  run([&] {
    // Keys and values are treated differently: "Collation" becomes the property "collation", but
    // EUR keeps its capitals. Script has to look keys up in lower case.
    const Atom keyed = call(localeId("de@Collation=phonebook;currency=EUR"), "getKeysAndValues");
    EXPECT_EQ(getText(keyed, "collation"), "phonebook") << "the key lower case";
    EXPECT_EQ(getText(keyed, "currency"), "EUR") << "the value as written";
    const Atom plain = call(localeId("en"), "getKeysAndValues");
    ASSERT_TRUE(atomIsObject(plain) && !atomIsNull(plain));
    // nextNameIndex(0) asks for the first enumerable property, and 0 means there is none. A name
    // without keywords thus gives an empty object and not null.
    EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(plain))->nextNameIndex(0), 0) << "no properties";
  });
}

TEST_F(GlobalizationClassesTest, PreferredLocalesKeepTheSpellingOfHave) {
  inCore([&] {
    Atom localeClass = kNullObjectAtom;
    ScriptObject *want = nullptr, *have = nullptr;
    ASSERT_EQ(error([&] {
                // The method is static, so the receiver is the class object. It is kept for the
                // error rows below together with the two vectors.
                localeClass = top->getClassById(p::cls::LocaleID)->asAtom();
                want = stringVector({"fr-CA", "en"});
                have = stringVector({"en_US", "fr_FR", "fr_CA", "de_DE"});
                const Atom ordered =
                    call(localeClass, "determinePreferredLocales", want, have, str("userinterface"));
                // The wanted "fr-CA" takes fr_CA as its exact match and then fr_FR, which shares
                // the language, and "en" takes en_US. de_DE matches nothing wanted and is dropped.
                // The results are the strings from have, with underscores, although want is
                // written with hyphens.
                EXPECT_EQ(vectorTexts(ordered), (std::vector<std::string>{"fr_CA", "fr_FR", "en_US"}));
              }),
              "");
    // One argument is null per row, so the name in the message shows which check fired.
    struct Case {
      ScriptObject* want;
      ScriptObject* have;
      String* keyword;
      std::string error;
    } cases[] = {
        {nullptr, have, str("userinterface"), "TypeError 2007: 2007:want"},
        {want, nullptr, str("userinterface"), "TypeError 2007: 2007:have"},
        {want, have, nullptr, "TypeError 2007: 2007:keyword"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(error([&] { call(localeClass, "determinePreferredLocales", c.want, c.have, c.keyword); }),
                c.error);
  });
}

TEST_F(GlobalizationClassesTest, CollatorAndStringToolsListTheSameAvailableNames) {
  run([&] {
    const std::vector<std::string> collation =
        vectorTexts(call(top->getClassById(p::cls::Collator)->asAtom(), "getAvailableLocaleIDNames"));
    const std::vector<std::string> tools =
        vectorTexts(call(top->getClassById(p::cls::StringTools)->asAtom(), "getAvailableLocaleIDNames"));
    // Compares contents and order, so both classes have to list the names in the same sequence.
    EXPECT_EQ(collation, tools);
    EXPECT_NE(std::find(collation.begin(), collation.end(), "en-US"), collation.end());
    // Listed names use hyphens. An underscore would mean that a name of the service got through
    // without conversion.
    for (const std::string& name : collation) EXPECT_EQ(name.find('_'), std::string::npos) << name;
  });
}

TEST_F(GlobalizationClassesTest, ListingErrorsAreThrownAsTheirClasses) {
  inCore([&] {
    ScriptObject* self = nullptr;
    ASSERT_EQ(error([&] { self = top->getClassById(p::cls::Collator); }), "");
    using C = g::GlobalizationErrorClass;
    // The error class and the id are set independently: 1067 appears both as an
    // IllegalOperationError and as a MemoryError, and the message argument comes from the third
    // member. A default-constructed value stands for success and must throw nothing.
    struct Case {
      g::GlobalizationError thrown;
      std::string error;
    } cases[] = {
        {{C::kIllegalOperationError, g::kOutOfMemoryError, "Collator.getAvailableLocaleIDNames"},
         "IllegalOperationError 1000: 1000:Collator.getAvailableLocaleIDNames"},
        {{C::kIllegalOperationError, g::kIllegalMethodBodyError, "StringTools.getAvailableLocaleIDNames"},
         "IllegalOperationError 1067: 1067:StringTools.getAvailableLocaleIDNames"},
        {{C::kMemoryError, g::kIllegalMethodBodyError, "Collator.getAvailableLocaleIDNames"},
         "MemoryError 1067: 1067:Collator.getAvailableLocaleIDNames"},
        {{C::kTypeError, g::kNullParameterError, g::kConstructorFailed},
         "TypeError 2007: 2007:Constructor Failed"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(error([&] { throwGlobalizationError(self, c.thrown); }), c.error);
  });
}

// ---- NumberFormatter, CurrencyFormatter and the parse results ----

class FormatterClassesTest : public GlobalizationClassesTest {
 protected:
  // `new` runs the compiled constructor, which calls the native ctor.
  Atom formatter(uint32_t classId, String* name) { return make(classId, name); }
  template <class... Args>
  std::string formatted(Atom object, const char* method, Args... args) {
    return text(atomToString(core, call(object, method, args...)));
  }
  // Converts whatever number atom the getter returns, so integer properties and Number properties
  // are compared in the same way as doubles.
  double getNumber(Atom object, const char* property) {
    return atomToNumber(top->getPublicProperty(object, property));
  }
};

TEST_F(FormatterClassesTest, ConstructingRunsTheNativeCtorAndRefusesNull) {
  inCore([&] {
    for (uint32_t classId : {p::cls::NumberFormatter, p::cls::CurrencyFormatter}) {
      EXPECT_EQ(error([&] { formatter(classId, nullptr); }), "TypeError 2007: 2007:requestedLocaleIDName");
      // Reset for each class, so the second round cannot pass by reading the object made in the
      // first.
      Atom object = kNullObjectAtom;
      ASSERT_EQ(error([&] { object = formatter(classId, str("en-ZZ")); }), "");
      EXPECT_EQ(status(object), "usingFallbackWarning") << "the open's status comes first";
      // The requested name is kept as given even though the service opened en-US. The status is
      // read before the names, straight after construction.
      EXPECT_EQ(getText(object, "requestedLocaleIDName"), "en-ZZ");
      EXPECT_EQ(getText(object, "actualLocaleIDName"), "en-US");
    }
  });
}

TEST_F(FormatterClassesTest, StringSettersRefuseNullNamingValueThroughTheThunks) {
  inCore([&] {
    const Atom number = formatter(p::cls::NumberFormatter, str("en-US"));
    const Atom currency = formatter(p::cls::CurrencyFormatter, str("en-US"));
    for (const Atom object : {number, currency})
      for (const char* property :
           {"decimalSeparator", "groupingSeparator", "negativeSymbol", "groupingPattern"}) {
        SCOPED_TRACE(property);
        // Taken before the refused assignment, because the check after it is that a null leaves
        // the old text in place and not just that an error is thrown.
        const std::string before = getText(object, property);
        EXPECT_EQ(error([&] { top->setPublicProperty(object, property, kNullStringAtom); }),
                  "TypeError 2007: 2007:value");
        EXPECT_EQ(getText(object, property), before);
      }
    // The parameter names differ between the classes: a null passed to parse is reported as
    // "parseString" by NumberFormatter and as "value" by CurrencyFormatter. For setCurrency one
    // argument is null at a time, so each of its two checks is reached.
    struct Case {
      Atom object;
      const char* method;
      std::vector<String*> args;
      std::string error;
    } cases[] = {
        {number, "parse", {nullptr}, "TypeError 2007: 2007:parseString"},
        {number, "parseNumber", {nullptr}, "TypeError 2007: 2007:parseString"},
        {currency, "parse", {nullptr}, "TypeError 2007: 2007:value"},
        {currency, "setCurrency", {nullptr, str("$")}, "TypeError 2007: 2007:currencyISOCode"},
        {currency, "setCurrency", {str("USD"), nullptr}, "TypeError 2007: 2007:currencySymbol"},
        {currency, "formattingWithCurrencySymbolIsSafe", {nullptr}, "TypeError 2007: 2007:requestedISOCode"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.method);
      EXPECT_EQ(error([&] {
                  // The number of arguments is fixed at compile time in call, so the rows with one
                  // and with two strings need separate calls. A row with three would need another
                  // branch.
                  if (c.args.size() == 1) call(c.object, c.method, c.args[0]);
                  else call(c.object, c.method, c.args[0], c.args[1]);
                }),
                c.error);
    }
  });
}

TEST_F(FormatterClassesTest, PropertiesForwardWithTheirSelectors) {
  run([&] {
    const Atom number = formatter(p::cls::NumberFormatter, str("en-US"));
    // 5 is out of range for this property. The setter reports it through the status, throws
    // nothing and leaves the old value 1 in place.
    top->setPublicProperty(number, "negativeNumberFormat", core->intToAtom(5));
    EXPECT_EQ(status(number), "invalidAttrValue");
    EXPECT_EQ(getNumber(number, "negativeNumberFormat"), 1) << "the value stays";
    EXPECT_EQ(getNumber(number, "fractionalDigits"), 3);
    EXPECT_TRUE(getBool(number, "useGrouping"));
    EXPECT_EQ(getText(number, "groupingPattern"), "3;*");
    EXPECT_EQ(status(number), "invalidAttrValue") << "reading leaves the status";
    // The last number before "*" repeats: "3;*" groups by threes, while "3;2;*" makes one group of
    // three next to the decimal separator and groups of two after that.
    top->setPublicProperty(number, "groupingPattern", str("3;2;*")->asAtom());
    EXPECT_EQ(status(number), "noError") << "setting changes it";
    top->setPublicProperty(number, "decimalSeparator", str(",")->asAtom());
    top->setPublicProperty(number, "groupingSeparator", str(".")->asAtom());
    top->setPublicProperty(number, "fractionalDigits", core->intToAtom(1));
    // Shows four settings at work. 1234567 splits into 567, then 34, then 12, joined by the new
    // separator ".". One fractional digit is left after ",", and .25, an exact tie, gives 2.
    EXPECT_EQ(formatted(number, "formatNumber", 1234567.25), "12.34.567,2");
    // An integer gets no fraction, although fractionalDigits is 1 at this point.
    EXPECT_EQ(formatted(number, "formatInt", int32_t(-5)), "-5");
    // The value is the code point of the zero digit, and the other digits follow it. 12 is then
    // written as U+0661 U+0662, which in UTF-8 are the four bytes expected below.
    top->setPublicProperty(number, "digitsType", core->intToAtom(0x0660));
    EXPECT_EQ(getNumber(number, "digitsType"), 0x0660);
    EXPECT_EQ(text(atomToString(core, call(number, "formatUint", uint32_t(12)))), "\xD9\xA1\xD9\xA2");

    // Puts a recognisable error into the status first. If formatting NaN changed the status, the
    // check after it would no longer find illegalArgumentError.
    top->setPublicProperty(number, "fractionalDigits", core->intToAtom(-1));
    ASSERT_EQ(status(number), "illegalArgumentError");
    EXPECT_EQ(formatted(number, "formatNumber", std::nan("")), "NaN");
    EXPECT_EQ(status(number), "illegalArgumentError") << "NaN leaves the status";

    const Atom currency = formatter(p::cls::CurrencyFormatter, str("en-US"));
    EXPECT_EQ(getText(currency, "currencyISOCode"), "USD");
    EXPECT_EQ(getText(currency, "currencySymbol"), "$");
    EXPECT_EQ(getNumber(currency, "negativeCurrencyFormat"), 1);
    EXPECT_EQ(getNumber(currency, "positiveCurrencyFormat"), 0);
    // Set on the currency formatter as well, to show that separators apply to amounts both with
    // the symbol and with the code.
    top->setPublicProperty(currency, "decimalSeparator", str(",")->asAtom());
    EXPECT_EQ(text(atomToString(core, call(currency, "format", 2.5, true))), "$2,50");
    // The literal is split after \xA0 on purpose: a hex escape takes as many hex digits as follow,
    // so "\xA02" would be read as one escape. Without the symbol the ISO code comes first,
    // followed by a no-break space.
    EXPECT_EQ(text(atomToString(core, call(currency, "format", 2.5))),
              "USD\xC2\xA0"
              "2,50")
        << "the compiled format defaults withCurrencySymbol to false";
    // A code in lower case is refused through the status, and the symbol passed with it is not
    // taken over either: "$" stays and "US$" is lost.
    call(currency, "setCurrency", str("usd"), str("US$"));
    EXPECT_EQ(status(currency), "illegalArgumentError");
    EXPECT_EQ(getText(currency, "currencySymbol"), "$");
    // The status still holds the error from setCurrency here, so the noError read next shows that
    // this query clears it. The answer itself is the return value: true for the formatter's own
    // "USD", false for "usd".
    EXPECT_EQ(call(currency, "formattingWithCurrencySymbolIsSafe", str("USD")), kTrueAtom);
    EXPECT_EQ(status(currency), "noError");
    EXPECT_EQ(call(currency, "formattingWithCurrencySymbolIsSafe", str("usd")), kFalseAtom);
  });
}

TEST_F(FormatterClassesTest, ParseResultsAreMadeByTheirScriptConstructors) {
  run([&] {
    const Atom number = formatter(p::cls::NumberFormatter, str("en-US"));
    // Spaces around the number are accepted, but other text is not: "12 apples" gives NaN with
    // parseError, because the number has to span the text.
    EXPECT_EQ(atomToNumber(call(number, "parseNumber", str("  12  "))), 12);
    EXPECT_TRUE(std::isnan(atomToNumber(call(number, "parseNumber", str("12 apples")))));
    EXPECT_EQ(status(number), "parseError");
    const Atom found = call(number, "parse", str("  12  "));
    ASSERT_TRUE(top->isInstanceOfClassId(found, p::cls::NumberParseResult));
    EXPECT_EQ(getNumber(found, "value"), 12);
    // The indexes count within the whole text, spaces included. In "  12  " the digits stand at 2
    // and 3, so startIndex is 2 and endIndex is 4, one past the last digit.
    EXPECT_EQ(getNumber(found, "startIndex"), 2);
    EXPECT_EQ(getNumber(found, "endIndex"), 4);
    const Atom none = call(number, "parse", str("none"));
    EXPECT_TRUE(std::isnan(getNumber(none, "value")));
    // Without a number both indexes are 2147483647, the largest int32, and not -1, so script has
    // to test the value for NaN or compare with this number.
    EXPECT_EQ(getNumber(none, "startIndex"), 2147483647);
    EXPECT_EQ(getNumber(none, "endIndex"), 2147483647);
    EXPECT_EQ(status(number), "parseError");

    const Atom currency = formatter(p::cls::CurrencyFormatter, str("en-US"));
    const Atom amount = call(currency, "parse", str("$3.50"));
    ASSERT_TRUE(top->isInstanceOfClassId(amount, p::cls::CurrencyParseResult));
    EXPECT_EQ(getNumber(amount, "value"), 3.5);
    EXPECT_EQ(getText(amount, "currencyString"), "$");
    const Atom noAmount = call(currency, "parse", str("free"));
    EXPECT_TRUE(std::isnan(getNumber(noAmount, "value")));
    // The currency string is empty and not null when no amount was found, since getText would give
    // "(null)" for a null.
    EXPECT_EQ(getText(noAmount, "currencyString"), "");

    // Made by script: the text stops at a U+0000, a null symbol is refused.
    ScriptObject* made = top->constructWithSignature<"nS">(top->getClassById(p::cls::CurrencyParseResult),
                                                           1.0, str16(std::u16string(u"EU\0R", 4)));
    EXPECT_EQ(getText(made->asAtom(), "currencyString"), "EU");
    EXPECT_EQ(error([&] {
                top->constructWithSignature<"nS">(top->getClassById(p::cls::CurrencyParseResult), 1.0,
                                                  static_cast<String*>(nullptr));
              }),
              "TypeError 2007: 2007:symbol");
  });
}

TEST_F(FormatterClassesTest, BothFormattersListTheSameLocales) {
  run([&] {
    const auto numberNames = vectorTexts(top->callMethodWithSignature(
        top->getClassById(p::cls::NumberFormatter)->asAtom(), "getAvailableLocaleIDNames"));
    const auto currencyNames = vectorTexts(top->callMethodWithSignature(
        top->getClassById(p::cls::CurrencyFormatter)->asAtom(), "getAvailableLocaleIDNames"));
    // The lists must agree in order too, not just in their members.
    EXPECT_EQ(numberNames, currencyNames);
    EXPECT_NE(std::find(numberNames.begin(), numberNames.end(), "en-US"), numberNames.end());
  });
}

// ---- DateTimeFormatter ----

class DateTimeFormatterClassTest : public FormatterClassesTest {
 protected:
  Atom dateFormatter(const char* name, const char* dateStyle = nullptr, const char* timeStyle = nullptr) {
    // Without styles the locale name goes alone, so the compiled defaults are used. Give either no
    // style or both: once dateStyle is set, timeStyle is turned into a string as well and must not
    // be null.
    if (!dateStyle) return make(p::cls::DateTimeFormatter, str(name));
    return make(p::cls::DateTimeFormatter, str(name), str(dateStyle), str(timeStyle));
  }
  // The time is in milliseconds since 1970 UTC, and NaN makes an invalid Date.
  ScriptObject* date(double time) {
    return static_cast<DateClass*>(top->builtinClassAt(kDateClassId))->newDate(time);
  }
  std::string formattedDate(Atom formatter, const char* method, double time) {
    return text(atomToString(core, call(formatter, method, date(time))));
  }
  // The names the service gives for a kind in the formatter's locale.
  std::vector<std::string> serviceNames(const char* locale, int32_t kind) {
    // Asks the service directly, so the lists that come through the binding are compared with
    // their source and not with names written into the test. The styles passed to open do not
    // matter for the names, which are selected by kind.
    platform::icu::LocaleStatus status = 0;
    platform::icu::LocaleRecord* record = platform::icu::localeOpen(locale, &status);
    platform::icu::DateFormatHandle* handle = platform::icu::dateFormatOpen(
        platform::icu::kLongDateStyle, platform::icu::kLongDateStyle, record, nullptr, &status);
    // The locale record is needed just to open the formatter and is released at once. The
    // formatter handle stays open until the names are read, and is closed at the end.
    platform::icu::localeClose(record);
    std::vector<std::string> names;
    const int32_t count = platform::icu::dateFormatCountSymbols(handle, kind, &status);
    for (int32_t i = 0; i < count; ++i) {
      // The buffer holds 64 units and is read back up to its terminator, so a name has to be
      // shorter than that.
      char16_t buffer[64];
      platform::icu::dateFormatGetSymbol(handle, kind, i, buffer, 64, &status);
      names.push_back(text(str16(buffer)));
    }
    platform::icu::dateFormatClose(handle);
    return names;
  }
};

TEST_F(DateTimeFormatterClassTest, ConstructorChecksNullsAndStyleNames) {
  inCore([&] {
    // Three kinds of refusal: a null names its parameter, an unknown style name is ArgumentError
    // 2008, and "custom", although a known style name, cannot be constructed and gives
    // "Constructor Failed". Names are matched exactly, so "Long" counts as unknown.
    struct Case {
      const char* name;
      const char* dateStyle;
      const char* timeStyle;
      std::string error;
    } cases[] = {
        {nullptr, "long", "long", "TypeError 2007: 2007:requestedLocaleIDName"},
        {"en-US", nullptr, "long", "TypeError 2007: 2007:dateStyle"},
        {"en-US", "long", nullptr, "TypeError 2007: 2007:timeStyle"},
        {"en-US", "full", "long", "ArgumentError 2008: 2008:DateTimeFormatterStyle"},
        {"en-US", "long", "Long", "ArgumentError 2008: 2008:DateTimeFormatterStyle"},
        {"en-US", "custom", "long", "TypeError 2007: 2007:Constructor Failed"},
        {"en-US", "medium", "custom", "TypeError 2007: 2007:Constructor Failed"},
        {"en-US", "medium", "short", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.error);
      EXPECT_EQ(error([&] {
                  make(p::cls::DateTimeFormatter, c.name ? str(c.name) : nullptr,
                       c.dateStyle ? str(c.dateStyle) : nullptr, c.timeStyle ? str(c.timeStyle) : nullptr);
                }),
                c.error);
    }
  });
}

TEST_F(DateTimeFormatterClassTest, StylesPatternsAndTheirNames) {
  run([&] {
    // A locale name alone passes "long" as both styles.
    const Atom plain = dateFormatter("en-US");
    EXPECT_EQ(callText(plain, "getDateStyle"), "long");
    EXPECT_EQ(callText(plain, "getTimeStyle"), "long");
    EXPECT_EQ(status(plain), "noError");
    EXPECT_EQ(getText(plain, "actualLocaleIDName"), "en-US");

    const Atom dateOnly = dateFormatter("en-US", "long", "none");
    EXPECT_EQ(callText(dateOnly, "getTimeStyle"), "none");
    const std::string pattern = callText(dateOnly, "getDateTimePattern");
    // With the time style "none" the pattern must have no hour, minute or second letters. The
    // capital M is left out of the search because it stands for the month.
    EXPECT_EQ(pattern.find_first_of("Hhms"), std::string::npos) << pattern;
    // This time is 2010-07-15 13:05:09 UTC. It is formatted as UTC so that the result does not
    // depend on the zone of the machine.
    const std::string formatted = formattedDate(dateOnly, "formatUTC", 1279199109000.0);
    EXPECT_NE(formatted.find("2010"), std::string::npos) << formatted;
    EXPECT_EQ(formatted.find(':'), std::string::npos) << "no time: " << formatted;

    // Quoted text is copied and HH is the hour from 00 to 23, so 13:05:09 gives "at 13". Setting a
    // pattern also turns both styles into "custom".
    call(dateOnly, "setDateTimePattern", str("'at' HH"));
    EXPECT_EQ(status(dateOnly), "noError");
    EXPECT_EQ(callText(dateOnly, "getDateStyle"), "custom") << "custom is read after a pattern";
    EXPECT_EQ(callText(dateOnly, "getTimeStyle"), "custom");
    EXPECT_EQ(formattedDate(dateOnly, "formatUTC", 1279199109000.0), "at 13");
    call(dateOnly, "setDateTimePattern", str("HH:ss.SSS b"));
    EXPECT_EQ(status(dateOnly), "patternSyntaxError");
    // A refused pattern changes nothing but the status, so the formatter can still be used with
    // the one before.
    EXPECT_EQ(callText(dateOnly, "getDateTimePattern"), "'at' HH") << "the old pattern stays";
    call(dateOnly, "setDateTimePattern", str("EEEEEEE, d yyyy"));
    EXPECT_EQ(status(dateOnly), "usingFallbackWarning");
    // The seven letters are cut to the four of the full weekday name. That counts as a warning and
    // not as an error, and the getter returns the shortened pattern, not the text that was set.
    EXPECT_EQ(callText(dateOnly, "getDateTimePattern"), "EEEE, d yyyy");

    // Here "custom" is reported through the status and throws nothing, unlike in the constructor.
    // An unknown name such as "tiny" does throw from this same method, as the table below shows.
    call(dateOnly, "setDateTimeStyles", str("custom"), str("short"));
    EXPECT_EQ(status(dateOnly), "illegalArgumentError");
    EXPECT_EQ(callText(dateOnly, "getDateStyle"), "custom") << "the styles stay";
    call(dateOnly, "setDateTimeStyles", str("short"), str("medium"));
    EXPECT_EQ(status(dateOnly), "noError");
    // Setting real styles takes the formatter out of the custom state that the pattern had put it
    // in.
    EXPECT_EQ(callText(dateOnly, "getDateStyle"), "short");
    EXPECT_EQ(callText(dateOnly, "getTimeStyle"), "medium");
  });
  inCore([&] {
    Atom formatter = kNullObjectAtom;
    ASSERT_EQ(error([&] { formatter = dateFormatter("en-US"); }), "");
    // The rows hold callables because the calls differ in method, argument count and argument
    // type. They capture the formatter by reference, so it has to be made before they run.
    struct Case {
      std::function<void()> call;
      std::string error;
    } cases[] = {
        {[&] { call(formatter, "setDateTimeStyles", (String*)nullptr, str("long")); },
         "TypeError 2007: 2007:dateStyle"},
        {[&] { call(formatter, "setDateTimeStyles", str("long"), (String*)nullptr); },
         "TypeError 2007: 2007:timeStyle"},
        {[&] { call(formatter, "setDateTimeStyles", str("long"), str("tiny")); },
         "ArgumentError 2008: 2008:DateTimeFormatterStyle"},
        {[&] { call(formatter, "setDateTimePattern", (String*)nullptr); }, "TypeError 2007: 2007:pattern"},
        {[&] { call(formatter, "format", (ScriptObject*)nullptr); }, "TypeError 2007: 2007:dateTime"},
        {[&] { call(formatter, "formatUTC", (ScriptObject*)nullptr); }, "TypeError 2007: 2007:dateTime"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.call), c.error);
  });
}

// format and formatUTC differ by the local zone's offset at the instant,
// as python3's zoneinfo gives it, in a zone with daylight saving.
TEST_F(DateTimeFormatterClassTest, LocalAndUtcTextsDifferByTheZoneOffset) {
  // Milliseconds of 2010-07-15 and 2010-01-15, both 13:05:09 UTC, and of midnight UTC on
  // 2022-03-20, 2023-03-20 and 1980-01-01. The first two lie in opposite halves of one year, so a
  // single fixed offset cannot satisfy both.
  const double times[] = {1279199109000.0, 1263560709000.0, 1647734400000.0, 1679270400000.0, 315532800000.0};
  std::string list;
  for (double t : times) list += std::to_string(int64_t(t)) + ",";
  // The script prints one offset in seconds per line, in the order of the times, so line i belongs
  // to times[i]. It divides by 1000 because Python counts in seconds.
  const auto offsets = base::test::runToolLines(
      "/usr/bin/python3 -c \"import datetime,zoneinfo\n"
      "z=zoneinfo.ZoneInfo('Asia/Tehran')\n"
      "for t in [" +
      list +
      "]:\n"
      " print(int(datetime.datetime.fromtimestamp(t/1000,z).utcoffset().total_seconds()))\"");
  ASSERT_EQ(offsets.size(), std::size(times));
  // Declared before the core runs and alive to the end of the test, so that the formatter sees
  // Tehran time throughout.
  const platform::test::ZoneScope zone("Asia/Tehran");
  run([&] {
    const Atom formatter = dateFormatter("en-US");
    call(formatter, "setDateTimePattern", str("yyyy-MM-dd HH:mm:ss"));
    // Turns a printed text back into a count of seconds, reading the fields as UTC whichever
    // method made them. The difference between the local and the UTC text is then the zone offset
    // itself: in January 2010 that is 16:35:09 against 13:05:09, or 12600 seconds.
    auto seconds = [](const std::string& text) {
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second),
                6)
          << text;
      std::tm fields{};
      // std::tm counts years from 1900 and months from 0, hence the two corrections.
      fields.tm_year = year - 1900;
      fields.tm_mon = month - 1;
      fields.tm_mday = day;
      fields.tm_hour = hour;
      fields.tm_min = minute;
      fields.tm_sec = second;
      return int64_t(timegm(&fields));
    };
    for (size_t i = 0; i < std::size(times); ++i) {
      SCOPED_TRACE(times[i]);
      const std::string local = formattedDate(formatter, "format", times[i]);
      EXPECT_EQ(status(formatter), "noError");
      const std::string utc = formattedDate(formatter, "formatUTC", times[i]);
      // Checks the UTC text against the instant first. Without this, an equal mistake in both
      // texts would cancel out in the subtraction that follows.
      EXPECT_EQ(seconds(utc), int64_t(times[i] / 1000));
      EXPECT_EQ(seconds(local) - seconds(utc), std::stoll(offsets[i])) << local << " / " << utc;
    }
  });
}

TEST_F(DateTimeFormatterClassTest, YearsOutsideTheRangeAndInvalidDatesGiveEmptyTexts) {
  run([&] {
    const Atom formatter = dateFormatter("en-US", "short", "none");
    call(formatter, "setDateTimePattern", str("yyyy"));
    // The years 1601 to 30827 can be formatted. The two upper rows are one day apart and straddle
    // the limit. A refused date gives an empty text and an error status without throwing, and the
    // good rows that follow show that the status recovers. "yyyy" is a minimum width, so 30827
    // keeps its five digits.
    struct Case {
      double time;
      const char* text;
      const char* status;
    } cases[] = {
        {-11676096000000.0, "", "illegalArgumentError"},  // 1600-01-01
        {-11644473600000.0, "1601", "noError"},           // 1601-01-01
        {910670428800000.0, "30827", "noError"},          // 30827-12-31
        {910670515200000.0, "", "illegalArgumentError"},  // 30828-01-01
        {std::nan(""), "", "illegalArgumentError"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.time);
      // formatUTC keeps the year limits sharp: in local time a zone offset could move a time at
      // midnight into the neighbouring year.
      EXPECT_EQ(formattedDate(formatter, "formatUTC", c.time), c.text);
      EXPECT_EQ(status(formatter), c.status);
    }
  });
}

TEST_F(DateTimeFormatterClassTest, LongTextsAndPatternsComeBackWhole) {
  run([&] {
    const Atom formatter = dateFormatter("en-US");
    // 195 letters make both texts long: the pattern has 195 + 2 quotes + 5 for " yyyy" = 202
    // units, and the formatted date 195 + 5 = 200. A result cut to a shorter buffer would fail
    // both the text and the size check.
    const std::string literal(195, 'x');
    call(formatter, "setDateTimePattern", str(("'" + literal + "' yyyy").c_str()));
    EXPECT_EQ(status(formatter), "noError");
    const std::string pattern = callText(formatter, "getDateTimePattern");
    EXPECT_EQ(pattern, "'" + literal + "' yyyy");
    EXPECT_EQ(pattern.size(), 202u);
    const std::string formatted = formattedDate(formatter, "formatUTC", 1279199109000.0);
    EXPECT_EQ(formatted, literal + " 2010");
    EXPECT_EQ(formatted.size(), 200u);
    EXPECT_EQ(status(formatter), "noError");
  });
}

TEST_F(DateTimeFormatterClassTest, NameListsByStyleAndContext) {
  run([&] {
    using namespace platform::icu;
    // The context matters in one place of this table, the full month names. Both abbreviation
    // styles of months give the same list, while the short abbreviation of weekdays has a list of
    // its own.
    struct Case {
      const char* method;
      const char* nameStyle;
      const char* context;
      int32_t kind;
    } cases[] = {
        {"getMonthNames", "full", "format", kMonthNames},
        {"getMonthNames", "full", "standalone", kStandaloneMonthNames},
        {"getMonthNames", "longAbbreviation", "format", kShortMonthNames},
        {"getMonthNames", "longAbbreviation", "standalone", kShortMonthNames},
        {"getMonthNames", "shortAbbreviation", "format", kShortMonthNames},
        {"getMonthNames", "shortAbbreviation", "standalone", kShortMonthNames},
        {"getWeekdayNames", "full", "format", kWeekdayNames},
        {"getWeekdayNames", "full", "standalone", kWeekdayNames},
        {"getWeekdayNames", "longAbbreviation", "format", kShortWeekdayNames},
        {"getWeekdayNames", "longAbbreviation", "standalone", kShortWeekdayNames},
        {"getWeekdayNames", "shortAbbreviation", "format", kVeryShortStandaloneWeekdayNames},
        {"getWeekdayNames", "shortAbbreviation", "standalone", kVeryShortStandaloneWeekdayNames},
    };
    for (const char* locale : {"en-US", "fr-FR", "fa-IR"}) {
      const Atom formatter = dateFormatter(locale);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(locale) + " " + c.method + " " + c.nameStyle + " " + c.context);
        const std::vector<std::string> names =
            vectorTexts(call(formatter, c.method, str(c.nameStyle), str(c.context)));
        EXPECT_EQ(names, serviceNames(locale, c.kind));
        // Relies on the order of the kind values: month kinds come up to kShortMonthNames and
        // weekday kinds after it. A new kind that breaks this order would be given the wrong
        // expected count.
        EXPECT_EQ(names.size(), c.kind <= kShortMonthNames ? 12u : 7u);
        EXPECT_EQ(status(formatter), "noError");
      }
    }
    const Atom english = dateFormatter("en-US");
    const std::vector<std::string> months = vectorTexts(call(english, "getMonthNames"));
    EXPECT_EQ(months.size(), 12u) << "full, standalone by default";
    EXPECT_EQ(months[0], "January");
    // The context is left to its default here. Two bytes are enough for the English names, but the
    // limit counts UTF-8 bytes and would not suit other scripts.
    for (const std::string& name : vectorTexts(call(english, "getWeekdayNames", str("shortAbbreviation"))))
      EXPECT_LE(name.size(), 2u) << name;
    // Days are counted from Sunday as 0, so en-US starts its week on 0 and fr-FR on Monday, 1.
    EXPECT_EQ(atomToInt32(call(english, "getFirstWeekday")), 0);
    EXPECT_EQ(atomToInt32(call(dateFormatter("fr-FR"), "getFirstWeekday")), 1);
    const std::vector<std::string> available = vectorTexts(
        call(top->getClassById(p::cls::DateTimeFormatter)->asAtom(), "getAvailableLocaleIDNames"));
    for (const char* wanted : {"en-US", "fr-FR", "ja-JP", "fa-IR"})
      EXPECT_NE(std::find(available.begin(), available.end(), wanted), available.end()) << wanted;
  });
  inCore([&] {
    Atom formatter = kNullObjectAtom;
    ASSERT_EQ(error([&] { formatter = dateFormatter("en-US"); }), "");
    // A null names its own parameter, but an unknown word in either place gives the same message,
    // which does not tell the two apart. The names are matched exactly, so "Full" is refused.
    struct Case {
      const char* method;
      const char* nameStyle;
      const char* context;
      std::string error;
    } cases[] = {
        {"getMonthNames", nullptr, "format", "TypeError 2007: 2007:nameStyle"},
        {"getWeekdayNames", "full", nullptr, "TypeError 2007: 2007:context"},
        {"getMonthNames", "full", "formatted", "ArgumentError 2008: 2008:invalid style or context"},
        {"getWeekdayNames", "narrow", "format", "ArgumentError 2008: 2008:invalid style or context"},
        {"getMonthNames", "Full", "standalone", "ArgumentError 2008: 2008:invalid style or context"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(error([&] {
                  call(formatter, c.method, c.nameStyle ? str(c.nameStyle) : nullptr,
                       c.context ? str(c.context) : nullptr);
                }),
                c.error);
  });
}

}  // namespace
}  // namespace velmora
