// The code of base/ that the virtual machine calls by unqualified names: the
// UTF converters, the number readers and the formatter (all on plain
// buffers) and the random generator. One list of using-declarations, so
// every part of the machine reaches them by the same names.
//
// Invariant: only declarations of base/ names; what works on the machine's
// collected strings stays in String.h and StringCopies.h.
#pragma once

#include "base/NumberFormatting.h"
#include "base/NumberParsing.h"
#include "base/RandomState.h"
#include "base/TextView.h"
#include "base/UnicodeUtils.h"

namespace velmora {

using base::TextView;

using base::isNumberWhiteSpace;
using base::parseIntegerString;
using base::parseStringNumber;

using base::doubleToString;
using base::DTOSTR_EXPONENTIAL;
using base::DTOSTR_FIXED;
using base::DTOSTR_PRECISION;
using base::DTOSTR_SHORTEST;
using base::NumberText;

using base::isHighSurrogate;
using base::isLowSurrogate;
using base::kReplacementCharacter;
using base::utf16Length;
using base::utf16NextCodePoint;
using base::utf16ToUtf8;
using base::utf8DecodeSequence;
using base::utf8Encode;
using base::utf8EncodedLength;
using base::utf8ToUtf16;

using base::nextRandom;
using base::randomBelow;
using base::RandomState;

}  // namespace velmora
