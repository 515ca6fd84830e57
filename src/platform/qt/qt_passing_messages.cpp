#include "platform/qt/qt_passing_messages.h"

#include "platform/qt/qt_language.h"

#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/qt/qt_modal_boxes.h"

namespace brellix {
namespace {

// Distance of the window from the corner of the screen's available area.
constexpr int kCornerMargin = 16;
constexpr int kWindowPadding = 10;

}  // namespace

QtPassingMessages::QtPassingMessages(DesktopNotifications* desktop, std::chrono::milliseconds life)
    : desktop_(desktop) {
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
  const QRect area = window_->screen()->availableGeometry();
  window_->move(area.right() - window_->width() - kCornerMargin, area.top() + kCornerMargin);
  window_->show();
  window_->raise();
  life_.start();
  if (desktop_) desktop_->Notify(title, text);
}

void QtPassingMessages::Dismiss() {
  life_.stop();
  if (window_) window_->hide();
}

}  // namespace brellix
