#include "platform/qt/qt_help_viewer.h"

#include <QCoreApplication>

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

namespace brellix {
namespace {

constexpr int kViewerWidth = 560;
constexpr int kViewerHeight = 520;
// Room left in the screen's available area for the window frame and title bar.
constexpr int kFrameAllowance = 48;
const QString kTopicAnchorPrefix = QStringLiteral("context-");

QString NoticeHtml(const QString& text) {
  return QStringLiteral("<h2>") + QCoreApplication::translate("brellix::QtHelpViewer", "ﾍﾙﾌﾟ").toHtmlEscaped() + QStringLiteral("</h2><p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString StyleSheetOf(const QString& document) {
  static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                        QRegularExpression::DotMatchesEverythingOption |
                                            QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = style.match(document);
  return match.hasMatch() ? match.captured(0) : QString();
}

}  // namespace

std::optional<QString> HelpTopicHtml(const QString& document, std::int32_t context) {
  const QString opening = QStringLiteral("<section id=\"%1%2\">").arg(kTopicAnchorPrefix).arg(context);
  const qsizetype begin = document.indexOf(opening);
  if (begin < 0) return std::nullopt;
  const qsizetype bodyBegin = begin + opening.size();
  const qsizetype end = document.indexOf(QStringLiteral("</section>"), bodyBegin);
  if (end < 0) return std::nullopt;
  return QStringLiteral("<html><head>") + StyleSheetOf(document) + QStringLiteral("</head><body>") +
         document.mid(bodyBegin, end - bodyBegin) + QStringLiteral("</body></html>");
}

QtHelpViewer::QtHelpViewer() = default;
QtHelpViewer::~QtHelpViewer() = default;

void QtHelpViewer::ShowHelp(const std::string& helpFile, std::int16_t command,
                            std::int32_t context) {
  if (!window_) {
    window_ = std::make_unique<QTextBrowser>();
    window_->setObjectName(QStringLiteral("helpViewer"));
    window_->setWindowTitle(QCoreApplication::translate("brellix::QtHelpViewer", "Brellix ﾍﾙﾌﾟ"));
    // Never larger than the screen's available area, whatever the scale factor,
    // and placed inside it.
    const QRect area = window_->screen()->availableGeometry();
    const QSize size = QSize(kViewerWidth, kViewerHeight)
                           .boundedTo(area.size() - QSize(kFrameAllowance, kFrameAllowance))
                           .expandedTo(QSize(1, 1));
    window_->resize(size);
    window_->move(area.left() + (area.width() - size.width()) / 2,
                  area.top() + (area.height() - size.height() - kFrameAllowance) / 2);
    window_->setOpenLinks(false);
    // Escape closes the viewer, as it closes a dialog: one key a keyboard user can find.
    auto* close = new QAction(window_.get());
    close->setObjectName(QStringLiteral("helpClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window_.get(), &QWidget::close);
    window_->addAction(close);
    QObject::connect(window_.get(), &QTextBrowser::anchorClicked, window_.get(),
                     [this](const QUrl& link) {
                       const QString fragment = link.fragment();
                       if (!fragment.startsWith(kTopicAnchorPrefix)) return;
                       bool isNumber = false;
                       const int context = fragment.mid(kTopicAnchorPrefix.size()).toInt(&isNumber);
                       if (isNumber) ShowTopic(context);
                     });
  }
  helpFile_ = QString::fromStdString(helpFile);
  if (command == kHelpContextCommand) {
    ShowTopic(context);
  } else {
    window_->setHtml(NoticeHtml(QCoreApplication::translate("brellix::QtHelpViewer", "このﾍﾙﾌﾟ ｺﾏﾝﾄﾞ (%1) には対応していません。").arg(command)));
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtHelpViewer::ShowTopic(std::int32_t context) {
  QFile file(helpFile_);
  if (!file.open(QIODevice::ReadOnly)) {
    window_->setHtml(NoticeHtml(QCoreApplication::translate("brellix::QtHelpViewer", "ﾍﾙﾌﾟ ﾌｧｲﾙ「%1」が見つかりません。").arg(helpFile_)));
    return;
  }
  const QString document = QString::fromUtf8(file.readAll());
  const std::optional<QString> topic = HelpTopicHtml(document, context);
  if (!topic) {
    window_->setHtml(NoticeHtml(
        QCoreApplication::translate("brellix::QtHelpViewer", "ﾍﾙﾌﾟ ﾌｧｲﾙ「%1」にﾄﾋﾟｯｸ %2 がありません。").arg(helpFile_).arg(context)));
    return;
  }
  window_->setHtml(*topic);
}

}  // namespace brellix
