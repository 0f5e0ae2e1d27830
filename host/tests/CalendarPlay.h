// What the played tests of the calendar share: the embedded movie played
// as the application through the script harness with its fifteen frame
// scripts counted, the stage points inside the buttons of its screens, and
// a tap that reports the frame-script runs it caused.
//
// Invariant: the points are typed from the movie's description (the
// placements and the buttons' shapes), never read from the player.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "host/tests/ScriptHarness.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test::calendar {

namespace app = velmora::abc::app;

inline constexpr uint32_t kFrameScripts[15] = {
    app::method::MainTimeline_frame1,  app::method::MainTimeline_frame2,  app::method::MainTimeline_frame3,
    app::method::MainTimeline_frame4,  app::method::MainTimeline_frame5,  app::method::MainTimeline_frame6,
    app::method::MainTimeline_frame7,  app::method::MainTimeline_frame8,  app::method::MainTimeline_frame9,
    app::method::MainTimeline_frame10, app::method::MainTimeline_frame11, app::method::MainTimeline_frame12,
    app::method::MainTimeline_frame13, app::method::MainTimeline_frame14, app::method::MainTimeline_frame15};

// Stage points inside each button of the movie.
struct Point {
  int32_t x, y;
};
inline constexpr Point kMonthLists = {60, 284}, kAboutUs = {60, 380}, kBackToMenu = {250, 456},
                       kBackToMenuFromAbout = {271, 456};
// Points on the words of the menu's Buttons, the captions over them: x 83.5 to 254.5, y 257.35 to
// 313.35 over month_Lists, x 74.5 to 245.5, y 352.35 to 408.35 over About_Us.
inline constexpr Point kMonthListsWords[3] = {{100, 285}, {169, 285}, {250, 260}},
                       kAboutUsWords[3] = {{80, 380}, {160, 355}, {240, 405}};
// The month buttons on the month list, months 1 to 12.
inline constexpr Point kMonthButtons[12] = {{266, 40},  {155, 40},  {49, 40},   {266, 126},
                                            {165, 121}, {51, 118},  {266, 211}, {156, 212},
                                            {46, 213},  {266, 307}, {155, 305}, {45, 305}};
// On a day list: its back button to the month list, and the detail clip's
// back button while the page is open (the button spans 197 to 320 across).
inline constexpr Point kBackToMonthList = {271, 456}, kClosePage = {258, 456};
// The origins of the day buttons, days 1 to 31, each inside its 57 x 60 button.
inline constexpr Point kDayButtons[31] = {
    {32, 76},   {95, 76},   {157, 77},  {223, 77},  {289, 78},  {32, 139},  {94, 139},  {157, 141},
    {221, 141}, {284, 142}, {31, 201},  {93, 203},  {155, 204}, {222, 206}, {284, 207}, {31, 267},
    {93, 269},  {155, 271}, {219, 271}, {283, 272}, {31, 329},  {93, 331},  {156, 332}, {220, 333},
    {283, 333}, {31, 387},  {94, 389},  {159, 391}, {223, 392}, {288, 393}, {31, 448}};

inline std::vector<uint8_t> movieBytes() {
  const auto embedded = appmovie::embeddedMovie();
  return {embedded.begin(), embedded.end()};
}

inline velmora::ScriptObject* object(velmora::Atom value) {
  return static_cast<velmora::ScriptObject*>(velmora::atomPtr(value));
}

struct CalendarWorld {
  CalendarWorld() = default;
  // The collector reads the heap clock given (it outlives the world).
  explicit CalendarWorld(gc::GCClock* heapClock)
      : movie{block, movieBytes(), Content::kApplication, heapClock} {}

  CountingBlock block{appblock::descriptor(), kFrameScripts};
  ScriptHarness movie{block, movieBytes(), Content::kApplication};

  // The main timeline's current frame.
  int32_t frame() {
    int32_t current = 0;
    movie.script(
        [&](ScriptAccess& s) { current = velmora::atomToInt32(s.get(s.document(), "currentFrame")); });
    return current;
  }
  // Taps and reports the frame-script runs the tap caused.
  int32_t tap(Point p) {
    const int32_t before = movie.frameScriptRuns();
    EXPECT_TRUE(movie.tap(p.x, p.y));
    return movie.frameScriptRuns() - before;
  }
};

}  // namespace player::test::calendar
