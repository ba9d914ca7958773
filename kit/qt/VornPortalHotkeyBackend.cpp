// The GlobalShortcuts portal conversation: CreateSession, BindShortcuts, Activated, each answer
// taken from the Request object's Response signal.
#include "kit/qt/VornPortalHotkeyBackend.h"

#include "kit/hotkey/VornHotkeyKeyMap.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals the entry as a D-Bus struct (string, dict), matching the portal's sa{sv}. Both
// operators are needed for qDBusRegisterMetaType.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace vornkit::qt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Receives one Request's Response signal (QtDBus connects signals to slots only).
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    // Parented to the backend, so a request that never gets an answer is destroyed together with
    // it.
    explicit PortalRequest(std::function<void(uint, const QVariantMap&)> onResponse,
                           QObject* parent)
        : QObject(parent)
        , m_onResponse(std::move(onResponse)) {}

    // The Response signal and a failed call can both reach here. Only the first one is delivered,
    // and the object then deletes itself on the next event loop turn.
    void finish(uint response, const QVariantMap& results) {
        if (m_done) {
            return;
        }
        m_done = true;
        m_onResponse(response, results);
        deleteLater();
    }

public Q_SLOTS:
    void response(uint response, const QVariantMap& results) { finish(response, results); }

private:
    std::function<void(uint, const QVariantMap&)> m_onResponse;
    bool m_done = false;
};

} // namespace

VornPortalHotkeyBackend::VornPortalHotkeyBackend(QDBusConnection bus,
                                                 std::chrono::milliseconds deadline)
    : m_bus(std::move(bus))
    , m_deadline(deadline) {
    // Both the struct and its list are registered, so BindShortcuts can send a
    // QList<PortalShortcut> and its answer can be read back into one.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_deadlineTimer.setSingleShot(true);
    // One timer covers every pending registration. It starts with the first unbound one and later
    // registrations do not restart it, so with the 10000 ms default a registration made 9 s later
    // gets about 1 s.
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] { failPending(); });
    // Registrations made one after another at launch go out in one bind.
    m_bindSoon.setSingleShot(true);
    // A zero single-shot fires on the next event loop turn. Each start() restarts it, so several
    // registerHotkey calls in one turn end in a single bindShortcuts.
    m_bindSoon.setInterval(0);
    connect(&m_bindSoon, &QTimer::timeout, this, [this] { bindShortcuts(); });
    if (m_bus.isConnected()) {
        // Activated is subscribed once for the whole interface; presses are matched to this
        // session in activated().
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(activated(QDBusMessage)));
    }
}

VornPortalHotkeyBackend::~VornPortalHotkeyBackend() {
    if (m_bus.isConnected() && !m_sessionHandle.isEmpty()) {
        // Sent without waiting. Nothing is sent when the session never got a handle.
        m_bus.call(QDBusMessage::createMethodCall(kService, m_sessionHandle,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
    }
}

QString VornPortalHotkeyBackend::shortcutID(std::uint32_t id) {
    // For example, id 7 becomes "vornkit-hotkey-7". The same string is used when binding, when
    // reading the bind answer and when matching Activated.
    return QStringLiteral("vornkit-hotkey-%1").arg(id);
}

bool VornPortalHotkeyBackend::isBound(std::uint32_t id) const {
    const auto it = m_shortcuts.find(id);
    return it != m_shortcuts.end() && it->second.bound;
}

void VornPortalHotkeyBackend::setHandlers(PressHandler onPress, LossHandler onLoss) {
    m_onPress = std::move(onPress);
    m_onLoss = std::move(onLoss);
}

bool VornPortalHotkeyBackend::registerHotkey(std::uint32_t id,
                                             const VornHotkeyDescriptor& descriptor) {
    const auto trigger = VornHotkeyKeyMap::portalTrigger(descriptor);
    // The failed state is never reset, so once session creation fails every later registration is
    // refused at once.
    if (!trigger || !m_bus.isConnected() || m_session == SessionState::failed) {
        return false;
    }
    // Registering an id again replaces its trigger and marks it unbound, so the next bind sends it
    // again.
    m_shortcuts[id] = Shortcut{QString::fromStdString(*trigger), false};
    if (!m_deadlineTimer.isActive()) {
        m_deadlineTimer.start(m_deadline);
    }
    // While the session is still being created nothing more is done: the CreateSession answer
    // calls bindShortcuts, which picks up every unbound entry.
    if (m_session == SessionState::none) {
        createSession();
    } else if (m_session == SessionState::ready) {
        m_bindSoon.start();
    }
    return true;
}

void VornPortalHotkeyBackend::unregisterHotkey(std::uint32_t id) {
    // The portal has no way to unbind one shortcut; its activations are ignored from now on.
    m_shortcuts.erase(id);
}

void VornPortalHotkeyBackend::activated(const QDBusMessage& message) {
    // (session handle, shortcut id, timestamp, options)
    const QList<QVariant> arguments = message.arguments();
    // The signal needs at least the session and shortcut id; without a press handler there is
    // nowhere to deliver it.
    if (arguments.size() < 2 || !m_onPress) {
        return;
    }
    const QString session = arguments[0].value<QDBusObjectPath>().path();
    const QString shortcut = arguments[1].toString();
    // Other sessions' activations are ignored, and so is every activation before a session handle
    // exists.
    if (session != m_sessionHandle) {
        return;
    }
    for (const auto& [id, entry] : m_shortcuts) {
        // Only bound entries fire. The first id whose generated identifier matches wins.
        if (entry.bound && shortcutID(id) == shortcut) {
            m_onPress(id);
            return;
        }
    }
}

void VornPortalHotkeyBackend::request(const QString& method, QList<QVariant> arguments,
                                      QVariantMap options,
                                      std::function<void(uint, const QVariantMap&)> onResponse) {
    // The counter is shared with the session token, so every token this backend sends is distinct.
    const QString token = QStringLiteral("vornkit%1").arg(++m_tokenCounter);
    options.insert(QStringLiteral("handle_token"), token);
    // The Request object's path is known before the call, so its Response cannot be missed.
    QString sender = m_bus.baseService().mid(1);
    // For example, the unique name ":1.42" becomes "1_42", so the path ends in
    // ".../request/1_42/vornkit3".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto* pending = new PortalRequest(std::move(onResponse), this);
    m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), pending,
                  SLOT(response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_deadline.count())), this);
    // The Response may already have finished and deleted the request before the watcher fires; the
    // QPointer then reads null and nothing is done twice.
    const QPointer<PortalRequest> guard(pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [guard](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError() && guard) {
                    // A failed call counts as response 2 with no results. Callers treat it like
                    // any non-zero answer: the session fails, or every shortcut sent in the bind
                    // counts as refused.
                    guard->finish(2, {});
                }
            });
}

void VornPortalHotkeyBackend::createSession() {
    // Set before the call so that registrations arriving meanwhile do not start a second session.
    m_session = SessionState::creating;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"),
                   QStringLiteral("vornkit%1").arg(++m_tokenCounter));
    request(QStringLiteral("CreateSession"), {}, options,
            [this](uint response, const QVariantMap& results) {
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                // Older portals answer the handle as a string, newer ones as an object path.
                m_sessionHandle = handle.canConvert<QDBusObjectPath>() &&
                                          handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                      ? handle.value<QDBusObjectPath>().path()
                                      : handle.toString();
                // A refused session fails every unbound registration now instead of at the
                // deadline.
                if (response != 0 || m_sessionHandle.isEmpty()) {
                    m_session = SessionState::failed;
                    failPending();
                    return;
                }
                m_session = SessionState::ready;
                // Binds everything registered while the session was being created.
                bindShortcuts();
            });
}

void VornPortalHotkeyBackend::bindShortcuts() {
    // Guards the m_bindSoon path and any call made before the session exists.
    if (m_session != SessionState::ready) {
        return;
    }
    QList<PortalShortcut> shortcuts;
    std::vector<std::uint32_t> sent;
    // Every current registration goes into the list, bound ones too. Only the unbound ones are
    // recorded in sent and judged by this answer.
    for (const auto& [id, entry] : m_shortcuts) {
        QVariantMap properties;
        properties.insert(
            QStringLiteral("description"),
            QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), entry.trigger));
        properties.insert(QStringLiteral("preferred_trigger"), entry.trigger);
        shortcuts.append(PortalShortcut{shortcutID(id), properties});
        if (!entry.bound) {
            sent.push_back(id);
        }
    }
    // Nothing new, so no call is made; for example, m_bindSoon fires after the CreateSession bind
    // already covered the same entries.
    if (sent.empty()) {
        return;
    }
    // The arguments are the session handle, the shortcuts and an empty parent window string;
    // request() appends the options.
    const QList<QVariant> arguments = {
        QVariant::fromValue(QDBusObjectPath(m_sessionHandle)),
        QVariant::fromValue(shortcuts),
        QString(),
    };
    request(QStringLiteral("BindShortcuts"), arguments, {},
            [this, sent](uint response, const QVariantMap& results) {
                // The shortcuts the portal names in its answer are bound; the user may have
                // turned down the others.
                QList<PortalShortcut> bound;
                const QVariant value = results.value(QStringLiteral("shortcuts"));
                // A non-zero response or a missing list leaves bound empty, so every shortcut sent
                // counts as refused.
                if (response == 0 && value.canConvert<QDBusArgument>()) {
                    value.value<QDBusArgument>() >> bound;
                }
                // Ids unregistered while the answer was pending are skipped without a loss report.
                // Ids registered after the call stay unbound for a later bind.
                for (const std::uint32_t id : sent) {
                    const auto it = m_shortcuts.find(id);
                    if (it == m_shortcuts.end()) {
                        continue;
                    }
                    const bool accepted =
                        std::any_of(bound.begin(), bound.end(), [&](const PortalShortcut& s) {
                            return s.id == shortcutID(id);
                        });
                    if (accepted) {
                        it->second.bound = true;
                    } else {
                        m_shortcuts.erase(it);
                        if (m_onLoss) {
                            m_onLoss(id);
                        }
                    }
                }
                // The deadline keeps running while any registration is still unbound.
                const bool waiting = std::any_of(m_shortcuts.begin(), m_shortcuts.end(),
                                                 [](const auto& e) { return !e.second.bound; });
                if (!waiting) {
                    m_deadlineTimer.stop();
                }
            });
}

// Runs at the deadline or on session failure. Every unbound registration is erased and reported
// lost; bound ones keep working.
void VornPortalHotkeyBackend::failPending() {
    m_deadlineTimer.stop();
    std::vector<std::uint32_t> lost;
    for (const auto& [id, entry] : m_shortcuts) {
        if (!entry.bound) {
            lost.push_back(id);
        }
    }
    // The ids are collected first, so the map is not changed under the loop that scans it.
    for (const std::uint32_t id : lost) {
        m_shortcuts.erase(id);
        if (m_onLoss) {
            m_onLoss(id);
        }
    }
}

} // namespace vornkit::qt

#include "VornPortalHotkeyBackend.moc"
