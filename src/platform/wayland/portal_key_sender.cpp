// The RemoteDesktop portal over QtDBus. Every portal request answers with a
// Request object whose Response signal carries the result; the signal is
// subscribed before the call (its path is known from the handle token), and
// waited for in a local event loop so the windows stay usable.
#include "platform/wayland/portal_key_sender.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <optional>

#include "platform/end_request.h"
#include "platform/keysyms.h"
#include "platform/posix/system_clock.h"

namespace brellix {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr unsigned kKeyboardDevice = 1;
constexpr unsigned kKeyReleased = 0;
constexpr unsigned kKeyPressed = 1;
constexpr unsigned kResponseCancelled = 1;
// How often a wait for the portal looks whether the program is to end.
constexpr std::chrono::milliseconds kEndRequestPoll{50};
// The modifier keys' keysyms (XKB Shift_L, Control_L, Alt_L).
constexpr std::uint32_t kShiftKeysym = 0xffe1;
constexpr std::uint32_t kCtrlKeysym = 0xffe3;
constexpr std::uint32_t kAltKeysym = 0xffe9;

Reason NoPortal() {
  return BRELLIX_REASON("brellix::Reason",
                        "デスクトップのﾎﾟｰﾀﾙ (org.freedesktop.portal.RemoteDesktop) に接続できないため、キーを送れません。");
}

// The reason for the user when the portal turned a key down.
Reason KeyRefused(const QString& error) {
  return BRELLIX_REASON("brellix::Reason", "デスクトップのﾎﾟｰﾀﾙがキーを受け付けません: %1").With(error.toStdString());
}

// Waits for the Response of one portal request.
class ResponseWaiter : public QObject {
  Q_OBJECT
 public:
  ResponseWaiter(QDBusConnection bus, QString path) : bus_(std::move(bus)), path_(std::move(path)) {
    subscribed_ = bus_.connect(kPortalService, path_, kRequestInterface, QStringLiteral("Response"), this,
                               SLOT(Responded(uint, QVariantMap)));
  }
  ~ResponseWaiter() override {
    bus_.disconnect(kPortalService, path_, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(Responded(uint, QVariantMap)));
  }
  bool Subscribed() const { return subscribed_; }
  // The response code and results, or nothing when none came in time.
  std::optional<std::pair<uint, QVariantMap>> Wait(std::chrono::milliseconds timeout) {
    if (!answered_) {
      QTimer::singleShot(static_cast<int>(timeout.count()), &loop_, &QEventLoop::quit);
      // The program is ending (a termination signal): the user may never answer the desktop's dialog.
      QTimer ending;
      QObject::connect(&ending, &QTimer::timeout, &loop_, [this] {
        if (EndRequested()) loop_.quit();
      });
      ending.start(static_cast<int>(kEndRequestPoll.count()));
      loop_.exec();
    }
    if (!answered_) return std::nullopt;
    return std::make_pair(code_, results_);
  }

 public slots:
  void Responded(uint code, const QVariantMap& results) {
    answered_ = true;
    code_ = code;
    results_ = results;
    loop_.quit();
  }

 private:
  QDBusConnection bus_;
  QString path_;
  QEventLoop loop_;
  bool subscribed_ = false;
  bool answered_ = false;
  uint code_ = 0;
  QVariantMap results_;
};

}  // namespace

struct PortalKeySender::Impl final : KeyTyper {
  QDBusConnection bus = QDBusConnection::sessionBus();
  std::unique_ptr<CompositorKeysyms> keymap;
  PortalSessionOptions options;
  QDBusObjectPath session;
  std::vector<PlannedKey> keys;  // of the send under way
  std::optional<std::uint32_t> lastKeyTick;  // when the last key went down or up, of any send
  SystemClock clock;
  SystemPause pause;
  SendDriver driver{clock, pause, options.heldKeyWait};

  // A request's path is made of the bus connection and its token, and every
  // session of the process shares the one connection: a token never comes twice.
  QString NextToken() {
    static std::atomic<unsigned> tokenCount{0};
    return QStringLiteral("brellix%1").arg(++tokenCount);
  }

  // The path the portal gives the request with this token.
  QString RequestPath(const QString& token) const {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  }

  // Calls a RemoteDesktop method that answers through a Request, and waits for
  // its response; the results, or the reason for the user.
  std::optional<QVariantMap> Request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                     std::chrono::milliseconds timeout, Reason& reason) {
    const QString token = NextToken();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    ResponseWaiter waiter(bus, RequestPath(token));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(kPortalRequestTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || !waiter.Subscribed()) {
      // %1 the bus's own words.
      reason = BRELLIX_REASON("brellix::Reason",
                              "デスクトップのﾎﾟｰﾀﾙ (org.freedesktop.portal.RemoteDesktop) に接続できないため、"
                              "キーを送れません。\n%1")
                   .With(reply.errorMessage().toStdString());
      return std::nullopt;
    }
    const std::optional<std::pair<uint, QVariantMap>> response = waiter.Wait(timeout);
    if (!response) {
      reason = BRELLIX_REASON("brellix::Reason", "デスクトップのﾎﾟｰﾀﾙが応答しないため、キーを送れません。");
      return std::nullopt;
    }
    if (response->first == kResponseCancelled) {
      reason = BRELLIX_REASON("brellix::Reason", "キー入力の許可が得られなかったため、キーを送れません。もう一度「入力開始」を選び、"
               "デスクトップの確認で許可してください。");
      return std::nullopt;
    }
    if (response->first != 0) {
      reason = BRELLIX_REASON("brellix::Reason", "デスクトップのﾎﾟｰﾀﾙがキー入力のｾｯｼｮﾝを始められないため、キーを送れません。");
      return std::nullopt;
    }
    return response->second;
  }

  explicit Impl(PortalSessionOptions sessionOptions) : options(sessionOptions) {}

  bool NotifyKey(std::uint32_t keysym, unsigned state, QString& error) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop,
                                       QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(session) << QVariantMap() << static_cast<int>(keysym) << state;
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(kPortalKeyTimeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    error = reply.errorMessage();
    return false;
  }

  // ---- The typer: keysyms, one bus call each ----

  Reason Begin(const std::vector<PlannedKey>& planned, const std::vector<KeyStroke>& strokes) override {
    // Every key is checked before the first goes down, so a send is typed whole or not at all.
    if (Reason reason = keymap->Refresh(); !reason.empty()) return reason;
    for (const PlannedKey& key : planned) {
      if (!keymap->Holds(PlannedKeysym(key))) {
        return BRELLIX_REASON("brellix::Reason", "デスクトップのキー配列にない文字のため、ﾎﾟｰﾀﾙでは入力できません: %1")
            .With(DescribeStroke(strokes[key.stroke]));
      }
    }
    keys = planned;
    return {};
  }
  Reason Ready(std::size_t) override { return {}; }
  bool UserModifierHeld() override {
    if (options.userKeys == nullptr) return false;
    const KeySample held = options.userKeys->Sample();
    return held.shift || held.ctrl;
  }
  Reason Modifier(ModifierBits modifier, bool down) override {
    const std::uint32_t keysym = ForModifier<std::uint32_t>(modifier, kAltKeysym, kCtrlKeysym, kShiftKeysym);
    AwaitInputMethodSettle();
    return Type(keysym, down ? kKeyPressed : kKeyReleased);
  }
  Reason Key(std::size_t index, std::uint8_t) override {
    const std::uint32_t keysym = PlannedKeysym(keys[index]);
    // The compositor presses the level's modifier (Shift for a capital) with
    // the key and releases it with the key: both are modifier changes.
    const bool levelled = keymap->OnUpperLevel(keysym);
    if (levelled) AwaitInputMethodSettle();
    Reason reason = Type(keysym, kKeyPressed);
    lastKeyTick = clock.TickCount();
    if (levelled) AwaitInputMethodSettle();
    if (reason.empty()) reason = Type(keysym, kKeyReleased);
    lastKeyTick = clock.TickCount();
    return reason;
  }
  void KeyDone() override {}
  Reason End() override { return {}; }

  // Waits until the last key event is kPortalInputMethodSettle old, so that
  // the input method has answered for it before the modifiers change.
  void AwaitInputMethodSettle() {
    if (!lastKeyTick) return;
    const std::uint32_t settle = static_cast<std::uint32_t>(kPortalInputMethodSettle.count());
    const std::uint32_t elapsed = clock.TickCount() - *lastKeyTick;  // wraps with the tick count
    if (elapsed < settle) pause.Sleep(settle - elapsed);
  }

  Reason Type(std::uint32_t keysym, unsigned state) {
    QString error;
    return NotifyKey(keysym, state, error) ? Reason() : KeyRefused(error);
  }
};

PortalKeySender::PortalKeySender(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PortalKeySender::~PortalKeySender() {
  impl_->bus.call(QDBusMessage::createMethodCall(kPortalService, impl_->session.path(), kSessionInterface,
                                                 QStringLiteral("Close")),
                  QDBus::Block, static_cast<int>(kPortalRequestTimeout.count()));
}

PortalKeySender::OpenResult PortalKeySender::Start(std::unique_ptr<CompositorKeysyms> keymap, PortalSessionOptions options) {
  auto impl = std::make_unique<Impl>(options);
  impl->keymap = std::move(keymap);
  if (!impl->bus.isConnected()) return {nullptr, NoPortal()};
  Reason reason;
  const std::optional<QVariantMap> created =
      impl->Request(QStringLiteral("CreateSession"), {},
                    {{QStringLiteral("session_handle_token"), impl->NextToken()}}, kPortalRequestTimeout, reason);
  if (!created) return {nullptr, reason};
  impl->session = QDBusObjectPath(created->value(QStringLiteral("session_handle")).toString());
  if (impl->session.path().isEmpty()) return {nullptr, NoPortal()};
  auto sender = std::unique_ptr<PortalKeySender>(new PortalKeySender(std::move(impl)));
  Impl& self = *sender->impl_;
  if (!self.Request(QStringLiteral("SelectDevices"), {QVariant::fromValue(self.session)},
                    {{QStringLiteral("types"), kKeyboardDevice}}, kPortalRequestTimeout, reason)) {
    return {nullptr, reason};
  }
  const std::optional<QVariantMap> started = self.Request(
      QStringLiteral("Start"), {QVariant::fromValue(self.session), QString()}, {}, options.consentTimeout, reason);
  if (!started) return {nullptr, reason};
  if ((started->value(QStringLiteral("devices")).toUInt() & kKeyboardDevice) == 0) {
    return {nullptr, BRELLIX_REASON("brellix::Reason", "デスクトップがキーボードの入力を許可しなかったため、キーを送れません。")};
  }
  // Ctrl rather than Shift: input methods take a lone Shift tap as a switch of
  // mode, and nothing takes a lone Ctrl tap. GNOME's StickyKeys do not act on
  // key events from the portal (and KDE's Wayland session has none), so the
  // tap latches nothing.
  QString error;
  if (!self.NotifyKey(kCtrlKeysym, kKeyPressed, error) || !self.NotifyKey(kCtrlKeysym, kKeyReleased, error)) {
    return {nullptr, KeyRefused(error)};
  }
  QEventLoop settle;
  QTimer::singleShot(static_cast<int>(kPortalSessionWakeSettle.count()), &settle, &QEventLoop::quit);
  settle.exec();
  return {std::move(sender), {}};
}

SendResult PortalKeySender::Send(const std::vector<KeyStroke>& strokes) { return impl_->driver.Send(*impl_, strokes); }

KeyTyper& PortalKeySender::Typer() { return *impl_; }

}  // namespace brellix

#include "portal_key_sender.moc"
