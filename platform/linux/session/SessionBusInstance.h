#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <utility>

namespace tavelle {

// Tavelle's name on the session bus, org.tavelle.Tavelle: the running program answers
// OpenSettings, so that starting Tavelle again (from the application menu, on a desktop without
// a tray) opens the settings of the one that runs. The name is also the session's lock where
// the display lock cannot see one: a start whose lock was free (DISPLAY spelt otherwise, an
// environment without it) but which finds the name held by a Tavelle of its own session is a
// second start.
class SessionBusInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tavelle.Tavelle")

public:
    static constexpr const char* serviceName = "org.tavelle.Tavelle";
    static constexpr const char* objectPath = "/org/tavelle/Tavelle";

    // Calls openSettings on the main loop when a second start asks; an empty one does nothing.
    explicit SessionBusInstance(std::function<void()> openSettings = {}, QObject* parent = nullptr);
    ~SessionBusInstance() override;

    enum class Claim {
        serving,          // the name is this program's
        runningHere,      // a Tavelle of this session holds it
        runningElsewhere, // one of another session on the same bus (a user bus) holds it
        noName,           // no session bus, or the name cannot be had
    };
    // Takes the name, or says who has it.
    Claim serve();
    void setOpenSettings(std::function<void()> openSettings) {
        openSettings_ = std::move(openSettings);
    }
    // Whether a Tavelle holds the name.
    static bool isRunning();
    // Asks the running program to open its settings; true when it did.
    // The activation token (startup id) of this start goes with it, so that the window comes
    // to the front.
    static bool askRunningToOpenSettings(const QString& activationToken = {});
    // The token of the last ShowSettings call, once.
    QString takeActivationToken() { return std::exchange(activationToken_, QString()); }
    static bool isUsableToken(const QString& token);

    // The session this program serves, as the displays it was started with name it: the X
    // server (one spelling for all) and the Wayland display.
    static QStringList sessionDisplays();
    // Whether two programs with these displays serve one session: they share an X server or a
    // Wayland display, or one of them names none.
    static bool sameSession(const QStringList& mine, const QStringList& theirs);

public Q_SLOTS:
    Q_SCRIPTABLE void OpenSettings();
    Q_SCRIPTABLE void ShowSettings(const QString& activationToken);
    Q_SCRIPTABLE QStringList Displays();

private:
    std::function<void()> openSettings_;
    QString activationToken_;
    bool serving_ = false;
};

} // namespace tavelle
