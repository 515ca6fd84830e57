#!/usr/bin/env python3
"""Brellix on Windows, measured under wine on an Xvfb of the benchmark's own.

  wine_input_bench.py latency BUILD [runs (40)] [Waits (10,1)]
      Key release to text in Wine's notepad: brellix.exe (BUILD/bin) keyed by an
      XTest tap of Shift (a ton, "e"), beside an XTest key typed straight into
      the same notepad (the reference, from the key's press: a key types on its
      press), at each Wait; beside them a character typed by a program of the
      benchmark's own, from just before the call, through a bare SendInput
      and through brellix's sender (its checks, the send policy and the wait):
      the path brellix.exe types by, without the keying loop and the
      program around it. All four in a random order each run. Brellix types
      once the letter gap (CharGap) has passed after the release, so its
      figure is given whole and less the gap; the second is the one to
      compare with the reference. It still holds the loop's passes: the
      release is seen by the first pass after it and the gap's end by the
      first pass after that, each up to Wait late, so the figure less the gap
      is about Wait plus the typing.
  wine_input_bench.py taps BUILD [taps per length (40)] [Wait (10)]
      How many XTest taps of 5, 10, 20 and 50 ms, and how many chords of the two
      Ctrl keys and of Ctrl with Shift, a poll of GetAsyncKeyState every Wait ms
      sees (by the down bit alone, as the sampler reads it, and with the
      pressed-since bit), beside raw input (RIDEV_INPUTSINK, a message-only
      window), while Wine's notepad has the focus; and how late each reads an
      edge after the XTest event (raw input's are read when the probe next
      takes its messages, once a pass: half a pass late on average).

BUILD is a Windows build folder configured with -DBRELLIX_BENCH=ON. The XTest
events are made here through libXtst; the times on both sides are one clock:
wine's performance counter is the raw monotonic clock, checked at start.
Each run starts its own Xvfb (-displayfd) and its own wine prefix, and ends both.
"""
import contextlib
import ctypes
import os
import queue
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

# The settings file beside brellix.exe: Click none, Ctrl control codes, Shift
# characters, TooLength 100, CharGap 200 (the first-run values), Wait as asked.
CHAR_GAP_MS = 200
TOO_LENGTH_MS = 100
# A ton's press: long enough for wine's key state, which a program without the
# focus reads as much as 50 ms late when a key goes down (see "taps").
TON_MS = 70
ROUND_GAP_S = (0.45, 0.65)  # between two runs, random so the pass's phase varies
TEXT_LIMIT_S = 3.0
CLOCK_CHECKS = 20


def now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000


class XTest:
    """Key presses made through XTest on the benchmark's display."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise SystemExit(f"cannot open display {display}")

    def key(self, name, down):
        """Presses or releases the key; the time once the X server has it."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)
        return now_us()

    def tap(self, name, hold_s):
        pressed = self.key(name, True)
        time.sleep(hold_s)
        return pressed, self.key(name, False)


class Probe:
    """win32_wine_probe under wine; its lines with the host's reading at arrival."""

    def __init__(self, exe, *arguments):
        self.process = subprocess.Popen(["wine", exe, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.split())
        self.lines.put(None)

    def next(self, kind, limit_s):
        deadline = time.monotonic() + limit_s
        while True:
            try:
                words = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if words is None:
                return None
            if words[0] == "error":
                raise SystemExit("probe: " + " ".join(words[1:]))
            if words[0] == kind:
                return words

    def drain(self):
        words = []
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return words
            if line is not None:
                words.append(line)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def end(self):
        try:
            self.send("end")
            self.process.wait(timeout=10)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()


class Session:
    """An Xvfb and a wine prefix of this run's own; both end with it."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp(prefix="brellix-wine-bench-")
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                     pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        os.environ.update(DISPLAY=self.display, WINEPREFIX=os.path.join(self.scratch, "prefix"), WINEARCH="win64",
                          WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        os.environ.pop("WAYLAND_DISPLAY", None)
        subprocess.run(["wineboot", "--init"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-w"], check=True)
        self.xtest = XTest(self.display)

    def close(self):
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


def check_clock(probe_exe):
    """The probe's time must fall between two readings taken here around each question."""
    probe = Probe(probe_exe, "clock")
    worst = 0
    try:
        for _ in range(CLOCK_CHECKS):
            before = now_us()
            probe.send("t")
            words = probe.next("clock", 10)
            after = now_us()
            if words is None:
                raise SystemExit("the clock probe did not answer")
            theirs = int(words[1])
            if not before <= theirs <= after:
                raise SystemExit(f"wine's counter is not this clock: {theirs} outside [{before}, {after}]")
            worst = max(worst, after - before)
    finally:
        probe.end()
    print(f"clock: wine's counter is the raw monotonic clock (each check within a {worst / 1000:.1f} ms round trip)")


def focus_notepad(session):
    """Gives notepad the X focus with a click inside it (no window manager)."""
    subprocess.run(["xdotool", "search", "--sync", "--name", "Notepad", "windowfocus", "--sync", "%1",
                    "mousemove", "--window", "%1", "60", "60", "click", "1"], check=True, stdout=subprocess.DEVNULL)
    time.sleep(0.3)


def spread(label, values):
    if not values:
        print(f"  {label:<34} (none)")
        return
    values = sorted(values)
    print(f"  {label:<34} {values[0]:8.1f} {statistics.median(values):8.1f} {values[-1]:8.1f}   ({len(values)} runs)")


@contextlib.contextmanager
def notepad_session(build):
    """A session with the clock checked and Wine's notepad in front, watched;
    yields it, the watcher and a way to start more probes, all ended after."""
    probe_exe = os.path.join(build, "bench", "win32_wine_probe.exe")
    session = Session()
    probes = []

    def start(*arguments):
        probes.append(Probe(probe_exe, *arguments))
        return probes[-1]

    try:
        check_clock(probe_exe)
        watch = start("watch")
        if watch.next("ready", 30) is None:
            raise SystemExit("notepad did not start")
        yield session, watch, start
    finally:
        for probe in reversed(probes):
            probe.end()
        session.close()


def latency(build, runs, waits):
    with notepad_session(build) as (session, watch, start):
        folder = os.path.join(session.scratch, "brellix")
        os.makedirs(folder)
        for name in ("brellix.exe", "wendix.hlp"):
            shutil.copy(os.path.join(build, "bin", name), folder)
        typists = {"SendInput": start("type"), "sender": start("send")}
        for wait in waits:
            with open(os.path.join(folder, "wendix.dat"), "wb") as settings:
                settings.write(struct.pack("<iiihhh", 0, 2, 1, TOO_LENGTH_MS, CHAR_GAP_MS, wait))
            brellix = subprocess.Popen(["wine", os.path.join(folder, "brellix.exe"), "--start"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                subprocess.run(["xdotool", "search", "--sync", "--name", "^Brellix$"], check=True,
                               stdout=subprocess.DEVNULL)
                focus_notepad(session)
                time.sleep(0.5)
                watch.drain()
                latency_at(session, watch, typists, runs, wait)
            finally:
                brellix.kill()
                brellix.wait()


def latency_at(session, watch, typists, runs, wait):
    through, reference, injected, sender = [], [], [], []
    misses = 0

    def await_text(since):
        words = watch.next("text", TEXT_LIMIT_S)
        return None if words is None else (int(words[1]) - since) / 1000

    # Each path starts its character and gives the time to count from.
    def keyed():
        return session.xtest.tap("Shift_L", TON_MS / 1000)[1]

    def typed():
        return session.xtest.key("a", True)

    def by(typist):
        def sent():
            typist.send("x")
            words = typist.next("sent", TEXT_LIMIT_S)
            return None if words is None else int(words[1])
        return sent

    paths = [(keyed, through), (typed, reference), (by(typists["SendInput"]), injected),
             (by(typists["sender"]), sender)]
    for _ in range(runs):
        random.shuffle(paths)
        for begin, figures in paths:
            since = begin()
            waited = None if since is None else await_text(since)
            if begin is typed:
                session.xtest.key("a", False)
            if waited is None:
                misses += 1
            else:
                figures.append(waited)
            time.sleep(random.uniform(*ROUND_GAP_S))
            watch.drain()
    print(f"key release to text in Wine's notepad, ms (min, median, max); CharGap {CHAR_GAP_MS}, Wait {wait}")
    spread("brellix.exe, release to text", through)
    spread("brellix.exe, less CharGap", [t - CHAR_GAP_MS for t in through])
    spread("XTest key straight in (reference)", reference)
    spread("SendInput straight in", injected)
    spread("brellix's sender straight in", sender)
    if through and reference:
        ratio = statistics.median(through) - CHAR_GAP_MS
        print(f"  median less CharGap / median reference: {ratio / statistics.median(reference):.2f}x")
    if misses:
        print(f"  {misses} runs typed nothing within {TEXT_LIMIT_S} s")


def taps(build, per_length, wait_ms):
    with notepad_session(build) as (session, _, start):
        keys = start("keys", str(wait_ms))
        if keys.next("ready", 30) is None:
            raise SystemExit("the key probe did not start")
        focus_notepad(session)
        keys.drain()
        vk = {"Control_L": 0xA2, "Control_R": 0xA3, "Shift_L": 0xA0, "Shift_R": 0xA1}
        # Each case: the XTest steps (key, down, pause after) and the presses it holds.
        cases = []
        for hold in (5, 10, 20, 50):
            for key in ("Shift_L", "Control_R"):
                cases.append((f"tap {hold:2d} ms {key}", [(key, True, hold), (key, False, 0)]))
        cases.append(("chord Control_L+Control_R", [("Control_L", True, 30), ("Control_R", True, 30),
                                                     ("Control_L", False, 30), ("Control_R", False, 0)]))
        cases.append(("chord Control_R+Shift_L", [("Control_R", True, 30), ("Shift_L", True, 30),
                                                   ("Shift_L", False, 30), ("Control_R", False, 0)]))
        cases.append(("chord 10 ms Shift_L+Shift_R", [("Shift_L", True, 5), ("Shift_R", True, 5),
                                                      ("Shift_L", False, 5), ("Shift_R", False, 0)]))
        print(f"presses seen out of {per_length} per case; polling every {wait_ms} ms")
        print(f"  {'case':<30} {'down bit':>9} {'+since':>7} {'raw':>5} {'polled other side':>18}"
              "  lateness ms (median, max): raw edges, polled down edges")
        for name, steps in cases:
            seen = {"poll": 0, "since": 0, "raw": 0, "wrong": 0}
            lateness, poll_lateness = [], []
            for _ in range(per_length):
                keys.drain()
                made = []
                for key, down, pause in steps:
                    made.append((vk[key], down, session.xtest.key(key, down)))
                    time.sleep(pause / 1000)
                time.sleep(max(0.08, 3 * wait_ms / 1000))
                lines = keys.drain()
                presses = {v for v, down, _ in made if down}
                poll_down = {int(w[2]) for w in lines if w[0] == "poll" and w[3] == "1"}
                poll_since = {int(w[2]) for w in lines if w[0] == "poll" and (w[3] == "1" or w[4] == "1")}
                raw = [(int(w[2]), w[3] == "1", int(w[1])) for w in lines if w[0] == "raw"]
                seen["poll"] += presses <= poll_down
                seen["since"] += presses <= poll_since
                seen["wrong"] += bool(poll_since - presses)
                first_down = {}
                for w in lines:
                    if w[0] == "poll" and w[3] == "1":
                        first_down.setdefault(int(w[2]), int(w[1]))
                poll_lateness += [(first_down[v] - t) / 1000 for v, down, t in made if down and v in first_down]
                raw_edges = [(v, d) for v, d, _ in raw]
                if raw_edges == [(v, d) for v, d, _ in made]:
                    seen["raw"] += 1
                    lateness += [(r[2] - m[2]) / 1000 for r, m in zip(raw, made)]
                time.sleep(random.uniform(0.05, 0.1))
            late = f"{statistics.median(lateness):6.1f} {max(lateness):6.1f}" if lateness else "     -      -"
            if poll_lateness:
                late += f"   {statistics.median(poll_lateness):6.1f} {max(poll_lateness):6.1f}"
            print(f"  {name:<30} {seen['poll']:>9} {seen['since']:>7} {seen['raw']:>5} {seen['wrong']:>18}  {late}")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("latency", "taps"):
        print(__doc__, file=sys.stderr)
        return 2
    build = sys.argv[2]
    if sys.argv[1] == "latency":
        latency(build, int(sys.argv[3]) if len(sys.argv) > 3 else 40,
                [int(w) for w in (sys.argv[4] if len(sys.argv) > 4 else "10,1").split(",")])
    else:
        taps(build, int(sys.argv[3]) if len(sys.argv) > 3 else 40, int(sys.argv[4]) if len(sys.argv) > 4 else 10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
