// Which keys and presses the desktop delivers give the window a gesture.

#include "app/input_tracker.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

namespace morvane {
namespace {

// Keys as an X desktop with a US layout reports them.
constexpr KeyInput kShiftL{50, 0xffe1, true};
constexpr KeyInput kExclam{10, 0x21, false};  // the "1" key with Shift held
constexpr KeyInput kOne{10, 0x31, false};     // the same key without
constexpr KeyInput kA{38, 0x61, false};
constexpr KeyInput kEscape{9, 0xff1b, false};
constexpr KeyInput kLevel3{92, 0xfe03, true};

// One step of the user's hands on the keyboard (or of the webview, which hands a press the
// page left unhandled back to the window), and whether it gives a new gesture.
struct Step {
  enum Kind { Press, Release, HandedBack, FocusOut } kind;
  KeyInput key;
  bool gives;
};

void play(const char* name, std::initializer_list<Step> steps) {
  SCOPED_TRACE(name);
  InputTracker tracker;
  // The presses of each key that the webview has not handed back yet, oldest first: it
  // hands them back in order.
  std::map<uint32_t, std::deque<uint32_t>> in_hand;
  uint32_t time = 1000;
  int at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(at++));
    tracker.page_committed();  // the gesture so far is over: only a new one counts
    KeyInput key = step.key;
    key.time = time += 40;
    switch (step.kind) {
      case Step::Press:
        in_hand[key.keycode].push_back(key.time);
        tracker.key_pressed(key);
        break;
      case Step::HandedBack:
        ASSERT_FALSE(in_hand[key.keycode].empty());
        key.time = in_hand[key.keycode].front();
        in_hand[key.keycode].pop_front();
        tracker.key_pressed(key);
        break;
      case Step::Release:
        tracker.key_released(key);
        break;
      case Step::FocusOut:
        tracker.focus_lost();
        break;
    }
    EXPECT_EQ(tracker.gesture().unspent(), step.gives);
  }
}

TEST(InputTracker, AKeyGivesOneGestureUntilItIsLetGo) {
  play("a letter, held (repeated), let go and pressed again", {{Step::Press, kA, true},
                                                               {Step::Press, kA, false},
                                                               {Step::Release, kA, false},
                                                               {Step::Press, kA, true}});
  // Shift+1, Shift let go first: the release reports "1", the press reported "!". The
  // next Shift+1 is a new press of the key, not its auto-repeat.
  play("Shift+1 with Shift let go first", {{Step::Press, kShiftL, false},
                                           {Step::Press, kExclam, true},
                                           {Step::Release, kShiftL, false},
                                           {Step::Release, kOne, false},
                                           {Step::Press, kShiftL, false},
                                           {Step::Press, kExclam, true}});
  play("a second key while the first is held, then the first's repeat",
       {{Step::Press, kA, true},
        {Step::Press, kOne, true},
        {Step::Release, kOne, false},
        {Step::Press, kA, false}});
  play("a key whose release went to another window",
       {{Step::Press, kA, true}, {Step::FocusOut, {}, false}, {Step::Press, kA, true}});
  play("Escape and modifiers alone",
       {{Step::Press, kEscape, false},
        {Step::Press, kShiftL, false},
        {Step::Press, kLevel3, false},
        {Step::Press, {64, 0xffe9, false}, false}});  // Alt_L, not flagged a modifier
}

// A quick tap is let go before the page is done with its press; the press the webview
// then hands back is the same one.
TEST(InputTracker, APressHandedBackByTheWebviewIsNoNewInput) {
  play("handed back after the release", {{Step::Press, kA, true},
                                         {Step::Release, kA, false},
                                         {Step::HandedBack, kA, false},
                                         {Step::Press, kA, true}});
  play("handed back while held, after another key", {{Step::Press, kA, true},
                                                     {Step::Press, kOne, true},
                                                     {Step::HandedBack, kA, false},
                                                     {Step::HandedBack, kOne, false},
                                                     {Step::Release, kA, false},
                                                     {Step::Press, kA, true}});
  // A key held on a page whose handler is slow: auto-repeat brings many newer presses
  // before the webview hands the first ones back, after the key is let go.
  play("handed back after many repeats, after the release", {{Step::Press, kA, true},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Press, kA, false},
                                                             {Step::Release, kA, false},
                                                             {Step::HandedBack, kA, false},
                                                             {Step::HandedBack, kA, false},
                                                             {Step::Press, kOne, true},
                                                             {Step::HandedBack, kA, false},
                                                             {Step::Press, kA, true}});
}

// The desktop's millisecond stamps wrap around every 49.7 days, so that after 24.8 days a
// newer stamp compares as older; a press stamped 0 carries no time at all. Neither locks
// the user's real presses out.
TEST(InputTracker, NoStampLocksRealPressesOut) {
  using namespace std::chrono_literals;
  const auto t0 = InputTracker::Clock::time_point{} + 100s;
  constexpr uint32_t kPast24Days = (1u << 31) + 5000;
  constexpr auto k25Days = std::chrono::hours(24 * 25);
  const auto ms = [](auto span) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
  };
  struct Press {
    uint32_t time;
    std::chrono::milliseconds after;
  };
  struct Case {
    const char* name;
    std::vector<Press> before;
    Press real;
  };
  const Case cases[] = {
      {"a press stamped 0 once the clock is past 24.8 days",
       {{kPast24Days, 0ms}, {0, 1000ms}},
       {kPast24Days + 2000, 2000ms}},
      {"a press stamped 0 first", {{0, 0ms}}, {kPast24Days, 1000ms}},
      {"25 days without a press", {{1000, 0ms}}, {1000 + ms(k25Days), k25Days}},
      {"25 days without a press, across the wrap",
       {{kPast24Days + 1000, 0ms}},
       {kPast24Days + 1000 + ms(k25Days), k25Days}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputTracker tracker;
    for (const Press& press : c.before) {
      tracker.key_pressed({38, 0x61, false, press.time}, t0 + press.after);
      tracker.key_released(kA);
    }
    tracker.page_committed();
    tracker.key_pressed({10, 0x31, false, c.real.time}, t0 + c.real.after);
    EXPECT_TRUE(tracker.gesture().unspent(t0 + c.real.after));
  }
}

TEST(InputTracker, APointerPressGivesAGestureThatANewPageEnds) {
  InputTracker tracker;
  tracker.pointer_pressed();
  EXPECT_TRUE(tracker.gesture().spend());
  tracker.pointer_pressed();
  tracker.page_committed();
  EXPECT_FALSE(tracker.gesture().spend());
}

}  // namespace
}  // namespace morvane
