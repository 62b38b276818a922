#pragma once

#include "app/state/UserDefaults.h"
#include "core/DetectionSettings.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavelle {

// The one DetectionSettings value of the running program, kept under "detectionSettings" as
// compact JSON bytes and written on every real change.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "detectionSettings";
    // Left behind by earlier versions; nothing reads it.
    static constexpr const char* obsoleteUndoHistoryKey = "undoHistory";
    using ChangeCallback = std::function<void(const DetectionSettings&)>;

    explicit SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    const DetectionSettings& detection() const { return detection_; }
    void setDetection(const DetectionSettings& settings);
    // Changes fields in place; one change handling for the whole edit.
    void modify(const std::function<void(DetectionSettings&)>& edit);

    void setOnChange(ChangeCallback callback) { onChange_ = std::move(callback); }

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    static std::optional<std::string> encode(const DetectionSettings& settings);
    static std::optional<DetectionSettings> decode(const QByteArray& bytes);

    // Whether the stored value holds what is in memory: false after a write failed, until a
    // later one lands. Where it is stored: the defaults' location.
    bool isSaved() const { return saved_; }
    QString location() const { return defaults_->location(); }

Q_SIGNALS:
    void detectionChanged();
    void savedChanged();

private:
    void noteWrite(bool stored);

    std::shared_ptr<UserDefaults> defaults_;
    DetectionSettings detection_;
    ChangeCallback onChange_;
    bool saved_ = true;
};

} // namespace tavelle
