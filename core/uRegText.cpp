#include "uRegText.h"

#include <QStringList>

namespace {

bool Is_Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

int Hex_Digit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A key as the program's calls spell it: Qt drops empty groups and the slash
// at either end of a key it is given, but keeps them in a key it reads, and
// writes a key "Folder/" typed by hand back as "Folder\", whose backslash
// then hides the "=" after it.
QString Normal_Key(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// "\" separates groups; %XX and %UXXXX stand for the character of that code.
QString Unescaped_Key(QByteArrayView key)
{
    const QString text = QString::fromUtf8(key);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const bool wide = text[i + 1] == QLatin1Char('U');
            const qsizetype first = i + 1 + (wide ? 1 : 0), digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size()
                                    ? QStringView(text).sliced(first, digits).toUShort(&ok, 16)
                                    : 0;
            if (ok) {
                out += QChar(code);
                i = first + digits - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QByteArray Escaped_Key(const QString &key)
{
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/')
            out += '\\';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                 c == '-' || c == '.')
            out += char(c);
        else if (c <= 0xFF)
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

// A text value as Qt marks the ones that are no plain text: "@@" for a text
// that starts with "@", "@String(...)", "@ByteArray(...)", "@Invalid()" for
// no value. Other marks are kept as the text they are.
QVariant Marked_Value(const QString &text)
{
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.endsWith(QLatin1Char(')'))) {
            if (text.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
            if (text.startsWith(QLatin1String("@String(")))
                return QVariant(text.sliced(8).chopped(1));
            if (text == QLatin1String("@Invalid()"))
                return QVariant();
        }
        if (text.startsWith(QLatin1String("@@")))
            return QVariant(text.sliced(1));
    }
    return QVariant(text);
}

QVariant Marked_List(const QStringList &items)
{
    QStringList texts = items;
    for (QString &text : texts) {
        if (!text.startsWith(QLatin1Char('@')))
            continue;
        if (!text.startsWith(QLatin1String("@@"))) {
            QVariantList values;
            for (const QString &item : items)
                values << Marked_Value(item);
            return values;
        }
        text.remove(0, 1);
    }
    return texts;
}

// The value after "=": C escapes, double quotes around what keeps its
// spaces and its ",", unquoted commas between the items of a list.
QVariant Unescaped_Value(QByteArrayView text)
{
    QStringList items;
    bool list = false;
    QString item;
    QByteArray plain; // bytes of the item not yet decoded
    bool quotedItem = false, inQuotes = false;
    qsizetype escaped = 0; // the item's characters up to the last escape keep their spaces
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    const auto decode = [&] {
        item += QString::fromUtf8(plain);
        plain.clear();
    };
    const auto endItem = [&] {
        decode();
        if (quotedItem)
            return;
        while (item.size() > escaped && (item.back() == QLatin1Char(' ') || item.back() == QLatin1Char('\t')))
            item.chop(1);
    };
    static const char named[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?" "?''\\\\";
    skipBlanks();
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '\\') {
            if (i == text.size())
                break;
            decode();
            const char e = text[i++];
            const char *found = nullptr;
            for (const char *n = named; *n; n += 2)
                if (*n == e)
                    found = n;
            if (found) {
                item += QLatin1Char(found[1]);
            } else if (e == 'x' && i < text.size() && Hex_Digit(uchar(text[i])) >= 0) {
                char16_t code = 0;
                for (int d; i < text.size() && (d = Hex_Digit(uchar(text[i]))) >= 0; ++i)
                    code = char16_t(code * 16 + d);
                item += QChar(code);
            } else if (e >= '0' && e <= '7') {
                char16_t code = char16_t(e - '0');
                for (; i < text.size() && text[i] >= '0' && text[i] <= '7'; ++i)
                    code = char16_t(code * 8 + (text[i] - '0'));
                item += QChar(code);
            } // any other character after a backslash is dropped
            escaped = item.size();
        } else if (c == '"') {
            quotedItem = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ',' && !inQuotes) {
            endItem();
            list = true;
            items << item;
            item.clear();
            quotedItem = false;
            escaped = 0;
            skipBlanks();
        } else {
            plain += c;
        }
    }
    endItem();
    if (!list)
        return Marked_Value(item);
    items << item;
    return Marked_List(items);
}

// One line of the file, without its end.
struct TLine {
    enum TKind { Blank, Section, Setting, No_Setting } Kind = Blank;
    QByteArrayView Key, Value; // a section's name in Key
    bool Closed = true;        // a section's "]"
};

// Read as Qt reads a line: a backslash takes the next character, a ";"
// outside quotes starts a comment. A quote left open or a backslash at the
// end would take the next line into this one: such a line is no setting.
TLine Split_Line(QByteArrayView line)
{
    qsizetype start = 0;
    while (start < line.size() && Is_Blank(line[start]))
        ++start;
    if (start == line.size() || line[start] == ';')
        return {};
    const TLine noSetting{TLine::No_Setting, {}, {}};
    bool quoted = false;
    qsizetype equals = -1, end = line.size();
    for (qsizetype i = start; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            if (++i == line.size())
                return noSetting;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '=' && !quoted && equals < 0) {
            equals = i;
        } else if (c == ';' && !quoted) {
            end = i;
            break;
        }
    }
    if (quoted)
        return noSetting;
    const QByteArrayView content = line.sliced(start, end - start);
    if (content.startsWith('[')) {
        const qsizetype close = content.indexOf(']');
        // Without its "]" the line still names the section, as for Qt.
        return {TLine::Section, close < 0 ? content.sliced(1) : content.sliced(1, close - 1), {}, close >= 0};
    }
    if (equals < 0)
        return noSetting;
    return {TLine::Setting, line.sliced(start, equals - start).trimmed(), line.sliced(equals + 1, end - equals - 1)};
}

// What the keys of a section start with.
QString Section_Prefix(QByteArrayView name)
{
    name = name.trimmed();
    if (QLatin1String(name).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return {};
    if (QLatin1String(name).compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + QLatin1Char('/');
    return Unescaped_Key(name) + QLatin1Char('/');
}

// The text of a value as Qt writes it, before its escapes.
QString Value_Text(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("@Invalid()");
    if (value.typeId() == QMetaType::QByteArray)
        return QLatin1String("@ByteArray(") + QLatin1String(value.toByteArray()) + QLatin1Char(')');
    QString text = value.toString();
    if (text.contains(QChar(0)))
        return QLatin1String("@String(") + text + QLatin1Char(')');
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    return text;
}

void Append_Escaped(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    // The marks Qt writes as they are, byte for byte.
    const bool marked = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    bool quote = false, hexDigitEscaped = false;
    QString plain;
    const auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            quote = true;
        // A digit after a numeric escape would be read as part of it.
        if (hexDigitEscaped && Hex_Digit(c) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        hexDigitEscaped = false;
        static const char named[] = "\aa\bb\ff\nn\rr\tt\vv\"\"\\\\";
        const char *found = nullptr;
        for (const char *n = named; *n; n += 2)
            if (char16_t(uchar(*n)) == c)
                found = n;
        if (c == 0) {
            flush();
            out += "\\0";
            hexDigitEscaped = true;
        } else if (found) {
            flush();
            out += '\\';
            out += found[1];
        } else if (c <= 0x1F || (c >= 0x7F && marked)) {
            flush();
            out += "\\x" + QByteArray::number(c, 16);
            hexDigitEscaped = true;
        } else {
            plain += qc;
        }
    }
    flush();
    if (quote || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void Append_Value(QByteArray &out, const QVariant &value)
{
    const bool list = value.typeId() == QMetaType::QStringList ||
                      (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        Append_Escaped(out, Value_Text(value));
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty())
        out += "@Invalid()";
    for (qsizetype n = 0; n < items.size(); ++n) {
        if (n > 0)
            out += ", ";
        Append_Escaped(out, Value_Text(items[n]));
    }
}

} // namespace

TSettings_Read Read_Settings_Text(QByteArrayView text)
{
    TSettings_Read read;
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    QString prefix;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const TLine line = Split_Line(text.sliced(start, end - start));
        start = end + 1;
        switch (line.Kind) {
        case TLine::Blank:
            break;
        case TLine::No_Setting:
            ++read.Lines_Not_Read;
            break;
        case TLine::Section:
            prefix = Section_Prefix(line.Key);
            if (!line.Closed)
                ++read.Lines_Not_Read;
            break;
        case TLine::Setting: {
            const QString key = Normal_Key(prefix + Unescaped_Key(line.Key));
            if (key.isEmpty())
                ++read.Lines_Not_Read;
            else
                read.Values.insert(key, Unescaped_Value(line.Value));
            break;
        }
        }
    }
    return read;
}

QByteArray Settings_Text(const QMap<QString, QVariant> &values)
{
    // By section: the key's first group; a key of one part is in [General].
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto v = values.cbegin(); v != values.cend(); ++v) {
        const QString key = Normal_Key(v.key());
        if (key.isEmpty())
            continue;
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].insert(key, v.value());
        else
            sections[key.left(slash)].insert(key.sliced(slash + 1), v.value());
    }
    QByteArray out;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!out.isEmpty())
            out += '\n';
        const QByteArray name = Escaped_Key(s.key());
        if (name.isEmpty())
            out += "[General]\n";
        else if (QLatin1String(name).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += "[%" + name + "]\n";
        else
            out += '[' + name + "]\n";
        for (auto v = s->cbegin(); v != s->cend(); ++v) {
            out += Escaped_Key(v.key()) + '=';
            Append_Value(out, v.value());
            out += '\n';
        }
    }
    return out;
}
