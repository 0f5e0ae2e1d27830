// The application movie's pictures, drawn at build time: Cairo for shapes
// and colour, Pango for the Persian words and digits on a private font set
// of one Naskh Arabic face (a small stroke font stands in when the face is
// missing), libjpeg-turbo for the opaque backgrounds, ICU's Persian calendar
// for the year's month lengths and weekdays.
//
// Invariant: every picture is a pure function of its arguments and the one
// font file, so two runs draw identical pixels. The pictures carry nothing
// but what the screens show; the manifest identifies them by their pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moviegen {

// The calendar year that the application movie shows.
inline constexpr int kYear = 1404;

// Four bytes a pixel: A, R, G, B with premultiplied colour.
struct Picture {
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> argb;
};

struct JpegPicture {
  std::vector<uint8_t> jpeg;   // baseline JPEG, SOI to EOI
  std::vector<uint8_t> alpha;  // width x height bytes
};

// One day of the year as the pictures show it.
struct CalendarDay {
  int month = 0, day = 0;  // 1-based
  int weekday = 0;         // 0 Saturday ... 6 Friday
};

class Art {
 public:
  // fontFile empty or unreadable: the stroke font.
  explicit Art(const std::string& fontFile);
  ~Art();

  bool hasFont() const;

  // The year's month lengths from the Persian calendar (1404: six of 31, five of 30, one of 29).
  static std::vector<int> monthLengths(int year);
  static CalendarDay dayOf(int year, int month, int day);

  enum class Kind {
    DayPage,      // a day's page
    DayButton,    // a day number
    MonthButton,  // a month name
    MonthTitle,   // month 1's own title
    BackButton,
    Caption,  // a menu caption
  };
  // A lossless picture; `pressed` darkens it. Without `ground` it has alpha; with it, it is opaque, drawn
  // over the ground: the pixels of the screen that it covers, of its size.
  Picture draw(Kind kind, uint16_t width, uint16_t height, int month, int day, bool pressed,
               const Picture* ground = nullptr) const;

  enum class Background { Menu, MonthList, DayList, DayPage, AboutText };
  // An opaque JPEG picture with its alpha plane (all 255).
  JpegPicture background(Background kind, uint16_t width, uint16_t height) const;

 private:
  struct Fonts;
  std::unique_ptr<Fonts> m_fonts;
};

// Inserts comment segments worth exactly `padding` bytes after the JPEG's SOI
// (each segment: marker, length, up to 65533 bytes); fails loudly for 1 to 3.
std::vector<uint8_t> padJpeg(const std::vector<uint8_t>& jpeg, size_t padding);

}  // namespace moviegen
