#pragma once
// When a hand presses and lets go of the sources to key a text in the keying
// modes beyond press length: two switches (one for the ton, one for the too,
// and perhaps a third that ends the letter) and a paddle in iambic B. The
// schedules are plain edge lists, played on X11 by the harness's helper and on
// Wayland into a recorded input device.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace brellix::e2e {

// The international Morse of a lower-case letter, "." for a ton and "-" for a
// too; empty for anything else.
std::string_view MorseOf(char letter);

// How two switches key a text: every sign a press of its own switch, of a
// length drawn evenly from [shortestPress, longestPress] by a generator seeded
// with `seed`, so a run can be repeated.
struct TwoSwitchPlan {
  Source ton = Source::CtrlLeft;
  Source too = Source::CtrlRight;
  // Pressed for endPress after a letter's last sign, a signGap after it, in
  // place of the silence of letterGap that ends the letter otherwise.
  std::optional<Source> end;
  int shortestPress = 10;
  int longestPress = 600;
  unsigned seed = 1;
  int signGap = 120;    // the silence between two presses of a letter
  int letterGap = 700;  // the silence after a letter
  int endPress = 80;
};
std::vector<TimedEdge> TwoSwitchEdges(std::string_view text, const TwoSwitchPlan& plan);

// The seed of the tests' press lengths, printed so that a failing run can be repeated.
inline constexpr unsigned kPressSeed = 31;
// The left and right Ctrl as the ton and too switches, presses of 10 to 600 ms
// drawn with kPressSeed, silences well within and well beyond `charGap`.
TwoSwitchPlan RandomPressPlan(int charGap);

// The letter gap of a slow user, whom an end switch spares it.
inline constexpr int kSlowCharGap = 1500;
// The left and right Ctrl as the ton and too switches and the left Shift as
// the end switch, every press and silence far shorter than kSlowCharGap.
TwoSwitchPlan EndSwitchPlan();

// How a keyer's hand keys a text on a paddle at `wpm` (a unit of 1200 / wpm
// ms; a ton element is one unit of tone, a too three, each followed by one of
// space): the side of a run of like elements is held until the middle of the
// run's last element; where the letter alternates, the next side is pressed
// before the held one is let go (a squeeze), both around the middle of the
// element; a letter that ends alternating (".-.") is squeezed through its last
// two elements and let go during the second-to-last, which iambic B completes.
// The next letter begins when the silence after the last tone has lasted three
// units and a margin more.
std::vector<TimedEdge> PaddleEdges(std::string_view text, Source tonSide, Source tooSide, int wpm);

// The edges as asked and as really made, for a report: "+ctrl_l 0 (0.2), -ctrl_l 80 (80.4), ...".
std::string DescribeEdges(const std::vector<TimedEdge>& edges, const std::vector<double>& made);
// How much later than asked the latest edge was made, in milliseconds.
double LatestBy(const std::vector<TimedEdge>& edges, const std::vector<double>& made);
// From the first edge to the last, in milliseconds, as really made.
double PlayedSpan(const std::vector<double>& made);

// The brellix.ini lines of a keying mode: "KeyingMode=", the switches, the paddle speed.
std::string KeyingModeLines(std::string_view mode, std::string_view ton, std::string_view too,
                            std::string_view end = "none", int paddleSpeed = 20);

}  // namespace brellix::e2e
