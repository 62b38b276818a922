/*
 * Puts update checking behind one abstract QObject, so that views can bind to its properties and
 * follow the change signals without knowing which updater runs. An implementation has to emit the
 * matching signal whenever a getter's answer changes, or bound views keep showing the old value.
 * The in-memory variant follows the same rule but has nothing to check.
 */
#pragma once

#include <QObject>

namespace tavelle {

// The software updater as the settings and the menu see it.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool checksAutomatically READ checksAutomatically WRITE setChecksAutomatically NOTIFY
                   checksAutomaticallyChanged)
    Q_PROPERTY(bool downloadsAutomatically READ downloadsAutomatically WRITE
                   setDownloadsAutomatically NOTIFY downloadsAutomaticallyChanged)

public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool on) = 0;
    virtual bool downloadsAutomatically() const = 0;
    virtual void setDownloadsAutomatically(bool on) = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void checksAutomaticallyChanged();
    void downloadsAutomaticallyChanged();
};

// The substitute of launch scenarios: never checks; its settings live in memory.
class NoUpdater final : public AppUpdater {
    Q_OBJECT

public:
    using AppUpdater::AppUpdater;

    // Stays false for the object's whole life, so its change signal is never emitted here.
    bool canCheckForUpdates() const override { return false; }
    bool checksAutomatically() const override { return checksAutomatically_; }
    void setChecksAutomatically(bool on) override {
        // The exchange returns the old value, so setting true over the initial true emits nothing,
        // and a slot that runs on a real change already reads the new value.
        if (std::exchange(checksAutomatically_, on) != on)
            Q_EMIT checksAutomaticallyChanged();
    }
    bool downloadsAutomatically() const override { return downloadsAutomatically_; }
    void setDownloadsAutomatically(bool on) override {
        if (std::exchange(downloadsAutomatically_, on) != on)
            Q_EMIT downloadsAutomaticallyChanged();
    }
    void checkForUpdates() override {}

private:
    bool checksAutomatically_ = true;
    bool downloadsAutomatically_ = false;
};

} // namespace tavelle
