// Drawing the application movie's pictures; see Art.h.
#include "app/movie/generator/Art.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unicode/ucal.h>

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/Check.h"
#include "tools/moviewriter/JpegEncoder.h"

namespace moviegen {

namespace {

// Indexed by month minus one, so every picture that shows a month name needs a month from 1 to 12.
constexpr std::string_view kMonthNames[12] = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                                              "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
// The week starts on Saturday here, which is the numbering dayOf() returns, so its result indexes
// this table directly.
constexpr std::string_view kWeekdays[7] = {"شنبه",     "یکشنبه",  "دوشنبه", "سه‌شنبه",
                                           "چهارشنبه", "پنجشنبه", "جمعه"};
struct Colour {
  double r, g, b;
};
// One hue a month, in calendar order: spring greens to winter blues.
constexpr Colour kMonthColours[12] = {{0.36, 0.67, 0.31}, {0.29, 0.62, 0.45}, {0.55, 0.70, 0.25},
                                      {0.93, 0.64, 0.18}, {0.90, 0.50, 0.16}, {0.84, 0.38, 0.20},
                                      {0.70, 0.42, 0.22}, {0.62, 0.33, 0.30}, {0.55, 0.28, 0.40},
                                      {0.24, 0.42, 0.70}, {0.20, 0.50, 0.78}, {0.32, 0.36, 0.66}};

// Shifts each ASCII digit to the block at U+06F0 and writes it as two UTF-8 bytes: 1 becomes
// U+06F1, stored as 0xDB 0xB1. The value must not be negative, because a minus sign would be
// shifted as if it were a digit.
std::string persianNumber(int value) {
  std::string digits = std::to_string(value), out;
  for (char c : digits) {
    const char32_t cp = U'\u06F0' + char32_t(c - '0');
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

// Only builds a closed path, which the caller fills or strokes; cairo joins the four corner arcs
// with the straight sides. The new sub-path keeps a leftover current point from being linked to
// the first arc.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A surface, its context and its pixels as the writer stores them.
class Canvas {
 public:
  Canvas(int width, int height)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        m_cr(cairo_create(m_surface)) {
    // Cairo reports a failed creation through the surface's status rather than a null pointer, so
    // the status is what has to be tested.
    PLUMO_CHECK(cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS);
  }
  ~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  cairo_t* cr() const { return m_cr; }

  // Replaces every pixel with the picture's (of the canvas's size).
  void paint(const Picture& picture) {
    // The loop below reads four bytes a pixel with no bounds test of its own, so the byte count is
    // checked along with the dimensions.
    PLUMO_CHECK(picture.width == width() && picture.height == height() &&
                picture.argb.size() == size_t(width()) * height() * 4);
    // Pending drawing must reach memory before the pixels are touched directly, and cairo must be
    // told afterwards through mark_dirty, or it may go on using stale contents.
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint8_t* in = picture.argb.data();
    for (int y = 0; y < height(); ++y) {
      // Rows are found by stride, not by width times four, since cairo may pad them. The words are
      // copied without blending, so the bytes must already be premultiplied, as argb() returns
      // them.
      uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < width(); ++x, in += 4)
        row[x] = uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
    }
    cairo_surface_mark_dirty(m_surface);
  }
  int width() const { return cairo_image_surface_get_width(m_surface); }
  int height() const { return cairo_image_surface_get_height(m_surface); }

  // Cairo keeps native-endian 0xAARRGGBB words; the movie wants the bytes A, R, G, B.
  std::vector<uint8_t> argb() const {
    cairo_surface_flush(m_surface);
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    std::vector<uint8_t> out;
    out.reserve(size_t(width()) * height() * 4);
    for (int y = 0; y < height(); ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < width(); ++x) {
        const uint32_t p = row[x];
        out.insert(out.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
      }
    }
    return out;
  }

 private:
  // The surface is declared before the context because the constructor initialises members in this
  // order and creates the context from the surface.
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

// Seven-segment digits and a bar for words: the pictures stay legible without the font.
void strokeText(cairo_t* cr, std::string_view latinDigits, double cx, double cy, double size) {
  static constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const double w = size * 0.5, h = size, gap = size * 0.2;
  // Centres the whole run: n characters take n cells less the last gap. At size 10 a cell is 5
  // wide with a gap of 2, so two digits span 12 and start 6 left of cx.
  double x = cx - (double(latinDigits.size()) * (w + gap) - gap) / 2;
  const double y = cy - h / 2;
  cairo_set_line_width(cr, std::max(1.0, size / 10));
  for (char c : latinDigits) {
    // Anything that is not a digit becomes one bar at mid-height, which is how the "---" passed
    // for words is drawn.
    if (c < '0' || c > '9') {
      cairo_move_to(cr, x, cy);
      cairo_line_to(cr, x + w, cy);
      x += w + gap;
      continue;
    }
    const uint8_t s = kSegments[c - '0'];
    // Each row holds a segment's two end points as fractions of the digit's box, with y growing
    // downwards. Bit i of the digit's mask switches row i on, so the two tables must keep the same
    // order.
    const double pts[7][4] = {{0, 0, 1, 0},   {1, 0, 1, 0.5}, {1, 0.5, 1, 1},  {0, 1, 1, 1},
                              {0, 0.5, 0, 1}, {0, 0, 0, 0.5}, {0, 0.5, 1, 0.5}};
    for (int i = 0; i < 7; ++i) {
      if (!(s >> i & 1)) continue;
      cairo_move_to(cr, x + pts[i][0] * w, y + pts[i][1] * h);
      cairo_line_to(cr, x + pts[i][2] * w, y + pts[i][3] * h);
    }
    x += w + gap;
  }
  cairo_stroke(cr);
}

}  // namespace

// Either all three pointers are set or all are null; a null context is what selects the stroked
// fallback. They are released in the reverse of the order they were made.
struct Art::Fonts {
  FcConfig* config = nullptr;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;

  ~Fonts() {
    if (context) g_object_unref(context);
    if (map) g_object_unref(map);
    if (config) FcConfigDestroy(config);
  }

  // Lays `text` out centred on (cx, cy) at `size` pixels; without the face, digits by strokes.
  void text(cairo_t* cr, std::string_view text, int latinValue, double cx, double cy, double size) const {
    // The fallback ignores the text and draws latinValue; a negative value means there is no
    // number to show and gives three bars.
    if (!context) {
      strokeText(cr, latinValue >= 0 ? std::to_string(latinValue) : std::string(3, '-'), cx, cy, size);
      return;
    }
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Noto Naskh Arabic");
    // An absolute size is in Pango units per device pixel, so the result does not depend on a
    // screen resolution as a size in points would.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The length is passed explicitly because a string_view need not end in a null byte.
    pango_layout_set_text(layout, text.data(), int(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
};

// An empty path or a file that cannot be opened is not an error: the fonts stay null and text is
// drawn as strokes. A file that opens but that fontconfig rejects stops the program at the check
// below.
Art::Art(const std::string& fontFile) : m_fonts(std::make_unique<Fonts>()) {
  FILE* probe = fontFile.empty() ? nullptr : std::fopen(fontFile.c_str(), "rb");
  if (probe == nullptr) return;
  std::fclose(probe);
  // A font set of this one file: the pictures do not depend on the machine's fonts.
  m_fonts->config = FcConfigCreate();
  PLUMO_CHECK(FcConfigAppFontAddFile(m_fonts->config, reinterpret_cast<const FcChar8*>(fontFile.c_str())));
  // The FreeType backend is requested by name because the cast below needs a fontconfig-based map.
  // The configuration is set before the context is created, so no lookup goes to the system's
  // fonts.
  m_fonts->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PLUMO_CHECK(m_fonts->map != nullptr);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fonts->map), m_fonts->config);
  m_fonts->context = pango_font_map_create_context(m_fonts->map);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without hinting or rounded metrics, glyphs keep their designed shape and spacing, and grey
  // antialiasing avoids coloured subpixel fringes.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(m_fonts->context, options);
  cairo_font_options_destroy(options);
}

// Defined here, where Fonts is a complete type, as the unique_ptr needs that to delete it.
Art::~Art() = default;

bool Art::hasFont() const { return m_fonts->context != nullptr; }

namespace {

// The zone is fixed to UTC so that dates do not shift with the machine's settings. The caller must
// close the calendar.
UCalendar* persianCalendar() {
  UErrorCode status = U_ZERO_ERROR;
  const UChar zone[] = {'U', 'T', 'C', 0};
  UCalendar* cal = ucal_open(zone, -1, "fa_IR@calendar=persian", UCAL_DEFAULT, &status);
  PLUMO_CHECK(U_SUCCESS(status) && cal != nullptr);
  return cal;
}

}  // namespace

std::vector<int> Art::monthLengths(int year) {
  UCalendar* cal = persianCalendar();
  std::vector<int> lengths;
  for (int m = 0; m < 12; ++m) {
    UErrorCode status = U_ZERO_ERROR;
    // A newly opened calendar holds the current time; clearing it leaves only the date set next.
    // ICU counts months from 0, and day 1 exists in each of them, so the limit is asked of the
    // intended month. The last month gives 29, or 30 in a leap year.
    ucal_clear(cal);
    ucal_setDate(cal, year, m, 1, &status);
    lengths.push_back(ucal_getLimit(cal, UCAL_DAY_OF_MONTH, UCAL_ACTUAL_MAXIMUM, &status));
    PLUMO_CHECK(U_SUCCESS(status));
  }
  ucal_close(cal);
  return lengths;
}

// Takes a month counted from 1. ICU's calendar is lenient by default, so a day past the month's
// end would yield the weekday of the date it rolls over to, while the month and day are returned
// as given.
CalendarDay Art::dayOf(int year, int month, int day) {
  UCalendar* cal = persianCalendar();
  UErrorCode status = U_ZERO_ERROR;
  ucal_clear(cal);
  ucal_setDate(cal, year, month - 1, day, &status);
  const int weekday = ucal_get(cal, UCAL_DAY_OF_WEEK, &status);  // 1 Sunday ... 7 Saturday
  PLUMO_CHECK(U_SUCCESS(status));
  ucal_close(cal);
  // The remainder moves Saturday from 7 to 0 and leaves the rest alone: Sunday stays 1 and Friday
  // stays 6.
  return {month, day, weekday % 7};
}

Picture Art::draw(Kind kind, uint16_t width, uint16_t height, int month, int day, bool pressed,
                  const Picture* ground) const {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  // Month 0 is accepted for kinds that have no month and falls back to the first hue.
  const Colour base = kMonthColours[(month > 0 ? month - 1 : 0) % 12];
  const double shade = pressed ? 0.7 : 1.0;
  const double w = width, h = height;
  // The ground replaces all pixels, so it has to come before any drawing. Without one, whatever
  // the shapes leave uncovered stays transparent.
  if (ground) canvas.paint(*ground);
  switch (kind) {
    case Kind::DayPage: {
      roundedRect(cr, 2, 2, w - 4, h - 4, 14);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
      // Keeps the path so that the border can be stroked along the same outline. The 3-pixel line
      // is centred 2 pixels in, covering 0.5 to 3.5, and so is not clipped at the edge.
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, base.r, base.g, base.b);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
      const CalendarDay d = dayOf(kYear, month, day);
      m_fonts->text(cr, persianNumber(day), day, w / 2, h * 0.42, h * 0.36);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      const std::string line = std::string(kWeekdays[d.weekday]) + " " + persianNumber(day) + " " +
                               std::string(kMonthNames[month - 1]) + " " + persianNumber(kYear);
      m_fonts->text(cr, line, kYear, w / 2, h * 0.8, h * 0.09);
      break;
    }
    case Kind::DayButton:
      // The smaller side sets the radius, so the button stays round in any box: 60 by 40 gives 17.
      cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 3, 0, 2 * M_PI);
      cairo_set_source_rgb(cr, 0.2 * shade, 0.6 * shade, 1.0 * shade);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      m_fonts->text(cr, persianNumber(day), day, w / 2, h / 2, h * 0.4);
      break;
    case Kind::MonthButton:
    case Kind::MonthTitle:
      roundedRect(cr, 3, 3, w - 6, h - 6, 12);
      cairo_set_source_rgb(cr, base.r * shade, base.g * shade, base.b * shade);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      m_fonts->text(cr, kMonthNames[month - 1], month, w / 2, h / 2, h * 0.3);
      break;
    case Kind::BackButton:
      roundedRect(cr, 4, 4, w - 8, h - 8, 16);
      cairo_set_source_rgb(cr, 0.85 * shade, 0.25 * shade, 0.2 * shade);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      m_fonts->text(cr, "بازگشت", -1, w / 2, h / 2, h * 0.3);
      break;
    case Kind::Caption:
      cairo_set_source_rgb(cr, 0.1, 0.2, 0.45);
      // A caption has no date, so day serves as a selector here: 1 picks the months heading, any
      // other value the about heading.
      m_fonts->text(cr, day == 1 ? "ماه‌های سال" : "درباره ما", -1, w / 2, h / 2, h * 0.5);
      break;
  }
  return {width, height, canvas.argb()};
}

JpegPicture Art::background(Background kind, uint16_t width, uint16_t height) const {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  // Indexed by the enumerator's value, so the entries must follow the order of Background, and a
  // new background needs its own entry.
  static constexpr Colour kTop[] = {
      {0.95, 0.85, 0.6}, {0.8, 0.9, 0.95}, {0.92, 0.95, 1.0}, {1, 0.98, 0.92}, {1, 1, 1}};
  const Colour top = kTop[int(kind)];
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, top.r * 0.8, top.g * 0.8, top.b * 0.85);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
  cairo_set_source_rgb(cr, 0.25, 0.2, 0.15);
  if (kind == Background::Menu)
    m_fonts->text(cr, "تقویم " + persianNumber(kYear), kYear, width / 2.0, 150, 44);
  if (kind == Background::AboutText) {
    const char* lines[] = {"تقویم خورشیدی", "روز به روز", "نسخه ۱٫۰"};
    for (int i = 0; i < 3; ++i) m_fonts->text(cr, lines[i], i + 1, width / 2.0, 90 + i * 60, 26);
  }

  // Opaque pixels: premultiplied colour is the colour itself.
  const std::vector<uint8_t> argb = canvas.argb();
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(width) * height * 3);
  for (size_t i = 0; i < argb.size(); i += 4) rgb.insert(rgb.end(), {argb[i + 1], argb[i + 2], argb[i + 3]});

  JpegPicture out{moviewriter::encodeJpeg(rgb, width, height, 85),
                  std::vector<uint8_t>(size_t(width) * height, 0xFF)};
  return out;
}

// The segments go straight after the two-byte start marker and decoders skip them, so the picture
// is unchanged while the result grows by exactly `padding` bytes.
std::vector<uint8_t> padJpeg(const std::vector<uint8_t>& jpeg, size_t padding) {
  constexpr size_t kMaxData = 65533;  // a segment's 16-bit length counts itself
  PLUMO_CHECK(jpeg.size() >= 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
  if (padding == 0) return jpeg;
  // Rounds up to the segments needed, each holding up to 65533 bytes plus 4 of marker and length.
  // Padding of 70000 takes two: 69992 data bytes, split into 65533 and 4459. Only a padding of 1
  // to 3 fails the next test.
  const size_t segments = (padding + kMaxData + 3) / (kMaxData + 4);
  if (padding < 4 * segments) PLUMO_FATAL("cannot pad a JPEG by fewer than four bytes");
  size_t data = padding - 4 * segments;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (size_t s = 0; s < segments; ++s) {
    const size_t n = std::min(kMaxData, data);  // a last segment may be empty: its length is 2
    // The length is stored high byte first and includes its own two bytes: 4459 spaces give 4461,
    // written 0x11 0x6D. The largest, 65535, just fits.
    out.insert(out.end(), {0xFF, 0xFE, uint8_t((n + 2) >> 8), uint8_t(n + 2)});
    out.insert(out.end(), n, uint8_t(' '));
    data -= n;
  }
  PLUMO_CHECK(data == 0);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace moviegen
