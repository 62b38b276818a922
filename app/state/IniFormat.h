#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantMap>

namespace tavelle::iniFormat {

// The INI text that QSettings reads and writes, for the values a store keeps: byte blobs
// (@ByteArray), text and lists of text, keys grouped into sections at their first '/'. Files
// written by either side read the same on the other. Done here, in memory, because QSettings
// only parses files and keeps a process-wide cache of them.

// Never fails: as with QSettings, what is not a "key=value" line is passed over.
QVariantMap parse(QByteArrayView text);
// Values of other types are written as their text.
QByteArray serialize(const QVariantMap& values);

} // namespace tavelle::iniFormat
