#pragma once

#include <QObject>
#include <functional>
#include <utility>

namespace tavelle {

// Tavelle's name on the session bus, org.tavelle.Tavelle: the running program answers
// OpenSettings, so that starting Tavelle again (from the application menu, on a desktop without
// a tray) opens the settings of the one that runs.
class SessionBusInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tavelle.Tavelle")

public:
    static constexpr const char* serviceName = "org.tavelle.Tavelle";
    static constexpr const char* objectPath = "/org/tavelle/Tavelle";

    explicit SessionBusInstance(std::function<void()> openSettings = {}, QObject* parent = nullptr);
    void setOpenSettings(std::function<void()> openSettings) {
        openSettings_ = std::move(openSettings);
    }
    ~SessionBusInstance() override;

    // Takes the name; false without a session bus or when another process has it.
    bool serve();
    // Whether a Tavelle holds the name.
    static bool isRunning();
    // Asks the running program to open its settings; true when it did.
    // The activation token (startup id) of this start goes with it, so that the window comes
    // to the front.
    static bool askRunningToOpenSettings(const QString& activationToken = {});
    // The token of the last ShowSettings call, once.
    QString takeActivationToken() { return std::exchange(activationToken_, QString()); }
    static bool isUsableToken(const QString& token);

public Q_SLOTS:
    Q_SCRIPTABLE void OpenSettings();
    Q_SCRIPTABLE void ShowSettings(const QString& activationToken);

private:
    std::function<void()> openSettings_;
    QString activationToken_;
    bool serving_ = false;
};

} // namespace tavelle
