#include "platform/command_line_output.h"

#include <iostream>

namespace brellix {

std::string AfterProgramName(const std::string& lines) {
  std::string out;
  std::size_t begin = 0;
  while (begin <= lines.size()) {
    std::size_t end = lines.find('\n', begin);
    if (end == std::string::npos) end = lines.size();
    out += "brellix: " + lines.substr(begin, end - begin) + "\n";
    begin = end + 1;
  }
  return out;
}

void StandardStreamsOutput::Answer(const std::string& text) { std::cout << text << std::flush; }

void StandardStreamsOutput::Refuse(const std::string& lines) { std::cerr << AfterProgramName(lines) << std::flush; }

void StandardStreamsOutput::Note(const std::string& lines) { Refuse(lines); }

}  // namespace brellix
