#pragma once
// A label for codes being keyed: its caption holds the signs "･" and "-" as
// characters, and it draws them as shapes large enough to read at a glance (a
// half-width katakana middle dot is a dot of two pixels in most faces).

#include <QLabel>

namespace brellix {

class SignLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // A caption of signs only is drawn as dots and bars; any other caption as text.
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace brellix
