#pragma once
// Where the program's answers to its command line go (--help, --version) and why
// a start was refused: a terminal on Linux; on Windows, whose windowed programs
// have no console, the console they were started from or else a message box.

#include <string>

namespace brellix {

class CommandLineOutput {
 public:
  virtual ~CommandLineOutput() = default;
  // Shows what the user asked for (the usage, the version line).
  virtual void Answer(const std::string& text) = 0;
  // Shows why the start was refused (a usage error, no display), each line after the program's name.
  virtual void Refuse(const std::string& lines) = 0;
  // Notes a fault that a window says too, where a console or a log would show it; nowhere otherwise.
  virtual void Note(const std::string& lines) = 0;
};

// Each line of `lines` after the program's name, as standard error shows it.
std::string AfterProgramName(const std::string& lines);

// Standard output for answers, standard error for the rest.
class StandardStreamsOutput final : public CommandLineOutput {
 public:
  void Answer(const std::string& text) override;
  void Refuse(const std::string& lines) override;
  void Note(const std::string& lines) override;
};

}  // namespace brellix
