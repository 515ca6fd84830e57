#pragma once
// The help viewer: a window of its own that shows one topic of the help file.
//
// The help file is an HTML document whose topics are the elements
//   <section id="context-N"> ... </section>
// one per context number N. A link to "#context-N" inside a topic opens topic N.

#include <QString>
#include <memory>
#include <optional>

#include "platform/help_viewer.h"

class QTextBrowser;

namespace brellix {

// The HTML of topic `context` of the help document, with the document's style
// sheet; nothing when the document has no such topic.
std::optional<QString> HelpTopicHtml(const QString& document, std::int32_t context);

class QtHelpViewer : public HelpViewer {
 public:
  QtHelpViewer();
  ~QtHelpViewer() override;

  // Shows the topic (or a notice that the file or the topic is missing), raises the
  // window and returns at once; the window stays open until the user closes it.
  void ShowHelp(const std::string& helpFile, std::int16_t command, std::int32_t context) override;

  // The viewer's window; null until the first request.
  QTextBrowser* Window() const { return window_.get(); }

 private:
  void ShowTopic(std::int32_t context);

  std::unique_ptr<QTextBrowser> window_;
  QString helpFile_;
};

}  // namespace brellix
