// The Collator, StringTools and LocaleID natives called as script calls them
// on a player core: constructed with `new`, the native constructor called
// by its private name (what the compiled constructor does), then the
// getters, setters and methods through their bindings. Shows the errors
// thrown as script errors of their classes (2007 with the parameter name,
// 1508, 1067, 1000), the status each call leaves, the current locale from
// the core's preferred languages, and the Vector.<String> and Object
// results.
#include "binding/globalization/GlobalizationClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/player/playerAbc/globalization/LocaleServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "platform/icu/IcuCollation.h"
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
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1");
  }
  std::string preferredLanguages(PlayerAvmCore&) override { return "de-DE;en"; }
};

using test::text;

class GlobalizationClassesTest : public test::PlayerCoreTestWith<GermanUser> {
 protected:
  String* str16(const std::u16string& s) { return core->newStringFromUtf16(s); }
  Atom atom(String* s) { return s ? s->asAtom() : kNullStringAtom; }

  // `new` of the class with the name as its first argument: the constructor
  // stands in for the compiled one and only runs the base's.
  Atom make(uint32_t classId, String* name) {
    return top->constructWithSignature(top->getClassById(classId), name)->asAtom();
  }
  // A call of the object's private native constructor by its name, with
  // the arguments as given (null Strings stay null).
  void construct(Atom object, uint32_t ctorName, std::vector<String*> args) {
    Multiname name;
    core->playerPool()->parseMultiname(ctorName, name);
    std::vector<Atom> argv{object};
    for (String* s : args) argv.push_back(atom(s));
    VTable* vtable = static_cast<ScriptObject*>(atomPtr(object))->vtable;
    top->callPropertyByBinding(object, &name, int32_t(args.size()), argv.data(), vtable,
                               top->lookupBinding(vtable->traits, &name));
  }
  Atom collator(const char* name, const char* mode) {
    String* requested = name ? str(name) : nullptr;
    const Atom object = make(p::cls::Collator, requested);
    construct(object, p::mn::Collator_native_ctor, {requested, mode ? str(mode) : nullptr});
    return object;
  }
  Atom localeId(const char* name) {
    String* given = name ? str(name) : nullptr;
    const Atom object = make(p::cls::LocaleID, given);
    construct(object, p::mn::LocaleID_native_ctor, {given});
    return object;
  }
  Atom stringTools(String* name) {
    const Atom object = make(p::cls::StringTools, name);
    construct(object, p::mn::StringTools_native_ctor, {name});
    return object;
  }

  std::string getText(Atom object, const char* property) {
    const Atom value = top->getPublicProperty(object, property);
    return atomIsNull(value) ? "(null)" : text(atomToString(core, value));
  }
  bool getBool(Atom object, const char* property) {
    return top->getPublicProperty(object, property) == kTrueAtom;
  }
  std::string status(Atom object) { return getText(object, "lastOperationStatus"); }
  template <class... Args>
  Atom call(Atom object, const char* method, Args... args) {
    return top->callMethodWithSignature(object, method, args...);
  }
  std::string callText(Atom object, const char* method) {
    return text(atomToString(core, call(object, method)));
  }

  ScriptObject* stringVector(std::vector<const char*> texts) {
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    ObjectVectorObject* vector =
        vectorClass->newVector(top->builtinClassAt(kStringClassId), uint32_t(texts.size()));
    for (uint32_t i = 0; i < texts.size(); ++i) vector->storeElement(i, str(texts[i])->asAtom());
    return vector;
  }
  std::vector<std::string> vectorTexts(Atom value) {
    EXPECT_TRUE(atomIsObject(value) && !atomIsNull(value));
    auto* vector = static_cast<ObjectVectorObject*>(atomPtr(value));
    EXPECT_EQ(vector->elementType(), top->builtinClassAt(kStringClassId)) << "a Vector.<String>";
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < vector->getLength(); ++i)
      texts.push_back(text(atomToString(core, vector->getUintProperty(i))));
    return texts;
  }
};

TEST_F(GlobalizationClassesTest, CollatorConstructorThrowsForNullNamesAndUnknownModes) {
  inCore([&] {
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
    EXPECT_EQ(getText(french, "actualLocaleIDName"), "fr");
    EXPECT_EQ(call(french, "equals", str("resume"), str16(u"R\u00C9SUM\u00C9")), kTrueAtom);

    const Atom sorting = collator("fr-FR", "sorting");
    for (const char* flag : {"ignoreCase", "ignoreDiacritics", "ignoreSymbols", "numericComparison"})
      EXPECT_FALSE(getBool(sorting, flag)) << flag;
    EXPECT_EQ(call(sorting, "equals", str("resume"), str16(u"R\u00C9SUM\u00C9")), kFalseAtom);
  });
}

TEST_F(GlobalizationClassesTest, SettersReportThroughTheStatusAndChangeTheOrder) {
  run([&] {
    const Atom english = collator("en-US", "sorting");
    EXPECT_EQ(atomToInt32(call(english, "compare", str("a9"), str("a10"))), 1);
    top->setPublicProperty(english, "numericComparison", kTrueAtom);
    EXPECT_EQ(status(english), "noError");
    EXPECT_TRUE(getBool(english, "numericComparison"));
    EXPECT_EQ(atomToInt32(call(english, "compare", str("a9"), str("a10"))), -1);

    top->setPublicProperty(english, "ignoreSymbols", kTrueAtom);
    EXPECT_EQ(status(english), "unsupportedError");
    EXPECT_TRUE(getBool(english, "ignoreSymbols")) << "reads back set";
    top->setPublicProperty(english, "ignoreCase", kTrueAtom);
    EXPECT_EQ(status(english), "noError");
    EXPECT_EQ(call(english, "equals", str("ABC"), str("abc")), kTrueAtom);
  });
}

TEST_F(GlobalizationClassesTest, CompareAndEqualsGiveTheirNeutralResultsAndCheckNulls) {
  inCore([&] {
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
      Atom order = kUndefinedAtom, equal = kUndefinedAtom;
      EXPECT_EQ(error([&] { order = call(english, "compare", c.first, c.second); }), c.error);
      EXPECT_EQ(error([&] { equal = call(english, "equals", c.first, c.second); }), c.error);
      if (!c.error.empty()) continue;
      EXPECT_EQ(atomToInt32(order), c.order);
      EXPECT_EQ(equal, c.order == 0 ? kTrueAtom : kFalseAtom);
    }
    // A collator whose native constructor never ran has no handle: the
    // status says so and the results are neutral.
    EXPECT_EQ(error([&] {
                const Atom unopened = make(p::cls::Collator, str("en-US"));
                EXPECT_EQ(atomToInt32(call(unopened, "compare", str("a"), str("b"))), 0);
                EXPECT_EQ(status(unopened), "illegalArgumentError");
                EXPECT_EQ(getText(unopened, "actualLocaleIDName"), "(null)");
              }),
              "");
  });
}

TEST_F(GlobalizationClassesTest, UnknownNamesOnlySetTheStatusAndResolveToThePreferredLanguage) {
  run([&] {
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
      construct(object, p::mn::Collator_native_ctor, {str16(c.name), str("sorting")});
      EXPECT_EQ(status(object), c.status);
      EXPECT_EQ(getText(object, "actualLocaleIDName"), c.actual);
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
                  EXPECT_TRUE(out->equals(str16(c.output))) << c.method << " gave " << text(out);
                  EXPECT_EQ(status(c.tools), "noError");
                }),
                "");
    }
    EXPECT_EQ(error([&] { call(turkish, "toUpperCase", (String*)nullptr); }), "TypeError 2007: 2007:s");
    EXPECT_EQ(error([&] { stringTools(nullptr); }), "TypeError 2007: 2007:requestedLocaleIDName");
    EXPECT_EQ(error([&] { EXPECT_EQ(getText(turkish, "requestedLocaleIDName"), "tr"); }), "");
  });
}

TEST_F(GlobalizationClassesTest, LocaleIdReadsComponentsWithTheirStatus) {
  run([&] {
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
      EXPECT_EQ(status(id), c.regionStatus) << c.input;
      EXPECT_EQ(call(id, "isRightToLeft"), c.rightToLeft ? kTrueAtom : kFalseAtom);
      EXPECT_EQ(status(id), "noError");
    }
    const Atom serbian = localeId("sr-Latn-RS");
    EXPECT_EQ(callText(serbian, "getLanguage"), "sr");
    EXPECT_EQ(callText(serbian, "getScript"), "Latn");
    EXPECT_EQ(callText(serbian, "getVariant"), "");
  });
  inCore([&] { EXPECT_EQ(error([&] { localeId(nullptr); }), "TypeError 2007: 2007:name"); });
}

TEST_F(GlobalizationClassesTest, KeysAndValuesBecomeAPlainObject) {
  run([&] {
    const Atom keyed = call(localeId("de@Collation=phonebook;currency=EUR"), "getKeysAndValues");
    EXPECT_EQ(getText(keyed, "collation"), "phonebook") << "the key lower case";
    EXPECT_EQ(getText(keyed, "currency"), "EUR") << "the value as written";
    const Atom plain = call(localeId("en"), "getKeysAndValues");
    ASSERT_TRUE(atomIsObject(plain) && !atomIsNull(plain));
    EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(plain))->nextNameIndex(0), 0) << "no properties";
  });
}

TEST_F(GlobalizationClassesTest, PreferredLocalesKeepTheSpellingOfHave) {
  inCore([&] {
    Atom localeClass = kNullObjectAtom;
    ScriptObject *want = nullptr, *have = nullptr;
    ASSERT_EQ(error([&] {
                localeClass = top->getClassById(p::cls::LocaleID)->asAtom();
                want = stringVector({"fr-CA", "en"});
                have = stringVector({"en_US", "fr_FR", "fr_CA", "de_DE"});
                const Atom ordered =
                    call(localeClass, "determinePreferredLocales", want, have, str("userinterface"));
                EXPECT_EQ(vectorTexts(ordered), (std::vector<std::string>{"fr_CA", "fr_FR", "en_US"}));
              }),
              "");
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
    EXPECT_EQ(collation, tools);
    EXPECT_NE(std::find(collation.begin(), collation.end(), "en-US"), collation.end());
    for (const std::string& name : collation) EXPECT_EQ(name.find('_'), std::string::npos) << name;
  });
}

TEST_F(GlobalizationClassesTest, ListingErrorsAreThrownAsTheirClasses) {
  inCore([&] {
    ScriptObject* self = nullptr;
    ASSERT_EQ(error([&] { self = top->getClassById(p::cls::Collator); }), "");
    using C = g::GlobalizationErrorClass;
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
  double getNumber(Atom object, const char* property) {
    return atomToNumber(top->getPublicProperty(object, property));
  }
};

TEST_F(FormatterClassesTest, ConstructingRunsTheNativeCtorAndRefusesNull) {
  inCore([&] {
    for (uint32_t classId : {p::cls::NumberFormatter, p::cls::CurrencyFormatter}) {
      EXPECT_EQ(error([&] { formatter(classId, nullptr); }), "TypeError 2007: 2007:requestedLocaleIDName");
      Atom object = kNullObjectAtom;
      ASSERT_EQ(error([&] { object = formatter(classId, str("en-ZZ")); }), "");
      EXPECT_EQ(status(object), "usingFallbackWarning") << "the open's status comes first";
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
        const std::string before = getText(object, property);
        EXPECT_EQ(error([&] { top->setPublicProperty(object, property, kNullStringAtom); }),
                  "TypeError 2007: 2007:value");
        EXPECT_EQ(getText(object, property), before);
      }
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
    top->setPublicProperty(number, "negativeNumberFormat", core->intToAtom(5));
    EXPECT_EQ(status(number), "invalidAttrValue");
    EXPECT_EQ(getNumber(number, "negativeNumberFormat"), 1) << "the value stays";
    EXPECT_EQ(getNumber(number, "fractionalDigits"), 3);
    EXPECT_TRUE(getBool(number, "useGrouping"));
    EXPECT_EQ(getText(number, "groupingPattern"), "3;*");
    EXPECT_EQ(status(number), "invalidAttrValue") << "reading leaves the status";
    top->setPublicProperty(number, "groupingPattern", str("3;2;*")->asAtom());
    EXPECT_EQ(status(number), "noError") << "setting changes it";
    top->setPublicProperty(number, "decimalSeparator", str(",")->asAtom());
    top->setPublicProperty(number, "groupingSeparator", str(".")->asAtom());
    top->setPublicProperty(number, "fractionalDigits", core->intToAtom(1));
    EXPECT_EQ(formatted(number, "formatNumber", 1234567.25), "12.34.567,2");
    EXPECT_EQ(formatted(number, "formatInt", int32_t(-5)), "-5");
    top->setPublicProperty(number, "digitsType", core->intToAtom(0x0660));
    EXPECT_EQ(getNumber(number, "digitsType"), 0x0660);
    EXPECT_EQ(text(atomToString(core, call(number, "formatUint", uint32_t(12)))), "\xD9\xA1\xD9\xA2");

    top->setPublicProperty(number, "fractionalDigits", core->intToAtom(-1));
    ASSERT_EQ(status(number), "illegalArgumentError");
    EXPECT_EQ(formatted(number, "formatNumber", std::nan("")), "NaN");
    EXPECT_EQ(status(number), "illegalArgumentError") << "NaN leaves the status";

    const Atom currency = formatter(p::cls::CurrencyFormatter, str("en-US"));
    EXPECT_EQ(getText(currency, "currencyISOCode"), "USD");
    EXPECT_EQ(getText(currency, "currencySymbol"), "$");
    EXPECT_EQ(getNumber(currency, "negativeCurrencyFormat"), 1);
    EXPECT_EQ(getNumber(currency, "positiveCurrencyFormat"), 0);
    top->setPublicProperty(currency, "decimalSeparator", str(",")->asAtom());
    EXPECT_EQ(text(atomToString(core, call(currency, "format", 2.5, true))), "$2,50");
    EXPECT_EQ(text(atomToString(core, call(currency, "format", 2.5))),
              "USD\xC2\xA0"
              "2,50")
        << "the compiled format defaults withCurrencySymbol to false";
    call(currency, "setCurrency", str("usd"), str("US$"));
    EXPECT_EQ(status(currency), "illegalArgumentError");
    EXPECT_EQ(getText(currency, "currencySymbol"), "$");
    EXPECT_EQ(call(currency, "formattingWithCurrencySymbolIsSafe", str("USD")), kTrueAtom);
    EXPECT_EQ(status(currency), "noError");
    EXPECT_EQ(call(currency, "formattingWithCurrencySymbolIsSafe", str("usd")), kFalseAtom);
  });
}

TEST_F(FormatterClassesTest, ParseResultsAreMadeByTheirScriptConstructors) {
  run([&] {
    const Atom number = formatter(p::cls::NumberFormatter, str("en-US"));
    EXPECT_EQ(atomToNumber(call(number, "parseNumber", str("  12  "))), 12);
    EXPECT_TRUE(std::isnan(atomToNumber(call(number, "parseNumber", str("12 apples")))));
    EXPECT_EQ(status(number), "parseError");
    const Atom found = call(number, "parse", str("  12  "));
    ASSERT_TRUE(top->isInstanceOfClassId(found, p::cls::NumberParseResult));
    EXPECT_EQ(getNumber(found, "value"), 12);
    EXPECT_EQ(getNumber(found, "startIndex"), 2);
    EXPECT_EQ(getNumber(found, "endIndex"), 4);
    const Atom none = call(number, "parse", str("none"));
    EXPECT_TRUE(std::isnan(getNumber(none, "value")));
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
    EXPECT_EQ(numberNames, currencyNames);
    EXPECT_NE(std::find(numberNames.begin(), numberNames.end(), "en-US"), numberNames.end());
  });
}

}  // namespace
}  // namespace velmora
