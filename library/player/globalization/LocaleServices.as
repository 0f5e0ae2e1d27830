// Player block: plumo.globalization. Eight service and result classes keep
// their state in their natives and compile only their constructors, which
// pass every argument to the private native ctor, and the three formatting
// methods that forward to formatImplementation. Six constant classes name options,
// results and digit sets; their class numbers (232, 236 to 238, 240, 242)
// and scripts (228 to 233) are chosen: free numbers between numbered
// neighbours.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(192)]
[InitScript]
package plumo.globalization {
    [ClassId(233)] [StoreConstants] [native(cls="CollatorClass", instance="CollatorObject")] [ApiVersion(667)]
    public final class Collator {
        [Body] public function Collator(requestedLocaleIDName:String, initialMode:String = "sorting");
        [Handler(member="CollatorObject::ctor")]
        [CppName("Collator_native_ctor")] private native function ctor(requestedLocaleIDName:String, initialMode:String):void;
        [Handler(member="CollatorObject::option<platform::icu::kIgnoreCase>")]
        public native function get ignoreCase():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kIgnoreCase>")]
        public native function set ignoreCase(value:Boolean):void;
        [Handler(member="CollatorObject::option<platform::icu::kIgnoreDiacritics>")]
        public native function get ignoreDiacritics():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kIgnoreDiacritics>")]
        public native function set ignoreDiacritics(value:Boolean):void;
        [Handler(member="CollatorObject::option<platform::icu::kIgnoreKanaType>")]
        public native function get ignoreKanaType():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kIgnoreKanaType>")]
        public native function set ignoreKanaType(value:Boolean):void;
        [Handler(member="CollatorObject::option<platform::icu::kIgnoreSymbols>")]
        public native function get ignoreSymbols():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kIgnoreSymbols>")]
        public native function set ignoreSymbols(value:Boolean):void;
        [Handler(member="CollatorObject::option<platform::icu::kIgnoreCharacterWidth>")]
        public native function get ignoreCharacterWidth():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kIgnoreCharacterWidth>")]
        public native function set ignoreCharacterWidth(value:Boolean):void;
        [Handler(member="CollatorObject::option<platform::icu::kNumericComparison>")]
        public native function get numericComparison():Boolean;
        [Handler(member="CollatorObject::setOption<platform::icu::kNumericComparison>")]
        public native function set numericComparison(value:Boolean):void;
        [Handler(member="CollatorObject::compare")]
        public native function compare(string1:String, string2:String):int;
        [Handler(member="CollatorObject::equals")]
        public native function equals(string1:String, string2:String):Boolean;
        [Handler(member="CollatorObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="CollatorObject::actualLocaleIDName")]
        public native function get actualLocaleIDName():String;
        [Handler(member="CollatorObject::requestedLocaleIDName")]
        public native function get requestedLocaleIDName():String;
        [Handler(member="CollatorClass::getAvailableLocaleIDNames")]
        public static native function getAvailableLocaleIDNames():Vector.<String>;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(193)]
[InitScript]
package plumo.globalization {
    [ClassId(234)] [StoreConstants] [native(cls="CurrencyParseResultClass", instance="CurrencyParseResultObject")] [ApiVersion(667)]
    public final class CurrencyParseResult {
        [Body] public function CurrencyParseResult(value:Number = NaN, symbol:String = "");
        [Handler(member="CurrencyParseResultObject::ctor")]
        [CppName("CurrencyParseResult_native_ctor")] private native function ctor(value:Number, symbol:String):void;
        [Handler(member="CurrencyParseResultObject::value")]
        public native function get value():Number;
        [Handler(member="CurrencyParseResultObject::currencyString")]
        public native function get currencyString():String;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(194)]
[InitScript]
package plumo.globalization {
    [ClassId(235)] [StoreConstants] [native(cls="CurrencyFormatterClass", instance="CurrencyFormatterObject")] [ApiVersion(667)]
    public final class CurrencyFormatter {
        [Body] public function CurrencyFormatter(requestedLocaleIDName:String);
        [Handler(member="CurrencyFormatterObject::ctor")]
        [CppName("CurrencyFormatter_native_ctor")] private native function ctor(requestedLocaleIDName:String):void;
        [Handler(member="CurrencyFormatterObject::text<platform::icu::kCurrencyCodeSymbol>")]
        public native function get currencyISOCode():String;
        [Handler(member="CurrencyFormatterObject::text<platform::icu::kCurrencySymbolSymbol>")]
        public native function get currencySymbol():String;
        [Handler(member="CurrencyFormatterObject::setCurrency")]
        public native function setCurrency(currencyISOCode:String, currencySymbol:String):void;
        [Body] public function format(value:Number, withCurrencySymbol:Boolean = false):String;
        [Handler(member="CurrencyFormatterObject::formatImplementation")]
        private native function formatImplementation(value:Number, withCurrencySymbol:Boolean):String;
        [Handler(member="CurrencyFormatterObject::formattingWithCurrencySymbolIsSafe")]
        public native function formattingWithCurrencySymbolIsSafe(requestedISOCode:String):Boolean;
        [Handler(member="CurrencyFormatterObject::parse")]
        public native function parse(inputString:String):CurrencyParseResult;
        [Handler(member="CurrencyFormatterObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="CurrencyFormatterObject::requestedLocaleIDName")]
        public native function get requestedLocaleIDName():String;
        [Handler(member="CurrencyFormatterObject::actualLocaleIDName")]
        public native function get actualLocaleIDName():String;
        [Handler(member="CurrencyFormatterObject::intAttribute<platform::icu::kFractionalDigitsAttribute>")]
        public native function get fractionalDigits():int;
        [Handler(member="CurrencyFormatterObject::setIntAttribute<platform::icu::kFractionalDigitsAttribute>")]
        public native function set fractionalDigits(value:int):void;
        [Handler(member="CurrencyFormatterObject::flagAttribute<platform::icu::kUseGroupingAttribute>")]
        public native function get useGrouping():Boolean;
        [Handler(member="CurrencyFormatterObject::setFlagAttribute<platform::icu::kUseGroupingAttribute>")]
        public native function set useGrouping(value:Boolean):void;
        [Handler(member="CurrencyFormatterObject::text<::player::globalization::kGroupingPatternProperty>")]
        public native function get groupingPattern():String;
        [Handler(member="CurrencyFormatterObject::setText<::player::globalization::kGroupingPatternProperty>")]
        public native function set groupingPattern(value:String):void;
        [Handler(member="CurrencyFormatterObject::uintAttribute<platform::icu::kDigitsTypeAttribute>")]
        public native function get digitsType():uint;
        [Handler(member="CurrencyFormatterObject::setUintAttribute<platform::icu::kDigitsTypeAttribute>")]
        public native function set digitsType(value:uint):void;
        [Handler(member="CurrencyFormatterObject::text<platform::icu::kCurrencyDecimalSeparatorSymbol>")]
        public native function get decimalSeparator():String;
        [Handler(member="CurrencyFormatterObject::setText<platform::icu::kCurrencyDecimalSeparatorSymbol>")]
        public native function set decimalSeparator(value:String):void;
        [Handler(member="CurrencyFormatterObject::text<platform::icu::kCurrencyGroupingSeparatorSymbol>")]
        public native function get groupingSeparator():String;
        [Handler(member="CurrencyFormatterObject::setText<platform::icu::kCurrencyGroupingSeparatorSymbol>")]
        public native function set groupingSeparator(value:String):void;
        [Handler(member="CurrencyFormatterObject::text<platform::icu::kMinusSignSymbol>")]
        public native function get negativeSymbol():String;
        [Handler(member="CurrencyFormatterObject::setText<platform::icu::kMinusSignSymbol>")]
        public native function set negativeSymbol(value:String):void;
        [Handler(member="CurrencyFormatterObject::uintAttribute<platform::icu::kNegativeCurrencyFormatAttribute>")]
        public native function get negativeCurrencyFormat():uint;
        [Handler(member="CurrencyFormatterObject::setUintAttribute<platform::icu::kNegativeCurrencyFormatAttribute>")]
        public native function set negativeCurrencyFormat(value:uint):void;
        [Handler(member="CurrencyFormatterObject::uintAttribute<platform::icu::kPositiveCurrencyFormatAttribute>")]
        public native function get positiveCurrencyFormat():uint;
        [Handler(member="CurrencyFormatterObject::setUintAttribute<platform::icu::kPositiveCurrencyFormatAttribute>")]
        public native function set positiveCurrencyFormat(value:uint):void;
        [Handler(member="CurrencyFormatterObject::flagAttribute<platform::icu::kLeadingZeroAttribute>")]
        public native function get leadingZero():Boolean;
        [Handler(member="CurrencyFormatterObject::setFlagAttribute<platform::icu::kLeadingZeroAttribute>")]
        public native function set leadingZero(value:Boolean):void;
        [Handler(member="CurrencyFormatterObject::flagAttribute<platform::icu::kTrailingZerosAttribute>")]
        public native function get trailingZeros():Boolean;
        [Handler(member="CurrencyFormatterObject::setFlagAttribute<platform::icu::kTrailingZerosAttribute>")]
        public native function set trailingZeros(value:Boolean):void;
        [Handler(member="CurrencyFormatterClass::getAvailableLocaleIDNames")]
        public static native function getAvailableLocaleIDNames():Vector.<String>;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(195)]
[InitScript]
package plumo.globalization {
    [ClassId(239)] [StoreConstants] [native(cls="DateTimeFormatterClass", instance="DateTimeFormatterObject")] [ApiVersion(667)]
    public final class DateTimeFormatter {
        [Body] public function DateTimeFormatter(requestedLocaleIDName:String, dateStyle:String = "long",
                                                 timeStyle:String = "long");
        [Handler(member="DateTimeFormatterObject::ctor")]
        [CppName("DateTimeFormatter_native_ctor")] private native function ctor(requestedLocaleIDName:String, dateStyle:String, timeStyle:String):void;
        [Handler(member="DateTimeFormatterObject::setDateTimeStyles")]
        public native function setDateTimeStyles(dateStyle:String, timeStyle:String):void;
        [Handler(member="DateTimeFormatterObject::getTimeStyle")]
        public native function getTimeStyle():String;
        [Handler(member="DateTimeFormatterObject::getDateStyle")]
        public native function getDateStyle():String;
        [Handler(member="DateTimeFormatterObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="DateTimeFormatterObject::requestedLocaleIDName")]
        public native function get requestedLocaleIDName():String;
        [Handler(member="DateTimeFormatterObject::actualLocaleIDName")]
        public native function get actualLocaleIDName():String;
        [Body] public function format(dateTime:Date):String;
        [Handler(member="DateTimeFormatterObject::formatImplementation")]
        private native function formatImplementation(dateTime:Date, utc:Boolean):String;
        [Body] public function formatUTC(dateTime:Date):String;
        [Handler(member="DateTimeFormatterObject::getMonthNames")]
        public native function getMonthNames(nameStyle:String = "full", context:String = "standalone"):Vector.<String>;
        [Handler(member="DateTimeFormatterObject::getWeekdayNames")]
        public native function getWeekdayNames(nameStyle:String = "full", context:String = "standalone"):Vector.<String>;
        [Handler(member="DateTimeFormatterObject::getFirstWeekday")]
        public native function getFirstWeekday():int;
        [Handler(member="DateTimeFormatterObject::getDateTimePattern")]
        public native function getDateTimePattern():String;
        [Handler(member="DateTimeFormatterObject::setDateTimePattern")]
        public native function setDateTimePattern(pattern:String):void;
        [Handler(member="DateTimeFormatterClass::getAvailableLocaleIDNames")]
        public static native function getAvailableLocaleIDNames():Vector.<String>;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(196)]
[InitScript]
package plumo.globalization {
    [ClassId(241)] [StoreConstants] [native(cls="LocaleIDClass", instance="LocaleIDObject")] [ApiVersion(667)]
    public final class LocaleID {
        public static const DEFAULT:String = "i-default";
        [Body] public function LocaleID(name:String);
        [Handler(member="LocaleIDObject::ctor")]
        [CppName("LocaleID_native_ctor")] private native function ctor(name:String):void;
        [Handler(member="LocaleIDObject::getLanguage")]
        public native function getLanguage():String;
        [Handler(member="LocaleIDObject::getRegion")]
        public native function getRegion():String;
        [Handler(member="LocaleIDObject::getScript")]
        public native function getScript():String;
        [Handler(member="LocaleIDObject::getVariant")]
        public native function getVariant():String;
        [Handler(member="LocaleIDObject::name")]
        public native function get name():String;
        [Handler(member="LocaleIDObject::getKeysAndValues")]
        public native function getKeysAndValues():Object;
        [Handler(member="LocaleIDObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="LocaleIDObject::isRightToLeft")]
        public native function isRightToLeft():Boolean;
        [Handler(member="LocaleIDClass::determinePreferredLocales")]
        public static native function determinePreferredLocales(want:Vector.<String>, have:Vector.<String>,
                                                                keyword:String = "userinterface"):Vector.<String>;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(197)]
[InitScript]
package plumo.globalization {
    [ClassId(243)] [StoreConstants] [native(cls="NumberParseResultClass", instance="NumberParseResultObject")] [ApiVersion(667)]
    public final class NumberParseResult {
        [Body] public function NumberParseResult(value:Number = NaN, startIndex:int = 2147483647,
                                                 endIndex:int = 2147483647);
        [Handler(member="NumberParseResultObject::ctor")]
        [CppName("NumberParseResult_native_ctor")] private native function ctor(value:Number, startIndex:int, endIndex:int):void;
        [Handler(member="NumberParseResultObject::value")]
        public native function get value():Number;
        [Handler(member="NumberParseResultObject::startIndex")]
        public native function get startIndex():int;
        [Handler(member="NumberParseResultObject::endIndex")]
        public native function get endIndex():int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(198)]
[InitScript]
package plumo.globalization {
    [ClassId(244)] [StoreConstants] [native(cls="NumberFormatterClass", instance="NumberFormatterObject")] [ApiVersion(667)]
    public final class NumberFormatter {
        [Body] public function NumberFormatter(requestedLocaleIDName:String);
        [Handler(member="NumberFormatterObject::ctor")]
        [CppName("NumberFormatter_native_ctor")] private native function ctor(requestedLocaleIDName:String):void;
        [Handler(member="NumberFormatterObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="NumberFormatterObject::requestedLocaleIDName")]
        public native function get requestedLocaleIDName():String;
        [Handler(member="NumberFormatterObject::actualLocaleIDName")]
        public native function get actualLocaleIDName():String;
        [Handler(member="NumberFormatterObject::intAttribute<platform::icu::kFractionalDigitsAttribute>")]
        public native function get fractionalDigits():int;
        [Handler(member="NumberFormatterObject::setIntAttribute<platform::icu::kFractionalDigitsAttribute>")]
        public native function set fractionalDigits(value:int):void;
        [Handler(member="NumberFormatterObject::flagAttribute<platform::icu::kUseGroupingAttribute>")]
        public native function get useGrouping():Boolean;
        [Handler(member="NumberFormatterObject::setFlagAttribute<platform::icu::kUseGroupingAttribute>")]
        public native function set useGrouping(value:Boolean):void;
        [Handler(member="NumberFormatterObject::text<::player::globalization::kGroupingPatternProperty>")]
        public native function get groupingPattern():String;
        [Handler(member="NumberFormatterObject::setText<::player::globalization::kGroupingPatternProperty>")]
        public native function set groupingPattern(value:String):void;
        [Handler(member="NumberFormatterObject::uintAttribute<platform::icu::kDigitsTypeAttribute>")]
        public native function get digitsType():uint;
        [Handler(member="NumberFormatterObject::setUintAttribute<platform::icu::kDigitsTypeAttribute>")]
        public native function set digitsType(value:uint):void;
        [Handler(member="NumberFormatterObject::text<platform::icu::kDecimalSeparatorSymbol>")]
        public native function get decimalSeparator():String;
        [Handler(member="NumberFormatterObject::setText<platform::icu::kDecimalSeparatorSymbol>")]
        public native function set decimalSeparator(value:String):void;
        [Handler(member="NumberFormatterObject::text<platform::icu::kGroupingSeparatorSymbol>")]
        public native function get groupingSeparator():String;
        [Handler(member="NumberFormatterObject::setText<platform::icu::kGroupingSeparatorSymbol>")]
        public native function set groupingSeparator(value:String):void;
        [Handler(member="NumberFormatterObject::text<platform::icu::kMinusSignSymbol>")]
        public native function get negativeSymbol():String;
        [Handler(member="NumberFormatterObject::setText<platform::icu::kMinusSignSymbol>")]
        public native function set negativeSymbol(value:String):void;
        [Handler(member="NumberFormatterObject::uintAttribute<platform::icu::kNegativeNumberFormatAttribute>")]
        public native function get negativeNumberFormat():uint;
        [Handler(member="NumberFormatterObject::setUintAttribute<platform::icu::kNegativeNumberFormatAttribute>")]
        public native function set negativeNumberFormat(value:uint):void;
        [Handler(member="NumberFormatterObject::flagAttribute<platform::icu::kLeadingZeroAttribute>")]
        public native function get leadingZero():Boolean;
        [Handler(member="NumberFormatterObject::setFlagAttribute<platform::icu::kLeadingZeroAttribute>")]
        public native function set leadingZero(value:Boolean):void;
        [Handler(member="NumberFormatterObject::flagAttribute<platform::icu::kTrailingZerosAttribute>")]
        public native function get trailingZeros():Boolean;
        [Handler(member="NumberFormatterObject::setFlagAttribute<platform::icu::kTrailingZerosAttribute>")]
        public native function set trailingZeros(value:Boolean):void;
        [Handler(member="NumberFormatterObject::parse")]
        public native function parse(parseString:String):NumberParseResult;
        [Handler(member="NumberFormatterObject::parseNumber")]
        public native function parseNumber(parseString:String):Number;
        [Handler(member="NumberFormatterObject::formatInt")]
        public native function formatInt(value:int):String;
        [Handler(member="NumberFormatterObject::formatUint")]
        public native function formatUint(value:uint):String;
        [Handler(member="NumberFormatterObject::formatNumber")]
        public native function formatNumber(value:Number):String;
        [Handler(member="NumberFormatterClass::getAvailableLocaleIDNames")]
        public static native function getAvailableLocaleIDNames():Vector.<String>;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(199)]
[InitScript]
package plumo.globalization {
    [ClassId(245)] [StoreConstants] [native(cls="StringToolsClass", instance="StringToolsObject")] [ApiVersion(667)]
    public final class StringTools {
        [Body] public function StringTools(requestedLocaleIDName:String);
        [Handler(member="StringToolsObject::ctor")]
        [CppName("StringTools_native_ctor")] private native function ctor(requestedLocaleIDName:String):void;
        [Handler(member="StringToolsObject::toLowerCase")]
        public native function toLowerCase(s:String):String;
        [Handler(member="StringToolsObject::toUpperCase")]
        public native function toUpperCase(s:String):String;
        [Handler(member="StringToolsObject::lastOperationStatus")]
        public native function get lastOperationStatus():String;
        [Handler(member="StringToolsObject::requestedLocaleIDName")]
        public native function get requestedLocaleIDName():String;
        [Handler(member="StringToolsObject::actualLocaleIDName")]
        public native function get actualLocaleIDName():String;
        [Handler(member="StringToolsClass::getAvailableLocaleIDNames")]
        public static native function getAvailableLocaleIDNames():Vector.<String>;
    }
}

[Script(228)]
[InitScript]
package plumo.globalization {
    [ClassId(312)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class CollatorMode {
        public static const SORTING:String = "sorting";
        public static const MATCHING:String = "matching";
    }
}

[Script(229)]
[InitScript]
package plumo.globalization {
    [ClassId(236)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class DateTimeNameContext {
        public static const FORMAT:String = "format";
        public static const STANDALONE:String = "standalone";
    }
}

[Script(230)]
[InitScript]
package plumo.globalization {
    [ClassId(237)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class DateTimeNameStyle {
        public static const FULL:String = "full";
        public static const LONG_ABBREVIATION:String = "longAbbreviation";
        public static const SHORT_ABBREVIATION:String = "shortAbbreviation";
    }
}

[Script(231)]
[InitScript]
package plumo.globalization {
    [ClassId(238)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class DateTimeStyle {
        public static const CUSTOM:String = "custom";
        public static const LONG:String = "long";
        public static const MEDIUM:String = "medium";
        public static const SHORT:String = "short";
        public static const NONE:String = "none";
    }
}

[Script(232)]
[InitScript]
package plumo.globalization {
    [ClassId(240)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class LastOperationStatus {
        public static const NO_ERROR:String = "noError";
        public static const USING_FALLBACK_WARNING:String = "usingFallbackWarning";
        public static const USING_DEFAULT_WARNING:String = "usingDefaultWarning";
        public static const PARSE_ERROR:String = "parseError";
        public static const UNSUPPORTED_ERROR:String = "unsupportedError";
        public static const ERROR_CODE_UNKNOWN:String = "errorCodeUnknown";
        public static const PATTERN_SYNTAX_ERROR:String = "patternSyntaxError";
        public static const MEMORY_ALLOCATION_ERROR:String = "memoryAllocationError";
        public static const ILLEGAL_ARGUMENT_ERROR:String = "illegalArgumentError";
        public static const BUFFER_OVERFLOW_ERROR:String = "bufferOverflowError";
        public static const INVALID_ATTR_VALUE:String = "invalidAttrValue";
        public static const NUMBER_OVERFLOW_ERROR:String = "numberOverflowError";
        public static const INVALID_CHAR_FOUND:String = "invalidCharFound";
        public static const TRUNCATED_CHAR_FOUND:String = "truncatedCharFound";
        public static const INDEX_OUT_OF_BOUNDS_ERROR:String = "indexOutOfBoundsError";
        public static const PLATFORM_API_FAILED:String = "platformAPIFailed";
        public static const UNEXPECTED_TOKEN:String = "unexpectedToken";
    }
}

[Script(233)]
[InitScript]
package plumo.globalization {
    [ClassId(242)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NationalDigitsType {
        public static const EUROPEAN:uint = 48;
        public static const ARABIC_INDIC:uint = 1632;
        public static const EXTENDED_ARABIC_INDIC:uint = 1776;
        public static const NKO:uint = 1984;
        public static const DEVANAGARI:uint = 2406;
        public static const BENGALI:uint = 2534;
        public static const GURMUKHI:uint = 2662;
        public static const GUJARATI:uint = 2790;
        public static const ORIYA:uint = 2918;
        public static const TAMIL:uint = 3046;
        public static const TELUGU:uint = 3174;
        public static const KANNADA:uint = 3302;
        public static const MALAYALAM:uint = 3430;
        public static const THAI:uint = 3664;
        public static const LAO:uint = 3792;
        public static const TIBETAN:uint = 3872;
        public static const MYANMAR:uint = 4160;
        public static const MYANMAR_SHAN:uint = 4240;
        public static const KHMER:uint = 6112;
        public static const MONGOLIAN:uint = 6160;
        public static const LIMBU:uint = 6470;
        public static const NEW_TAI_LUE:uint = 6608;
        public static const BALINESE:uint = 6992;
        public static const SUNDANESE:uint = 7088;
        public static const LEPCHA:uint = 7232;
        public static const OL_CHIKI:uint = 7248;
        public static const VAI:uint = 42528;
        public static const SAURASHTRA:uint = 43216;
        public static const KAYAH_LI:uint = 43264;
        public static const CHAM:uint = 43600;
        public static const FULL_WIDTH:uint = 65296;
        public static const OSMANYA:uint = 66720;
    }
}
