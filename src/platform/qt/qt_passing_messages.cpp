#include "platform/qt/qt_passing_messages.h"

#include "platform/qt/qt_language.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/qt/qt_modal_boxes.h"

namespace brellix {
namespace {

constexpr int kWindowPadding = 10;

// The window as the desktop would show it, at the screen's pixel density
// rounded up to whole pixels per point (a desktop surface's scale is whole).
NotePicture Picture(QWidget& window) {
  const int scale = std::max(1, static_cast<int>(std::ceil(window.devicePixelRatioF())));
  QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  window.render(&image);
  NotePicture picture;
  picture.width = image.width();
  picture.height = image.height();
  picture.scale = scale;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (int row = 0; row < picture.height; ++row) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
    std::copy(line, line + picture.width, picture.pixels.begin() + static_cast<std::ptrdiff_t>(row) * picture.width);
  }
  return picture;
}

}  // namespace

QtPassingMessages::QtPassingMessages(DesktopNotifications* desktop, std::chrono::milliseconds life,
                                     PassingNoteDesktop* note)
    : desktop_(desktop), note_(note) {
  life_.setSingleShot(true);
  life_.setInterval(life);
  QObject::connect(&life_, &QTimer::timeout, [this] { Dismiss(); });
}

QtPassingMessages::~QtPassingMessages() = default;

void QtPassingMessages::Show(const Reason& titleReason, const Reason& textReason) {
  // In the chosen language.
  const std::string title = ReasonString(titleReason);
  const std::string text = ReasonString(textReason);
  if (!window_) {
    window_ = std::make_unique<QWidget>(
        nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                     Qt::WindowTransparentForInput);
    window_->setObjectName(QStringLiteral("passingMessage"));
    // Shown without being made the active window: the focus stays in the user's application.
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(kWindowPadding, kWindowPadding, kWindowPadding, kWindowPadding);
    title_ = new QLabel(window_.get());
    title_->setObjectName(QStringLiteral("passingMessageTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_ = new QLabel(window_.get());
    text_->setObjectName(QStringLiteral("passingMessageText"));
    layout->addWidget(title_);
    layout->addWidget(text_);
    window_->setStyleSheet(QStringLiteral("#passingMessage { border: 1px solid palette(dark); }"));
  }
  window_->setWindowTitle(QString::fromStdString(title));
  title_->setText(QString::fromStdString(title));
  text_->setText(DisplayText(text));
  window_->adjustSize();
  if (!note_ || !note_->ShowNotePicture(Picture(*window_))) ShowWindow();
  life_.start();
  if (desktop_) desktop_->Notify(title, text);
}

void QtPassingMessages::ShowWindow() {
  const QRect area = window_->screen()->availableGeometry();
  window_->move(area.x() + area.width() - window_->width() - kPassingNoteMargin, area.y() + kPassingNoteMargin);
  // A hidden window is withdrawn, and a window manager drops its states then:
  // marked again before every showing.
  if (note_ && !window_->isVisible()) note_->MarkNoteWindow(static_cast<std::uintptr_t>(window_->winId()));
  window_->show();
  window_->raise();
}

void QtPassingMessages::Dismiss() {
  life_.stop();
  if (window_) window_->hide();
  if (note_) note_->HideNotePicture();
}

}  // namespace brellix
