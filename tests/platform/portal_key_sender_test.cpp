// The portal sender against a RemoteDesktop portal of the test's own on a
// private session bus (the test runs under dbus-run-session): the requests of
// a session, the keysyms typed, and sends the compositor's keymap cannot type
// refused before any key.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/wayland/compositor_keymap.h"
#include "platform/wayland/portal_key_sender.h"

namespace brellix {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/fake/s1");

// A keymap as a compositor sends it: a, b, c and x with their capitals, Shift,
// Return; no kana.
const char* const kKeymap = R"(xkb_keymap {
xkb_keycodes "t" { minimum = 8; maximum = 255; <AC01> = 38; <AB05> = 56; <AB03> = 54; <AB02> = 53;
  <LFSH> = 50; <RTRN> = 36; };
xkb_types "t" {
  type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; };
  type "ALPHABETIC" { modifiers = Shift; map[Shift] = Level2; level_name[Level1] = "Base"; level_name[Level2] = "Caps"; };
};
xkb_compatibility "t" { };
xkb_symbols "t" {
  key <AC01> { type = "ALPHABETIC", [ a, A ] };
  key <AB05> { type = "ALPHABETIC", [ b, B ] };
  key <AB03> { type = "ALPHABETIC", [ c, C ] };
  key <AB02> { type = "ALPHABETIC", [ x, X ] };
  key <LFSH> { type = "ONE_LEVEL", [ Shift_L ] };
  key <RTRN> { type = "ONE_LEVEL", [ Return ] };
  modifier_map Shift { <LFSH> };
};
};)";

class FixedKeysyms : public CompositorKeysyms {
 public:
  FixedKeysyms() : keysyms_(KeymapKeysyms(kKeymap)), upperLevel_(KeymapKeysyms(kKeymap, 1)) {}
  Reason Refresh() override { return {}; }
  bool Holds(std::uint32_t keysym) const override { return keysyms_.count(keysym) != 0; }
  bool OnUpperLevel(std::uint32_t keysym) const override { return upperLevel_.count(keysym) != 0; }

 private:
  std::set<std::uint32_t> keysyms_;
  std::set<std::uint32_t> upperLevel_;
};

// What the fake portal was asked, read from the test's thread.
struct PortalLog {
  std::mutex lock;
  QStringList requests;
  QList<QPair<int, uint>> keys;  // keysym, state
  QVariantMap selectOptions;
  bool sessionClosed = false;
};

class FakeSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
 public:
  explicit FakeSession(PortalLog& log) : log_(log) {}
 public slots:
  void Close() {
    std::lock_guard<std::mutex> hold(log_.lock);
    log_.sessionClosed = true;
  }

 private:
  PortalLog& log_;
};

class FakeRemoteDesktop : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
 public:
  FakeRemoteDesktop(PortalLog& log, uint startResponse) : log_(log), startResponse_(startResponse) {}
  QDBusConnection* bus = nullptr;

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
    return Answer("CreateSession", options, message, 0, {{QStringLiteral("session_handle"), kSessionPath}});
  }
  QDBusObjectPath SelectDevices(const QDBusObjectPath&, const QVariantMap& options, const QDBusMessage& message) {
    {
      std::lock_guard<std::mutex> hold(log_.lock);
      log_.selectOptions = options;
    }
    return Answer("SelectDevices", options, message, 0, {});
  }
  QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options,
                        const QDBusMessage& message) {
    return Answer("Start", options, message, startResponse_, {{QStringLiteral("devices"), 1U}});
  }
  void NotifyKeyboardKeysym(const QDBusObjectPath&, const QVariantMap&, int keysym, uint state) {
    std::lock_guard<std::mutex> hold(log_.lock);
    log_.keys.append({keysym, state});
  }

 private:
  // The request's object path, as a portal makes it, and its Response once the reply has gone.
  QDBusObjectPath Answer(const char* method, const QVariantMap& options, const QDBusMessage& message, uint code,
                         QVariantMap results) {
    {
      std::lock_guard<std::mutex> hold(log_.lock);
      log_.requests << QString::fromLatin1(method);
    }
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                         options.value(QStringLiteral("handle_token")).toString();
    QDBusConnection connection = *bus;
    QTimer::singleShot(0, this, [connection, path, code, results]() mutable {
      QDBusMessage response = QDBusMessage::createSignal(path, kRequestInterface, QStringLiteral("Response"));
      response << code << results;
      connection.send(response);
    });
    return QDBusObjectPath(path);
  }

  PortalLog& log_;
  uint startResponse_;
};

// The fake portal on a connection and a thread of its own, so that the
// sender's blocking calls are answered while the test's thread waits.
class FakePortal {
 public:
  explicit FakePortal(uint startResponse) : desktop_(log, startResponse), session_(log) {
    desktop_.moveToThread(&thread_);
    session_.moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        &desktop_,
        [this] {
          bus_ = std::make_unique<QDBusConnection>(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
          desktop_.bus = bus_.get();
          bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &desktop_,
                               QDBusConnection::ExportAllSlots);
          bus_->registerObject(kSessionPath, &session_, QDBusConnection::ExportAllSlots);
          registered_ = bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        },
        Qt::BlockingQueuedConnection);
  }
  ~FakePortal() {
    QMetaObject::invokeMethod(
        &desktop_, [this] { bus_.reset(); }, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    thread_.quit();
    thread_.wait();
  }
  bool Registered() const { return registered_; }
  PortalLog log;

 private:
  QThread thread_;
  FakeRemoteDesktop desktop_;
  FakeSession session_;
  std::unique_ptr<QDBusConnection> bus_;
  bool registered_ = false;
};

constexpr uint kPressed = 1;
constexpr uint kReleased = 0;
using KeyLog = QList<QPair<int, uint>>;

// The user's keys as the devices report them: one sample after another, the
// last one repeated.
class ScriptedUserKeys : public KeyStateSampler {
 public:
  explicit ScriptedUserKeys(std::vector<KeySample> samples) : samples_(std::move(samples)) {}
  KeySample Sample() override {
    const KeySample sample = samples_[std::min(next_, samples_.size() - 1)];
    ++next_;
    return sample;
  }

 private:
  std::vector<KeySample> samples_;
  std::size_t next_ = 0;
};

}  // namespace

class PortalKeySenderTest : public QObject {
  Q_OBJECT
 private slots:
  void theKeymapsKeysymsAreEveryLevelOfItsKeysOrItsUpperLevels() {
    const std::set<std::uint32_t> keysyms = KeymapKeysyms(kKeymap);
    QVERIFY(keysyms.count(0x61) == 1 && keysyms.count(0x41) == 1);  // a, and A on the Shift level
    QVERIFY(keysyms.count(0xff0d) == 1);                             // Return
    QVERIFY(keysyms.count(0x1003042) == 0);                          // あ
    QVERIFY(KeymapKeysyms("not a keymap").empty());
    // From the second level up: the capital only.
    const std::set<std::uint32_t> upper = KeymapKeysyms(kKeymap, 1);
    QVERIFY(upper.count(0x41) == 1 && upper.count(0x61) == 0 && upper.count(0xff0d) == 0);
  }

  void aSessionIsKeyboardOnlyAndTypesKeysymsInOrder() {
    FakePortal portal(0);
    QVERIFY(portal.Registered());
    {
      PortalKeySender::OpenResult opened = PortalKeySender::Start(std::make_unique<FixedKeysyms>());
      QVERIFY2(opened.sender != nullptr, JapaneseText(opened.error).c_str());
      const SendResult sent = opened.sender->Send(
          {KeyStroke::Char(U'a'), KeyStroke::Char(U'b'), KeyStroke::Char(U'x', kShiftBit)});
      QVERIFY2(sent.ok, JapaneseText(sent.reason).c_str());
      std::lock_guard<std::mutex> hold(portal.log.lock);
      QCOMPARE(portal.log.requests, (QStringList{"CreateSession", "SelectDevices", "Start"}));
      QCOMPARE(portal.log.selectOptions.value(QStringLiteral("types")).toUInt(), 1U);  // the keyboard alone
      // The session's keyboard is woken with a lone Ctrl tap before the first send.
      const QList<QPair<int, uint>> expected{{0xffe3, kPressed}, {0xffe3, kReleased},
                                             {0x61, kPressed}, {0x61, kReleased}, {0x62, kPressed},
                                             {0x62, kReleased}, {0xffe1, kPressed}, {0x78, kPressed},
                                             {0x78, kReleased}, {0xffe1, kReleased}};
      QCOMPARE(portal.log.keys, expected);
      QVERIFY(!portal.log.sessionClosed);
    }
    std::lock_guard<std::mutex> hold(portal.log.lock);
    QVERIFY(portal.log.sessionClosed);  // the keying run's session ends with the sender
  }

  void aCharacterTheKeymapLacksFailsTheWholeSendBeforeAnyKey() {
    FakePortal portal(0);
    PortalKeySender::OpenResult opened = PortalKeySender::Start(std::make_unique<FixedKeysyms>());
    QVERIFY2(opened.sender != nullptr, JapaneseText(opened.error).c_str());
    const SendResult sent = opened.sender->Send({KeyStroke::Char(U'a'), KeyStroke::Char(U'あ')});
    QVERIFY(!sent.ok);
    QCOMPARE(QString::fromStdString(JapaneseText(sent.reason)),
             QStringLiteral("デスクトップのキー配列にない文字のため、ﾎﾟｰﾀﾙでは入力できません: あ"));
    std::lock_guard<std::mutex> hold(portal.log.lock);
    const QList<QPair<int, uint>> wakeTapOnly{{0xffe3, kPressed}, {0xffe3, kReleased}};
    QCOMPARE(portal.log.keys, wakeTapOnly);
  }

  void aKeyWaitsWhileTheUserHoldsShiftOrCtrl_data() {
    QTest::addColumn<std::vector<KeySample>>("userKeys");
    QTest::addColumn<KeyLog>("typed");
    QTest::addColumn<QString>("reason");
    const KeySample up{};
    const KeySample shift{false, true, false};
    const KeySample ctrl{true, false, false};
    const KeySample button{false, false, true};
    const KeyLog both{{0x61, kPressed}, {0x61, kReleased}, {0x62, kPressed}, {0x62, kReleased}};
    const KeyLog first{{0x61, kPressed}, {0x61, kReleased}};
    const auto stopped = [](char32_t key) { return QString::fromStdString(JapaneseText(HeldModifierReason(KeyStroke::Char(key)))); };
    QTest::newRow("nothing held") << std::vector<KeySample>{up} << both << QString();
    QTest::newRow("the button held") << std::vector<KeySample>{button} << both << QString();
    QTest::newRow("Shift let go within the wait") << std::vector<KeySample>{shift, shift, shift, up} << both
                                                  << QString();
    QTest::newRow("Ctrl held past the wait") << std::vector<KeySample>{ctrl} << KeyLog{}
                                             << stopped(U'a');
    QTest::newRow("Shift pressed after the first key") << std::vector<KeySample>{up, shift} << first
                                                       << stopped(U'b');
  }
  void aKeyWaitsWhileTheUserHoldsShiftOrCtrl() {
    QFETCH(std::vector<KeySample>, userKeys);
    QFETCH(KeyLog, typed);
    QFETCH(QString, reason);
    FakePortal portal(0);
    ScriptedUserKeys keys(userKeys);
    PortalSessionOptions options;
    options.userKeys = &keys;
    options.heldKeyWait = std::chrono::milliseconds(30);
    PortalKeySender::OpenResult opened = PortalKeySender::Start(std::make_unique<FixedKeysyms>(), options);
    QVERIFY2(opened.sender != nullptr, JapaneseText(opened.error).c_str());
    const SendResult sent = opened.sender->Send({KeyStroke::Char(U'a'), KeyStroke::Char(U'b')});
    QCOMPARE(sent.ok, reason.isEmpty());
    QCOMPARE(QString::fromStdString(JapaneseText(sent.reason)), reason);
    std::lock_guard<std::mutex> hold(portal.log.lock);
    QCOMPARE(portal.log.keys.mid(2), typed);  // after the session's wake tap
  }

  void aRefusedConsentSaysSoAndTypesNothing() {
    FakePortal portal(1);
    PortalKeySender::OpenResult opened = PortalKeySender::Start(std::make_unique<FixedKeysyms>());
    QVERIFY(opened.sender == nullptr);
    QVERIFY2(JapaneseText(opened.error).find("許可が得られなかった") != std::string::npos, JapaneseText(opened.error).c_str());
  }

  void withoutAPortalTheReasonNamesIt() {
    PortalKeySender::OpenResult opened = PortalKeySender::Start(std::make_unique<FixedKeysyms>());
    QVERIFY(opened.sender == nullptr);
    QVERIFY2(JapaneseText(opened.error).find("org.freedesktop.portal.RemoteDesktop") != std::string::npos, JapaneseText(opened.error).c_str());
  }
};

}  // namespace brellix

QTEST_GUILESS_MAIN(brellix::PortalKeySenderTest)
#include "portal_key_sender_test.moc"
