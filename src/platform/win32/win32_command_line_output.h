#pragma once
// The command line's answers on Windows. A windowed program has no console of
// its own: the text goes to the handles its starter redirected (a pipe, a file),
// else to the console of the program that started it (a command prompt), else
// into a message box, which the program waits on before it ends.

#include <functional>
#include <string>
#include <utility>

#include "platform/command_line_output.h"
#include "platform/modal_boxes.h"

namespace brellix {

class Win32CommandLineOutput final : public CommandLineOutput {
 public:
  // Shows a text in a box and returns once the user has closed it.
  using BoxShower = std::function<void(const std::string& text, MessageIcon icon)>;
  // `showBox` shows the box where there is neither a redirected handle nor a
  // console; without one it is the system's own message box, drawn in the
  // system's font (which under wine has no Japanese glyphs).
  explicit Win32CommandLineOutput(BoxShower showBox = {}) : showBox_(std::move(showBox)) {}
  void Answer(const std::string& text) override;
  void Refuse(const std::string& lines) override;
  void Note(const std::string& lines) override;

 private:
  enum class Stream { Output, Error };
  // Writes to the redirected handle or the starter's console; false where there is neither.
  bool Write(Stream stream, const std::string& text);
  // Joins the starter's console, once; false when it has none.
  bool Attached();
  void ShowBox(const std::string& text, MessageIcon icon);

  BoxShower showBox_;

  bool attachTried_ = false;
  bool attached_ = false;
};

}  // namespace brellix
