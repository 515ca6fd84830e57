#include "app/display_loss.h"

#include <atomic>

#include "app/desktop_platform.h"
#include "platform/qt/qt_single_instance.h"

namespace brellix {
namespace {

// Read by Qt's message handler, on whatever thread Qt warns.
std::atomic<const DesktopPlatform*> watched{nullptr};
std::atomic<QtMessageHandler> passOn{nullptr};

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const DesktopPlatform* desktop = watched.load();
  if (desktop != nullptr && desktop->DisplayGone()) RemoveClaimedFiles();
  if (const QtMessageHandler next = passOn.load()) next(type, context, text);
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(const DesktopPlatform& desktop) {
  watched.store(&desktop);
  // Qt's own handler (standard error) when there was none before.
  previous_ = qInstallMessageHandler(&OnQtMessage);
  passOn.store(previous_);
}

DisplayLossWatch::~DisplayLossWatch() {
  qInstallMessageHandler(previous_);
  watched.store(nullptr);
}

}  // namespace brellix
