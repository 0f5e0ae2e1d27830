// The charstring loop: one source per call level over the table's bytes, the
// operand stack of CffProgram.h, the stem lists and the hint mask.
#include "text/engine/cff/Charstring.h"

#include <cstdlib>

namespace cts {
namespace {

// Executes a glyph's charstring as a small stack machine, sending moves, lines, curves, closes and
// stem hints to a path sink and reporting an advance width. FCM_RunGlyphProgram makes the glyph's
// font dict current, finds its bytes and hands them to FCM_RunCharstring, which sets up the stack
// and an Interpreter. Its run loop pushes numbers and sends operators to pathOperator or escape,
// which read operands from the bottom of the stack. Failures land in one shared status that ends
// the loop, so the sink may already hold part of an outline when a run fails.
Status refused(uint32_t location) { return failureCode(location, kCharstringModule, kCharstringRefused); }
Status unreadable(uint32_t location) { return failureCode(location, kCharstringSourceModule, kUnusableFont); }

// Clamps instead of wrapping, so sums of extreme coordinates stay defined; callers must do the
// arithmetic in 64 bits first.
int32_t saturated(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
int32_t add(int32_t a, int32_t b) { return saturated(int64_t(a) + b); }
// The least value's negation saturates too (it has no int32_t negation).
int32_t negated(int32_t a) { return saturated(-int64_t(a)); }

// Subroutine numbers are stored shifted down by this bias so that short operands reach more of
// them: with 200 subroutines the bias is 107, and operand -107 means element 0.
int32_t subrBias(uint32_t count) { return count <= 1239 ? 107 : count <= 33899 ? 1131 : 32768; }

// Half-open byte range of one call level; the cursor stays where it was while a callee runs, so a
// return resumes after the call operator.
struct Source {
  uint64_t cursor;
  uint64_t end;
};

class Interpreter {
 public:
  Interpreter(FCM_CffProgram& program, Status& status, FCM_PathSink& sink, FCM_OperandStack& stack)
      : p_(program), status_(status), sink_(sink), s_(stack) {}

  void run(uint64_t position, uint32_t length, uint32_t budget, int32_t& width);

 private:
  // Takes an operand or mask byte from the current level. Running out sets the status and yields
  // 0, so callers may finish their decoding and leave it to the loop to stop.
  uint32_t next() {
    Source& src = sources_[level_];
    if (src.cursor >= src.end) {
      setStatus(status_, unreadable(1));
      return 0;
    }
    return cffBytes(p_)[src.cursor++];
  }
  int32_t arg(uint32_t i) { return FCM_StackFixedAt(s_, i); }
  // The width is an optional extra operand below those of the first operator that could carry it.
  // The flag latches even when there is none, so a later surplus operand is never taken for a
  // width. With a nominal width of 500 and operand 20, the width becomes 520.
  void takeWidth(bool extra) {
    if (widthSeen_) return;
    widthSeen_ = true;
    if (extra && s_.count > 0) {
      width_ = add(p_.priv.nominalWidthX, arg(0));
      shift_ = 1;
    }
  }
  void stems(bool horizontal);
  void hintmask(bool counter);
  // Hints wait until the first drawing operator, when the stem declarations before it have been
  // gathered, and reach the sink ahead of any path call.
  void startPath() {
    if (pathStarted_) return;
    pathStarted_ = true;
    sendHints();
  }
  void sendHints() {
    // The stem count may run past the array, so it is capped here; a null mask tells the sink that
    // no hint mask was read.
    sink_.hints(hstems_, hstemCount_ < kCharstringMaxStems ? hstemCount_ : kCharstringMaxStems,
                maskSeen_ ? mask_ : nullptr, maskSeen_ ? maskBits_ : 0);
  }
  // Closes the previous contour first, since charstrings have no close operator of their own.
  void moveTo(int32_t dx, int32_t dy) {
    startPath();
    if (open_) sink_.closePath();
    x_ = add(x_, dx);
    y_ = add(y_, dy);
    sink_.moveTo(x_, y_);
    open_ = true;
  }
  void lineTo(int32_t dx, int32_t dy) {
    ensureOpen();
    x_ = add(x_, dx);
    y_ = add(y_, dy);
    sink_.lineTo(x_, y_);
  }
  void curveTo(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3, int32_t dy3) {
    ensureOpen();
    const int32_t x1 = add(x_, dx1), y1 = add(y_, dy1);
    const int32_t x2 = add(x1, dx2), y2 = add(y1, dy2);
    x_ = add(x2, dx3);
    y_ = add(y2, dy3);
    sink_.curveTo(x1, y1, x2, y2, x_, y_);
  }
  // Lets a line or curve that has no preceding move start a contour at the current point.
  void ensureOpen() {
    if (open_) return;
    startPath();
    sink_.moveTo(x_, y_);
    open_ = true;
  }
  void endchar() {
    if (open_) sink_.closePath();
    open_ = false;
    done_ = true;
  }
  void call(const FCM_CffIndex& subrs, int32_t bias);
  void escape(uint32_t op);
  void pathOperator(uint32_t op);

  FCM_CffProgram& p_;
  Status& status_;
  FCM_PathSink& sink_;
  FCM_OperandStack& s_;
  // One slot more than the call depth, because level 0 is the glyph itself.
  Source sources_[kCharstringMaxCallDepth + 1]{};
  uint32_t level_ = 0;
  int32_t x_ = 0, y_ = 0;
  int32_t width_ = 0;
  uint32_t shift_ = 0;  // operands below the ones an operator reads (the width)
  bool widthSeen_ = false;
  bool pathStarted_ = false;
  bool open_ = false;
  bool done_ = false;
  bool maskSeen_ = false;
  FCM_Stem hstems_[kCharstringMaxStems]{};
  uint32_t hstemCount_ = 0;
  uint32_t vstemCount_ = 0;
  uint8_t mask_[kCharstringMaxStems / 8]{};
  uint32_t maskBits_ = 0;
};

// Operands are pairs of gap and thickness, each gap measured from the previous stem's far edge. An
// odd count means a width comes first: w 10 20 30 5 gives stems 10 to 30 and 60 to 65.
void Interpreter::stems(bool horizontal) {
  takeWidth((s_.count & 1) != 0);
  int32_t edge = 0;
  for (uint32_t i = shift_; i + 1 < s_.count; i += 2) {
    const int32_t first = add(edge, arg(i));
    const int32_t second = add(first, arg(i + 1));
    edge = second;
    if (horizontal) {
      if (hstemCount_ < kCharstringMaxStems) hstems_[hstemCount_] = {first, second};
      // Counts past the array's end too, so that hintmask sees the true total and refuses it.
      ++hstemCount_;
    } else {
      ++vstemCount_;
    }
  }
  // Counts stay small enough never to wrap: each stem costs a step.
}

void Interpreter::hintmask(bool counter) {
  // Operands still on the stack are vertical stems whose operator was left out. They must be
  // counted first, because the stem total decides how many mask bytes follow.
  if (s_.count > 0) stems(false);
  takeWidth(false);
  const uint32_t count = hstemCount_ + vstemCount_;
  if (count > kCharstringMaxStems) {
    setStatus(status_, refused(2));
    return;
  }
  // One bit per stem, rounded up to whole bytes: 9 stems take 2 bytes.
  const uint32_t bytes = (count + 7) / 8;
  for (uint32_t i = 0; i < bytes && status_ == 0; ++i) {
    // Counter mask bytes are dropped but must still be read, or the loop would run them as
    // operators.
    const uint32_t b = next();
    if (!counter) mask_[i] = uint8_t(b);
  }
  if (counter || status_ != 0) return;
  maskSeen_ = true;
  maskBits_ = count;
  // A mask that changes in mid-path is sent at once; an earlier one goes out with startPath.
  if (pathStarted_) sendHints();
}

void Interpreter::call(const FCM_CffIndex& subrs, int32_t bias) {
  // The operand is 16.16 fixed, so the shift leaves its integer part.
  const int32_t index = add(FCM_PopFixed(s_) >> 16, bias);
  if (status_ != 0) return;
  if (level_ >= kCharstringMaxCallDepth) {
    setStatus(status_, refused(3));
    return;
  }
  if (index < 0 || uint32_t(index) >= subrs.count) {
    setStatus(status_, failureCode(4, kCharstringModule, kUnusableFont));
    return;
  }
  const FCM_IndexElement e = FCM_GetIndexElement(p_, subrs, uint32_t(index));
  if (status_ != 0) return;
  // The depth check above keeps the incremented level inside sources_.
  sources_[++level_] = {e.position, e.position + e.length};
}

void Interpreter::escape(uint32_t op) {
  const uint32_t n = s_.count;
  switch (op) {
    case 35:  // two curves that may flatten to a line
      // The thirteenth operand, the flex depth, must be present but is not read; both curves are
      // always drawn.
      if (n < 13) break;
      curveTo(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
      curveTo(arg(6), arg(7), arg(8), arg(9), arg(10), arg(11));
      break;
    case 34:  // two curves that start and end level
      if (n < 7) break;
      curveTo(arg(0), 0, arg(1), arg(2), arg(3), 0);
      // Negating the first curve's rise brings the end back to the starting height: up 20, then
      // down 20.
      curveTo(arg(4), 0, arg(5), negated(arg(2)), arg(6), 0);
      break;
    case 36:  // the same, with rise inside the curves
      if (n < 9) break;
      curveTo(arg(0), arg(1), arg(2), arg(3), arg(4), 0);
      curveTo(arg(5), 0, arg(6), arg(7), arg(8), negated(add(add(arg(1), arg(3)), arg(7))));
      break;
    case 37: {  // the same, its end inferred from the larger travel
      if (n < 11) break;
      // Sums the first five points' travel. If it is 100 across and 5 up, the last operand is
      // horizontal and the end drops by 5 to the starting height; on a tie the operand is
      // vertical.
      int64_t dx = 0, dy = 0;
      for (uint32_t i = 0; i < 10; i += 2) {
        dx += arg(i);
        dy += arg(i + 1);
      }
      curveTo(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
      const int32_t back = int32_t(std::abs(dx) > std::abs(dy) ? -dy : -dx);
      if (std::abs(dx) > std::abs(dy)) curveTo(arg(6), arg(7), arg(8), arg(9), arg(10), back);
      else curveTo(arg(6), arg(7), arg(8), arg(9), back, arg(10));
      break;
    }
    case 3:
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 18:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
      setStatus(status_, refused(5));  // arithmetic, storage and conditionals
      break;
    default:
      break;
  }
  FCM_ClearStack(s_);
}

void Interpreter::pathOperator(uint32_t op) {
  const uint32_t n = s_.count;
  switch (op) {
    case 1:
    case 18:
      stems(true);
      break;
    case 3:
    case 23:
      stems(false);
      break;
    case 19:
      hintmask(false);
      break;
    case 20:
      hintmask(true);
      break;
    case 21:
      takeWidth(n > 2);
      // On the first move, three operands are width, dx, dy, and shift_ skips the width.
      if (n >= 2 + shift_) moveTo(arg(shift_), arg(shift_ + 1));
      break;
    case 22:
      takeWidth(n > 1);
      if (n >= 1 + shift_) moveTo(arg(shift_), 0);
      break;
    case 4:
      takeWidth(n > 1);
      if (n >= 1 + shift_) moveTo(0, arg(shift_));
      break;
    case 5:
      for (uint32_t i = 0; i + 1 < n; i += 2) lineTo(arg(i), arg(i + 1));
      break;
    case 6:
    case 7: {
      bool horizontal = op == 6;
      for (uint32_t i = 0; i < n; ++i, horizontal = !horizontal) {
        if (horizontal) lineTo(arg(i), 0);
        else lineTo(0, arg(i));
      }
      break;
    }
    case 8:
      for (uint32_t i = 0; i + 5 < n; i += 6)
        curveTo(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
      break;
    case 24: {
      uint32_t i = 0;
      // Stops while two operands remain for the closing line: 14 operands make two curves and a
      // line.
      for (; i + 7 < n; i += 6) curveTo(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
      if (i + 1 < n) lineTo(arg(i), arg(i + 1));
      break;
    }
    case 25: {
      uint32_t i = 0;
      // Holds back six operands for the final curve: 10 operands make two lines and a curve.
      for (; i + 6 < n; i += 2) lineTo(arg(i), arg(i + 1));
      if (i + 5 < n) curveTo(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
      break;
    }
    case 26:
    case 27: {
      uint32_t i = 0;
      int32_t offset = 0;
      // An odd count puts the first curve's cross-direction start offset in front; later curves
      // start with none.
      if (n & 1) offset = arg(i++);
      for (; i + 3 < n; i += 4) {
        if (op == 26) curveTo(offset, arg(i), arg(i + 1), arg(i + 2), 0, arg(i + 3));
        else curveTo(arg(i), offset, arg(i + 1), arg(i + 2), arg(i + 3), 0);
        offset = 0;
      }
      break;
    }
    case 30:
    case 31: {
      bool vertical = op == 30;
      for (uint32_t i = 0; i + 3 < n; i += 4, vertical = !vertical) {
        // Curves alternate between vertical and horizontal starts and end at right angles to them,
        // except that a fifth operand left for the last one tilts its end: with 9 operands, arg(8)
        // does so.
        const int32_t last = (i + 5 == n) ? arg(i + 4) : 0;
        if (vertical) curveTo(0, arg(i), arg(i + 1), arg(i + 2), arg(i + 3), last);
        else curveTo(arg(i), 0, arg(i + 1), arg(i + 2), last, arg(i + 3));
      }
      break;
    }
    case 14:
      if (n == 4 + shift_ || n == 5) {
        setStatus(status_, refused(6));  // the accented-character composition
        break;
      }
      takeWidth(n == 1);
      endchar();
      break;
    case 11:
      if (level_ == 0) {
        setStatus(status_, refused(7));
        return;
      }
      // Returning early leaves the stack uncleared, so a subroutine can pass operands back to its
      // caller.
      --level_;
      return;  // keeps the operands
    case 10:
      call(p_.priv.subrs, subrBias(p_.priv.subrs.count));
      return;
    case 29:
      call(p_.globalSubrs, subrBias(p_.globalSubrs.count));
      return;
    default:
      break;  // reserved operators
  }
  shift_ = 0;
  FCM_ClearStack(s_);
}

void Interpreter::run(uint64_t position, uint32_t length, uint32_t budget, int32_t& width) {
  width_ = p_.priv.defaultWidthX;
  if (position + length > cffLength(p_)) {
    setStatus(status_, failureCode(8, kCharstringModule, kUnusableFont));
    return;
  }
  sources_[0] = {position, position + length};
  while (status_ == 0 && !done_) {
    // Numbers, operators and falling off a source's end each cost a step. This bounds nested
    // subroutine calls, whose total work can grow far faster than the byte count.
    if (budget-- == 0) {
      setStatus(status_, refused(9));
      break;
    }
    Source& src = sources_[level_];
    // A subroutine that runs out of bytes returns as if by operator 11, and the glyph itself ends
    // as if by endchar.
    if (src.cursor >= src.end) {
      if (level_ == 0) {
        endchar();
      } else {
        --level_;
      }
      continue;
    }
    const uint32_t b0 = cffBytes(p_)[src.cursor++];
    if (b0 >= 32 && b0 <= 246) {
      // Gives -107 to 107; the two-byte forms below continue from 108 to 1131 and from -108 to
      // -1131.
      FCM_PushInteger(s_, int32_t(b0) - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      FCM_PushInteger(s_, int32_t(b0 - 247) * 256 + int32_t(next()) + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      FCM_PushInteger(s_, -int32_t(b0 - 251) * 256 - int32_t(next()) - 108);
    } else if (b0 == 28) {
      // The high byte is read in its own statement because the operands of | have no fixed
      // evaluation order. The int16_t cast restores the sign: FF 38 is -200.
      const uint32_t hi = next();
      FCM_PushInteger(s_, int16_t(uint16_t(hi << 8 | next())));
    } else if (b0 == 255) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = v << 8 | next();
      FCM_PushFixed(s_, int32_t(v));
    } else if (b0 == 12) {
      escape(next());
    } else {
      pathOperator(b0);
    }
  }
  width = width_;
}

}  // namespace

void FCM_RunCharstring(FCM_CffProgram& program, Status& status, FCM_PathSink& sink, int32_t& width,
                       uint64_t position, uint32_t length, uint32_t stepBudget) {
  // Set before anything can fail, so the caller gets a default width even without a stack.
  width = program.priv.defaultWidthX;
  FCM_OperandStack* stack = FCM_NewStack(program.memory, status);
  if (stack == nullptr) return;
  stack->status = &status;
  Status* programStatus = program.status;
  // Redirected for the run so that failures in subroutine lookups reach the status that call and
  // the loop test; the old pointer must be put back before returning.
  program.status = &status;
  Interpreter interpreter(program, status, sink, *stack);
  interpreter.run(position, length, stepBudget, width);
  program.status = programStatus;
  FCM_FreeStack(stack);
}

void FCM_RunGlyphProgram(FCM_CffProgram& program, Status& status, uint32_t glyph, FCM_PathSink& sink,
                         int32_t& width) {
  // Glyph numbers past the end draw glyph 0 instead of failing.
  if (glyph >= program.charStrings.count) glyph = 0;
  Status* programStatus = program.status;
  program.status = &status;
  // Must come before priv is used: in CID-keyed fonts the glyph's font dict decides the default
  // and nominal widths and the local subroutines.
  const bool selected = FCM_SelectFontDict(program, glyph);
  const FCM_IndexElement e =
      selected ? FCM_GetIndexElement(program, program.charStrings, glyph) : FCM_IndexElement{};
  program.status = programStatus;
  width = program.priv.defaultWidthX;
  if (status != 0) return;
  FCM_RunCharstring(program, status, sink, width, e.position, e.length);
}

}  // namespace cts
