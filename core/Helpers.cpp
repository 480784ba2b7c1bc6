/*
 * Holds the program-wide values (folders, number separators, the open-project flag, the recent
 * files) and small helpers for character sets, rounding, file names, hexadecimal texts and the
 * script trace. Init_Shared_Helpers sets the folders and the separators at start-up, taking the
 * separators from the system locale through Apply_Number_Separators. Trace_Format runs a
 * printf-like format through Format_Trace_Text and passes only a fully matched result to
 * Debug_Out, which writes it on the script trace category.
 */
#include "Helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

Q_LOGGING_CATEGORY(lcTrace, "k9300.trace")
// Off unless asked for: QT_LOGGING_RULES="k9300.script.debug=true".
Q_LOGGING_CATEGORY(lcScriptTrace, "k9300.script", QtInfoMsg)

QString Program_Folder;
QString Temp_Folder;
QChar Decimal_Separator = QLatin1Char('.');
QChar Thousand_Separator = QLatin1Char(',');
bool Project_Active = false;
History_Record Recent_Files;

bool IsCharInSet(unsigned char c, const TCharSet &set)
{
    // Example: c = 65 reads word 65 / 32 = 2, bit 65 % 32 = 1.
    return (set[c / 32] >> (c % 32)) & 1u;
}

int32_t RoundHalfAway(long double x)
{
    long double whole = std::trunc(x);
    long double frac = x - whole;
    // frac * 2 truncates to ±1 exactly when the fraction's size is at least one half: 2.5 gives 2
    // + 1 = 3, -2.5 gives -2 - 1 = -3, 2.4 gives 2 + 0 = 2.
    return static_cast<int32_t>(whole + std::trunc(frac * 2));
}

void SanitizeFileName(QString &name)
{
    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    for (QChar &c : name)
        if (bad.contains(c))
            c = QLatin1Char('_');
}

static QString Strip_Trailing_Separator(QString path)
{
    // The size check keeps a lone "/" as it is, while "/tmp//" becomes "/tmp".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

QString GetTempFolder()
{
    return QDir::tempPath().left(255);
}

void Apply_Number_Separators(QChar decimalSep, QChar thousandSep)
{
    Decimal_Separator = decimalSep;
    Thousand_Separator = thousandSep;
    // An equal pair would make numbers ambiguous, so both separators fall back together, not just
    // one.
    if (Decimal_Separator == Thousand_Separator) {
        Decimal_Separator = QLatin1Char('.');
        Thousand_Separator = QLatin1Char(',');
    }
}

void InitNumberSeparators()
{
    const QLocale sys = QLocale::system();
    const QString dec = sys.decimalPoint();
    const QString grp = sys.groupSeparator();
    // An empty locale text falls back to the default; of a longer one only the first character is
    // kept.
    Apply_Number_Separators(dec.isEmpty() ? QChar('.') : dec.at(0), grp.isEmpty() ? QChar(',') : grp.at(0));
}

void TraceMessage(const QString &text)
{
    Q_UNUSED(text);
}

bool Format_Trace_Text(const QString &format, std::initializer_list<QVariant> args, QString &out)
{
    out.clear();
    auto it = args.begin();
    auto next = [&](QVariant &v) {
        if (it == args.end())
            return false;
        v = *it++;
        return true;
    };
    // Copies plain characters; each % starts a conversion: %% for a literal percent, an optional
    // '-' for left alignment, a width as digits or '*' from the next argument, then a letter.
    // Example: "%-5s|%*d" with "ab", 4, 7 gives "ab   |   7".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            return false;
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        int width = 0;
        bool leftAlign = false;
        if (format.at(i) == QLatin1Char('-')) {
            leftAlign = true;
            if (++i >= format.size())
                return false;
        }
        if (format.at(i) == QLatin1Char('*')) {
            QVariant w;
            // A width argument must convert to int and must not be text.
            if (!next(w) || !w.canConvert<int>() || w.typeId() == QMetaType::QString)
                return false;
            width = w.toInt();
            if (++i >= format.size())
                return false;
        } else {
            while (i < format.size() && format.at(i).isDigit())
                width = width * 10 + format.at(i++).digitValue();
            if (i >= format.size())
                return false;
        }
        QVariant v;
        if (!next(v))
            return false;
        QString piece;
        const bool isText = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
        // The letter is case-insensitive; %u prints the signed value, so -1 reads "-1".
        switch (format.at(i).toLower().unicode()) {
        case 's':
            if (!isText)
                return false;
            piece = v.toString();
            break;
        case 'd':
        case 'u':
            if (isText || !v.canConvert<qlonglong>())
                return false;
            piece = QString::number(v.toLongLong());
            break;
        case 'x':
            if (isText || !v.canConvert<qlonglong>())
                return false;
            // Only the low 32 bits, in lowercase hex without prefix: -1 gives "ffffffff".
            piece = QString::number(static_cast<quint32>(v.toLongLong()), 16);
            break;
        default:
            return false;
        }
        if (piece.size() < width)
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    // Arguments left unused also count as a mismatch.
    return it == args.end();
}

void Trace_Format(const QString &format, std::initializer_list<QVariant> args)
{
    QString text;
    if (Format_Trace_Text(format, args, text))
        Debug_Out(text);
}

void Debug_Out(const QString &text)
{
    // Written at debug level, so the category's info threshold drops it unless the logging rules
    // enable it; noquote keeps the text without surrounding quotes.
    if (!text.isEmpty())
        qCDebug(lcScriptTrace).noquote() << text;
}

QString Quoted_Text(const QString &text)
{
    if (text.size() <= Quoted_Text_Limit)
        return text;
    // A 250-character text becomes its first 200 characters plus "...", 203 in all.
    return text.left(Quoted_Text_Limit) + QStringLiteral("...");
}

QString Byte_To_Hex(uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(2, QLatin1Char('0'));
    s[0] = QLatin1Char(digits[b >> 4]);
    s[1] = QLatin1Char(digits[b & 0x0F]);
    return s;
}

QString Word_To_Hex(uint16_t w)
{
    // High byte first: 0x1F2 gives "01F2".
    return Byte_To_Hex(static_cast<uint8_t>(w >> 8)) + Byte_To_Hex(static_cast<uint8_t>(w & 0xFF));
}

void Init_Shared_Helpers(const QString &programFile)
{
    Project_Active = false;
    Program_Folder = Strip_Trailing_Separator(QFileInfo(programFile).absolutePath());
    Temp_Folder = Strip_Trailing_Separator(GetTempFolder());
    InitNumberSeparators();
}
