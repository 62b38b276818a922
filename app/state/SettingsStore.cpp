/*
 * Keeps the detection settings in memory and mirrors each real change to the user defaults as JSON
 * bytes. The constructor loads what is stored; after that setDetection() is the single way in,
 * also for modify(), and it stores first and then tells the listeners.
 */
#include "app/state/SettingsStore.h"

#include "app/state/JsonText.h"
#include "app/state/Log.h"

#include <utility>

namespace tavelle {

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    // The defaults are used at once, so the pointer must not be null.
    defaults_->remove(QString::fromLatin1(obsoleteUndoHistoryKey));
    // A value that does not decode is left for the next change to replace.
    if (auto stored = defaults_->data(QString::fromLatin1(key)))
        if (auto settings = decode(*stored))
            detection_ = *settings;
}

std::optional<std::string> SettingsStore::encode(const DetectionSettings& settings) {
    return jsonText::compact(toJson(settings));
}

std::optional<DetectionSettings> SettingsStore::decode(const QByteArray& bytes) {
    auto json = jsonText::parseStrict(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!json)
        return std::nullopt;
    auto settings = detectionSettingsFromJson(*json);
    if (!settings)
        return std::nullopt;
    return *settings;
}

void SettingsStore::setDetection(const DetectionSettings& settings) {
    if (settings == detection_)
        return;
    detection_ = settings;
    const QString name = QString::fromLatin1(key);
    bool stored;
    if (auto bytes = encode(detection_))
        stored = defaults_->setData(name, QByteArray::fromStdString(*bytes));
    else
        stored = defaults_->remove(name); // the next launch starts from the defaults
    if (!stored)
        qCCritical(settingsLog, "The detection settings could not be stored in %s",
                   qUtf8Printable(defaults_->location()));
    // Directly connected handlers run before noteWrite(), so isSaved() still tells them about the
    // previous write.
    Q_EMIT detectionChanged();
    noteWrite(stored);
    if (onChange_)
        onChange_(detection_);
}

void SettingsStore::modify(const std::function<void(DetectionSettings&)>& edit) {
    // Edits a copy, so that setDetection() can compare it with the old value and drop an edit that
    // changes nothing.
    DetectionSettings settings = detection_;
    edit(settings);
    setDetection(settings);
}

void SettingsStore::noteWrite(bool stored) {
    // Signals only a flip: a second failure in a row stays silent.
    if (std::exchange(saved_, stored) != stored)
        Q_EMIT savedChanged();
}

} // namespace tavelle
