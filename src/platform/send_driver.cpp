/*
 * Runs one send through a KeyTyper: plan all keys, Begin, then for each key Ready, the wait for
 * the user's modifiers, modifiers down, Key, modifiers up and KeyDone, and at last End. The first
 * failure ends the loop and is the one reported, while a requested end leaves the loop with no
 * failure set.
 */
#include "platform/send_driver.h"

#include <array>

#include "platform/end_request.h"

namespace brellix {
namespace {

// The order a stroke's modifiers go down in (and up in reverse).
constexpr std::array<ModifierBits, 3> kModifierOrder = {kAltBit, kCtrlBit, kShiftBit};

SendResult Fail(Reason reason) { return SendResult{false, std::move(reason)}; }

}  // namespace

Reason HeldModifierReason(const KeyStroke& stroke) {
  return BRELLIX_REASON("brellix::Reason",
                        "Shift や Ctrl などの修飾キーが押されたままのため、続きを入力できません。"
                        "キーを離してから入力し直してください: %1")
      .With(DescribeStroke(stroke));
}

SendDriver::SendDriver(Clock& clock, Pause& pause, std::chrono::milliseconds heldWait,
                       std::function<bool()> endRequested)
    : clock_(clock),
      pause_(pause),
      heldWait_(heldWait),
      endRequested_(endRequested ? std::move(endRequested) : std::function<bool()>(&EndRequested)) {}

SendDriver::Boundary SendDriver::AwaitUserModifiersUp(KeyTyper& typer) {
  const std::uint32_t start = clock_.TickCount();
  while (typer.UserModifierHeld()) {
    if (endRequested_()) return Boundary::Ending;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ticks. The limit starts afresh at each key.
    if (clock_.TickCount() - start >= static_cast<std::uint32_t>(heldWait_.count())) return Boundary::StillHeld;
    pause_.Sleep(static_cast<std::uint32_t>(kHeldModifierPollStep.count()));
  }
  return Boundary::Clear;
}

SendResult SendDriver::Send(KeyTyper& typer, const std::vector<KeyStroke>& strokes) {
  // Every stroke is resolved before the first key goes down, so a stroke that
  // cannot be typed leaves the focused window untouched.
  const SendPlan plan = PlanSend(strokes);
  if (!plan.error.empty()) return Fail(plan.error);
  if (plan.keys.empty()) return {};
  if (Reason reason = typer.Begin(plan.keys, strokes); !reason.empty()) return Fail(reason);

  Reason failure;
  for (std::size_t i = 0; i < plan.keys.size() && failure.empty(); ++i) {
    if (endRequested_()) break;
    failure = typer.Ready(i);
    if (!failure.empty()) break;
    const Boundary boundary = AwaitUserModifiersUp(typer);
    if (boundary == Boundary::Ending) break;
    if (boundary == Boundary::StillHeld) {
      // The stroke index can run ahead of i, because CR LF is planned as one key: for a, CR, LF, b
      // the third key has stroke 3.
      failure = HeldModifierReason(strokes[plan.keys[i].stroke]);
      break;
    }
    std::uint8_t held = kNoModifier;
    for (ModifierBits modifier : kModifierOrder) {
      if ((plan.keys[i].modifiers & modifier) == 0) continue;
      failure = typer.Modifier(modifier, true);
      if (!failure.empty()) break;
      // Recorded only after the press succeeded, so the release loop lets go of just what went
      // down.
      held |= modifier;
    }
    if (failure.empty()) failure = typer.Key(i, held);
    // Whatever went down goes up again, after a failure too.
    for (auto it = kModifierOrder.rbegin(); it != kModifierOrder.rend(); ++it) {
      if ((held & *it) == 0) continue;
      Reason released = typer.Modifier(*it, false);
      // A failed release does not stop the other releases, and it never replaces an earlier
      // failure.
      if (failure.empty()) failure = std::move(released);
    }
    typer.KeyDone();
  }
  // Reached from each way out of the loop, so a Begin that succeeded is matched by an End.
  Reason ended = typer.End();
  if (!failure.empty()) return Fail(failure);
  if (!ended.empty()) return Fail(ended);
  return {};
}

}  // namespace brellix
