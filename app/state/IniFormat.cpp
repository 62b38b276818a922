/*
 * Converts between INI text and a map of settings, wholly in memory and with no state kept between
 * calls. parse takes the text one logical line at a time: a section header sets the prefix for the
 * keys after it, and an entry's key and value are unescaped separately before they enter the map.
 * serialize goes the other way, grouping keys by section and escaping names and values. The
 * writing and reading helpers form pairs, so a change to what one escapes needs the matching
 * change in the other.
 */
#include "app/state/IniFormat.h"

#include <QStringList>
#include <cstring>
#include <map>

namespace tavelle::iniFormat {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr QLatin1StringView bytesPrefix("@ByteArray(");

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepts. Setting bit 0x20 turns a capital into its small
// letter, so 'F' and 'f' both give 15.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// ---- keys and sections ---------------------------------------------------------------------

void appendEscapedKey(const QString& key, QByteArray& out) {
    // Works on UTF-16 units: a space becomes %20 and U+20AC becomes %U20AC. A character outside
    // the basic plane becomes two %U groups, which unescapedKey joins again by appending both
    // units.
    for (QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexDigits[c / 16];
            out += hexDigits[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(c >> shift) & 0xF];
        }
    }
}

// Keys are UTF-8 with %XX, %UXXXX and '\\' for '/'.
QString unescapedKey(QByteArrayView bytes) {
    const QString text = QString::fromUtf8(bytes);
    QString key;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c == '\\') {
            key += '/';
            ++i;
            continue;
        }
        // A percent sign in last place has no digits after it, and testing for it here keeps the
        // look at the next character inside the text.
        if (c != '%' || i == text.size() - 1) {
            key += text[i];
            ++i;
            continue;
        }
        const bool wide = text[i + 1] == 'U';
        const qsizetype first = i + 1 + (wide ? 1 : 0);
        const qsizetype digits = wide ? 4 : 2;
        bool ok = first + digits <= text.size();
        char16_t value = 0;
        for (qsizetype d = 0; ok && d < digits; ++d) {
            const char16_t digit = text[first + d].unicode();
            ok = digit < 0x80 && isHexDigit(char(digit));
            value = char16_t(value * 16 + (ok ? hexValue(char(digit)) : 0));
        }
        // A malformed escape is kept literally. Only the percent sign is consumed, so %G1 comes
        // out unchanged, its other characters being read as ordinary ones.
        if (!ok) {
            key += '%';
            ++i;
            continue;
        }
        key += QChar(value);
        i = first + digits;
    }
    return key;
}

// As QSettings looks keys up: no slash at either end, none doubled.
QString normalizedKey(const QString& key) {
    // So "/a//b/" becomes "a/b", and a key made of slashes alone becomes empty, which parse skips.
    return key.split('/', Qt::SkipEmptyParts).join('/');
}

// ---- values --------------------------------------------------------------------------------

// One text as a value: quoted where the reader would otherwise cut it or trim it.
void appendEscapedText(const QString& text, QByteArray& out) {
    // Blobs are Latin-1 code units and are written in ASCII; text is written in UTF-8.
    const bool utf8 = !text.startsWith(bytesPrefix);
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // The reader takes as many hex digits as follow \x, so a digit right after such an escape
        // must be escaped too: U+0001 and then 'A' are written \x1\x41, since \x1A would read as
        // one character. The flag stays set because this output again ends in a hex escape.
        if (escapeNextIfHexDigit && c < 0x80 && isHexDigit(char(c))) {
            out += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // In a blob each unit from 0x7F up is one byte and gets a hex escape; in ordinary text
            // such characters go on to the branches below.
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(uint(c), 16);
                escapeNextIfHexDigit = true;
            } else if (c < 0x80) {
                out += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                       text[i + 1].isLowSurrogate()) {
                // Both halves of a surrogate pair are converted together, because one half alone
                // has no UTF-8 form.
                out += QStringView(text).mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QStringView(text).mid(i, 1).toUtf8();
            }
        }
    }
    // An unquoted semicolon would end the line in nextLine, and an unquoted comma would split the
    // value into a list. At the ends only spaces need the test, as tabs have already become \t.
    if (needsQuotes ||
        (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A leading '@' marks a typed value, so ordinary text that starts with one gets a second: the
// string "@Invalid()" is stored as "@@Invalid()" and valueOf gives the text back instead of an
// absent value.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return bytesPrefix + QString::fromLatin1(bytes) + ')';
    }
    QString text = value.toString();
    if (text.startsWith('@'))
        text.prepend('@');
    return text;
}

// An empty list becomes @Invalid(), which parse treats as no value. A list of one item has no
// comma, so it is read back as plain text.
void appendValue(const QVariant& value, QByteArray& out) {
    if (value.typeId() != QMetaType::QStringList) {
        appendEscapedText(textOf(value), out);
        return;
    }
    const QStringList list = value.toStringList();
    if (list.isEmpty())
        out += "@Invalid()";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendEscapedText(textOf(list[i]), out);
    }
}

void chopTrailingBlanks(QString& text, qsizetype limit) {
    while (text.size() > limit && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
}

// The reader's side of appendValue: escapes, quotes, and commas outside quotes making a list.
// Returns the list when there was a comma, else fills text.
std::optional<QStringList> unescapedValue(QByteArrayView raw, QString& text) {
    std::optional<QStringList> list;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    skipBlanks();
    // Blanks at the end are trimmed, but never those an escape or a quote produced.
    qsizetype chopLimit = 0;
    // Turns false when the value ends in an unfinished escape; blanks before that escape are then
    // kept.
    bool trims = true;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= raw.size()) {
                trims = false;
                break;
            }
            const char e = raw[i++];
            static constexpr char named[] = "abfnrtv\"?'\\";
            static constexpr char meaning[] = "\a\b\f\n\r\t\v\"?'\\";
            // The two tables correspond position by position. strchr also finds the terminating
            // zero, so a NUL byte needs its own test to stay out of this branch.
            if (const char* found = std::strchr(named, e); found && e != '\0') {
                text += QChar(uchar(meaning[found - named]));
            } else if (e == 'x' && i < raw.size() && isHexDigit(raw[i])) {
                uint value = 0;
                while (i < raw.size() && isHexDigit(raw[i]))
                    value = value * 16 + uint(hexValue(raw[i++]));
                text += QChar(char16_t(value));
            } else if (e >= '0' && e <= '7') {
                // Octal digits are taken for as long as they follow: \101 gives (1 * 8 + 0) * 8 +
                // 1 = 65, which is 'A', and \0 gives the NUL character.
                uint value = uint(e - '0');
                while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7')
                    value = value * 8 + uint(raw[i++] - '0');
                text += QChar(char16_t(value));
            } else if (e == 'x' && i >= raw.size()) {
                trims = false;
                break;
            } else if ((e == '\n' || e == '\r') && i < raw.size() &&
                       (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e) {
                ++i; // a continued line
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks between a closing quote and the next comma are passed over instead of
                // being added to the text.
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            if (!list)
                list.emplace();
            list->append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            // Starts one further on because the current character may be a comma inside quotes,
            // which is plain text. The run stops only at ASCII bytes, which never occur inside a
            // multi-byte UTF-8 sequence, so no character is split between two conversions.
            qsizetype end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            text += QString::fromUtf8(raw.sliced(i, end - i));
            i = end;
        }
    }
    if (trims && !quoted)
        chopTrailingBlanks(text, chopLimit);
    // The last item has no comma after it and is added here, so a value ending in a comma gets an
    // empty last item.
    if (list)
        list->append(text);
    return list;
}

// Reverses textOf for a single value. The slice length cannot be negative: the prefix ends in '(',
// so a text that also ends in ')' is at least one character longer.
QVariant valueOf(const QString& text) {
    if (text.startsWith(bytesPrefix) && text.endsWith(')'))
        return QStringView(text)
            .sliced(bytesPrefix.size(), text.size() - bytesPrefix.size() - 1)
            .toLatin1();
    if (text == QLatin1StringView("@Invalid()"))
        return {};
    if (text.startsWith(QLatin1StringView("@@")))
        return text.mid(1);
    return text;
}

// ---- lines ---------------------------------------------------------------------------------

struct Line {
    // Points into the data given to nextLine and is valid only as long as that data is.
    QByteArrayView text;
    qsizetype equals = -1; // of the first '=' outside quotes
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next logical line from pos: blanks and comments skipped; quotes may span line breaks; a
// backslash escapes the next character, a line break included.
std::optional<Line> nextLine(QByteArrayView data, qsizetype& pos) {
    for (;;) {
        while (pos < data.size() && isSpace(data[pos]))
            ++pos;
        if (pos >= data.size())
            return std::nullopt;
        if (data[pos] == ';') {
            while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
                ++pos;
            continue;
        }
        break;
    }
    const qsizetype start = pos;
    Line line;
    bool inQuotes = false;
    while (pos < data.size()) {
        const char c = data[pos];
        // The semicolon is left unconsumed, so the next call skips the rest as a comment: "a=1 ;
        // note" gives the text "a=1 " and the note is passed over.
        if (!inQuotes && (c == '\n' || c == '\r' || c == ';'))
            break;
        ++pos;
        if (c == '=' && !inQuotes && line.equals < 0) {
            // Counted from the start of the line, so "key=1" gives 3. An equals sign after a
            // backslash is consumed with it and does not count.
            line.equals = pos - 1 - start;
        } else if (c == '\\' && pos < data.size()) {
            const char escaped = data[pos++];
            // A two-character line break after the backslash counts as one; otherwise its second
            // half would end the line.
            if (pos < data.size() &&
                ((escaped == '\n' && data[pos] == '\r') || (escaped == '\r' && data[pos] == '\n')))
                ++pos;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        }
    }
    line.text = data.sliced(start, pos - start);
    return line;
}

QString sectionPrefix(QByteArrayView header) {
    qsizetype close = header.indexOf(']');
    // Without a closing bracket the rest of the line is the name.
    QByteArrayView name = header.sliced(1, (close < 0 ? header.size() : close) - 1).trimmed();
    if (name.compare(QByteArrayView("general"), Qt::CaseInsensitive) == 0)
        return {};
    // Plain General holds the keys that have no section, so a real section of that name is written
    // with a percent sign. It is handled before unescapedKey, which would keep the sign.
    if (name.compare(QByteArrayView("%general"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + '/';
    return unescapedKey(name) + '/';
}

} // namespace

QVariantMap parse(QByteArrayView text) {
    QVariantMap values;
    // A byte order mark left in place would become part of the first key or hide a first section
    // header.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString prefix;
    while (auto line = nextLine(text, pos)) {
        // nextLine consumes at least one character for each line it returns, so front() has
        // something to read.
        if (line->text.front() == '[') {
            prefix = sectionPrefix(line->text);
            continue;
        }
        if (line->equals < 0)
            continue;
        QByteArrayView keyText = line->text.first(line->equals);
        while (!keyText.isEmpty() && (keyText.back() == ' ' || keyText.back() == '\t'))
            keyText.chop(1);
        // The prefix is joined before normalizing: section "a" with the entry name "b\c" gives
        // "a/b/c".
        const QString key = normalizedKey(prefix + unescapedKey(keyText));
        if (key.isEmpty())
            continue;
        QString single;
        QVariant value;
        if (auto list = unescapedValue(line->text.sliced(line->equals + 1), single)) {
            // Items only lose a doubled '@'. They do not go through valueOf, so a blob inside a
            // list stays text.
            for (QString& item : *list)
                if (item.startsWith(QLatin1StringView("@@")))
                    item.remove(0, 1);
            value = *list;
        } else {
            value = valueOf(single);
        }
        // The last entry for a key wins, and a later @Invalid() removes an earlier value.
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
    }
    return values;
}

QByteArray serialize(const QVariantMap& values) {
    // Section name (empty: the general one) -> its keys.
    std::map<QString, std::map<QString, QVariant>> sections;
    // "a/b/c" goes to section "a" under the key "b/c", which appendEscapedKey then writes as b\c.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf('/');
        if (slash < 0)
            sections[QString()][it.key()] = it.value();
        else
            sections[it.key().left(slash)][it.key().mid(slash + 1)] = it.value();
    }
    QByteArray out;
    // The map is sorted and the empty name comes first, so keys without a section lead the file.
    for (const auto& [section, keys] : sections) {
        QByteArray header;
        appendEscapedKey(section, header);
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General";
        if (!out.isEmpty())
            out += '\n';
        out += '[' + header + "]\n";
        for (const auto& [key, value] : keys) {
            appendEscapedKey(key, out);
            out += '=';
            appendValue(value, out);
            out += '\n';
        }
    }
    return out;
}

} // namespace tavelle::iniFormat
