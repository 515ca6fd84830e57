// The desktop's notification service, over the session bus (Linux desktops).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/qt/qt_modal_boxes.h"
#include "platform/qt/qt_passing_messages.h"

namespace brellix {

bool QtDesktopNotifications::Notify(const std::string& title, const std::string& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                     QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Brellix") << 0u << QStringLiteral("org.brellix.Brellix") << QString::fromStdString(title)
       << DisplayText(text) << QStringList() << QVariantMap() << static_cast<int>(life_.count());
  // A bus without the service answers with an error, which nobody waits for.
  return bus.send(call);
}

}  // namespace brellix
