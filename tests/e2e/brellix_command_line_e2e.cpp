// The program's command line: --help and --version without a display, refused
// options, a start without any display, and --start keying at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "program_fixture.h"

namespace {

using brellix::e2e::Capture;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the program with the environment changes and arguments, as a shell would.
Outcome RunProgram(const std::string& environment, const std::string& arguments) {
  char errName[] = "/tmp/brellix-stderr-XXXXXX";
  const int errFd = mkstemp(errName);
  close(errFd);
  const std::string out = Capture("env " + environment + " " + BRELLIX_PROGRAM + " " + arguments + " 2>" +
                                  errName + "; echo \"status=$?\"");
  std::ifstream errFile(errName);
  std::stringstream err;
  err << errFile.rdbuf();
  std::remove(errName);
  const std::size_t at = out.rfind("status=");
  return {std::stoi(out.substr(at + 7)), out.substr(0, at), err.str()};
}

TEST(CommandLine, AnswersWithoutADisplayAndRefusesWhatItDoesNotKnow) {
  const struct {
    std::string environment;
    std::string arguments;
    int status;
    std::string out;  // the whole standard output, or a part of it when partOfOut
    bool partOfOut;
    std::string err;  // a part of standard error
  } cases[] = {
      {"-u DISPLAY", "--version", 0, "Version : 1.10.0013\n", false, ""},
      {"-u DISPLAY", "--help", 0, "  --start ", true, ""},
      {"-u DISPLAY", "--help", 0, "  --version ", true, ""},
      {"-u DISPLAY", "--bogus", 2, "", false, "不明なｵﾌﾟｼｮﾝです / unknown option: --bogus"},
      {"-u DISPLAY", "file.txt", 2, "", false, "unknown option: file.txt"},
      {"-u DISPLAY", "--version=2", 2, "", false, "this option takes no value: --version=2"},
      {"-u DISPLAY", "", 1, "", false,
       "X サーバーに接続できません: DISPLAY が設定されていません。\nbrellix: cannot connect to an X server: "
       "DISPLAY is not set."},
      {"DISPLAY=:1987", "--start", 1, "", false, "cannot connect to an X server: cannot open display \":1987\"."},
      {"DISPLAY=", "", 1, "", false, "DISPLAY is not set."},
      // The platform: the session's, or the one forced.
      {"-u DISPLAY -u WAYLAND_DISPLAY", "--help", 0, "this session would use: x11\n", true, ""},
      {"-u DISPLAY WAYLAND_DISPLAY=wayland-7", "--help", 0, "this session would use: wayland\n", true, ""},
      {"-u DISPLAY", "--help", 0, "  --platform=x11|wayland ", true, ""},
      {"-u DISPLAY", "--platform=mir", 2, "", false, "unknown platform (x11 or wayland): mir"},
      {"-u DISPLAY", "--platform", 2, "", false, "missing value: --platform"},
      {"-u DISPLAY -u WAYLAND_DISPLAY", "--platform=wayland --help", 0, "this session would use: wayland\n", true, ""},
      {"-u DISPLAY WAYLAND_DISPLAY=wayland-7", "--help --platform x11", 0, "this session would use: x11\n", true, ""},
      {"-u DISPLAY", "--platform=mir --help", 2, "", false, "unknown platform (x11 or wayland): mir"},
      // An empty value names nothing, and an option given twice leaves open which one was meant.
      {"-u DISPLAY", "--platform=", 2, "", false, "missing value: --platform"},
      {"-u DISPLAY", "--language=", 2, "", false, "missing value: --language"},
      {"-u DISPLAY", "--language ''", 2, "", false, "missing value: --language"},
      {"-u DISPLAY", "--language=en --language=ja", 2, "", false, "option given more than once: --language"},
      {"-u DISPLAY", "--start --start", 2, "", false, "option given more than once: --start"},
      {"-u DISPLAY", "--platform x11 --platform x11", 2, "", false, "option given more than once: --platform"},
      {"-u DISPLAY", "--help --help", 2, "", false, "option given more than once: --help"},
      // An argument shown in a message: its control characters and bytes that are not UTF-8 escaped.
      {"-u DISPLAY", "--language=\"$(printf '\\033[2J')\"", 2, "", false,
       "unknown language (ja or en): \\x1B[2J\n"},
      {"-u DISPLAY", "\"$(printf -- '--x\\302\\233\\377\\\\\\tz')\"", 2, "", false,
       "unknown option: --x\\xC2\\x9B\\xFF\\\\\\x09z\n"},
      {"-u DISPLAY", "--platform=\"$(printf 'w\\nbrellix: forged')\"", 2, "", false,
       "unknown platform (x11 or wayland): w\\x0Abrellix: forged\n"},
      {"DISPLAY=\"$(printf ':1987\\033]0;title\\007')\"", "", 1, "", false,
       "cannot open display \":1987\\x1B]0;title\\x07\"."},
      {"-u DISPLAY WAYLAND_DISPLAY=wayland-1987", "", 1, "", false,
       "brellix: cannot connect to the Wayland display \"wayland-1987\"."},
      {"DISPLAY=:1987 WAYLAND_DISPLAY=wayland-1987", "--platform x11", 1, "", false,
       "cannot open display \":1987\"."},
      {"-u WAYLAND_DISPLAY DISPLAY=:1987", "--platform=wayland", 1, "", false,
       "Wayland のディスプレイ (wayland-0) に接続できません。"},
      // The language: English when asked for, in every text on both streams.
      {"-u DISPLAY", "--language=en --help", 0, "  --language=ja|en show the texts in this language", true, ""},
      {"-u DISPLAY", "--language en --bogus", 2, "", false, "brellix: unknown option: --bogus\nbrellix: see brellix --help\n"},
      {"-u DISPLAY", "--language=fr", 2, "", false, "unknown language (ja or en): fr"},
      {"-u DISPLAY", "--language=en", 1, "", false, "brellix: cannot connect to an X server: DISPLAY is not set.\n"},
      {"-u DISPLAY WAYLAND_DISPLAY=wayland-1987", "--language=en", 1, "", false,
       "brellix: cannot connect to the Wayland display \"wayland-1987\".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.arguments);
    const Outcome outcome = RunProgram(c.environment, c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    if (c.partOfOut) {
      EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, c.out);
    }
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    if (c.status != 0) {
      EXPECT_NE(outcome.err.find("brellix: "), std::string::npos);
    }
    // Nothing that a terminal acts on reaches it: no control character but the line breaks.
    const auto controlFree = [](const std::string& text) {
      return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\n') || byte == 0x7F;
      });
    };
    EXPECT_TRUE(controlFree(outcome.err)) << outcome.err;
    // Every line of a message begins with the program's name: an argument cannot forge one.
    for (std::size_t at = outcome.err.find('\n'); at != std::string::npos && at + 1 < outcome.err.size();
         at = outcome.err.find('\n', at + 1)) {
      EXPECT_EQ(outcome.err.compare(at + 1, 9, "brellix: "), 0) << outcome.err;
    }
    if (c.arguments.find("--language=en") != std::string::npos || c.arguments.find("--language en") == 0) {
      const auto ascii = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      };
      EXPECT_TRUE(ascii(outcome.out)) << outcome.out;
      EXPECT_TRUE(ascii(outcome.err)) << outcome.err;
    }
  }
}

// For an autostart entry: keying runs as soon as the window has loaded.
TEST_F(ProgramTest, StartOptionStartsKeyingAtOnce) {
  program_.Stop();
  program_ = StartProgram({"--start"});
  ASSERT_TRUE(WaitForMainWindow());
  // Sending on shows in the window's icon without any menu command.
  ASSERT_TRUE(WaitUntil([&] { return SendingShown(); })) << "keying did not start";
  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "-");
  EXPECT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received();
}

}  // namespace
