// One VornTerm per session: the first process owns com.marowen.vornterm on the session bus and
// serves org.freedesktop.Application; a later launch hands its URLs (or a reopen request) to it.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vornterm {

class VornTermInstanceLink : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr const char* kBusName = "com.marowen.vornterm";
    static constexpr const char* kObjectPath = "/com/marowen/vornterm";
    static constexpr std::chrono::milliseconds kHandOffDeadline{2000};

    enum class Role {
        primary,   // owns the name and receives later launches
        handedOff, // the running instance took the request: this process should exit
        standalone // no bus, or the owner did not answer in time: run without the name
    };

    explicit VornTermInstanceLink(QObject* parent = nullptr);
    ~VornTermInstanceLink() override;

    // Claims the name, or hands `urls` to its owner within `deadline`.
    Role start(const QStringList& urls, std::chrono::milliseconds deadline = kHandOffDeadline);

    std::function<void(const std::vector<std::string>&)> onOpenURLs;
    std::function<void()> onReopen;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    bool m_registered = false;
};

} // namespace vornterm
