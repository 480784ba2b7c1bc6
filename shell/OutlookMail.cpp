/*
 * Builds the xdg-email command for one mail and runs it as a child process, then reports by signal
 * how it ended. Mail_Address_Valid checks a recipient, and Mail_Attachments picks the attachment
 * paths out of a name=value list. Mail_Arguments packs these, with the subject and body, into the
 * single argument that TMailSender::Send starts Program with. Send also takes the attachment
 * folder. Finish, reached from either process signal, removes that folder on failure or keeps it
 * in handedOver_ until the destructor removes it. Send refuses while Busy, so only one run is
 * under way at a time.
 */
#include "OutlookMail.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

QString TMailSender::Program = QStringLiteral("xdg-email");

bool Mail_Address_Valid(const QString &address)
{
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9_+][A-Za-z0-9._+-]*@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    // Besides the 254-character cap, the first character class has no '.' or '-', so "-x@host" and
    // ".a@host" fail. Each host label must start and end with a letter or digit, so "a@-host" and
    // "a@host." fail too.
    return address.size() <= 254 && shape.match(address).hasMatch();
}

QStringList Mail_Attachments(const QStringList &values)
{
    QStringList files;
    // Counts 0, 1, 2, ... and stops at the first number with no value or an empty one. The "=" in
    // the name keeps "attachment1=" from matching "attachment10=". A name given twice yields its
    // first value, and case is ignored.
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("attachment%1=").arg(n);
        QString value;
        for (const QString &entry : values)
            if (entry.startsWith(name, Qt::CaseInsensitive)) {
                value = entry.mid(name.size());
                break;
            }
        if (value.isEmpty())
            return files;
        files << value;
    }
}

QStringList Mail_Arguments(const QString &subject, const QString &body, const QStringList &attachments,
                           const QString &recipient)
{
    // One complete mailto: address, every field percent-encoded here:
    // xdg-email runs the texts of --subject, --body and --attach through the
    // shell's echo, which reads backslashes ("C:\new", "\c") and a text "-n"
    // as its own; an address it is given whole it passes on as it stands.
    QStringList fields;
    if (!subject.isEmpty())
        fields << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (!body.isEmpty()) {
        // Line breaks as a mail has them (and as xdg-email writes them).
        QString lines = body;
        // Every line end becomes "\n" first, so a "\r\n" is not doubled to "\r\r\n" below. For
        // example, "a\r\nb\rc" ends as "a\r\nb\r\nc", which is encoded as "a%0D%0Ab%0D%0Ac".
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        fields << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(lines));
    }
    for (const QString &file : attachments)
        fields << QStringLiteral("attach=") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
    QString address = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@"));
    if (!fields.isEmpty())
        address += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    // An empty recipient still gives the scheme, e.g. "mailto:?subject=Hi".
    return {address};
}

QString Mail_Error_Text(int exitCode)
{
    switch (exitCode) {
    case 1: return QStringLiteral("the e-mail program did not accept the request");
    case 2: return QStringLiteral("the attachment was not found");
    case 3: return QStringLiteral("no e-mail program is set up for this desktop");
    case 4: return QStringLiteral("the e-mail program could not be opened");
    case 5: return QStringLiteral("the attachment may not be read");
    // A code without a text of its own shows its number, e.g. 7 gives "error 7".
    default: return QStringLiteral("error %1").arg(exitCode);
    }
}

TMailSender::TMailSender(QObject *parent) : QObject(parent) {}

TMailSender::~TMailSender()
{
    // The composer of a mail still under way goes with the sender (the
    // process is its child); its attachment goes with the others.
    if (process_)
        process_->disconnect(this);
    QStringList folders = handedOver_;
    folders << folder_;
    for (const QString &folder : std::as_const(folders))
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
}

void TMailSender::Finish(bool ok, const QString &error)
{
    if (!folder_.isEmpty()) {
        if (ok)
            handedOver_ << folder_;
        else
            QDir(folder_).removeRecursively();
        // Clearing folder_ means the folder is handled only once; neither a later Send nor the
        // destructor takes it as still in flight.
        folder_.clear();
    }
    // Sent after the folder is kept or removed, so a handler of a failed mail finds the folder
    // already gone.
    emit Finished(ok, error);
}

bool TMailSender::Busy() const
{
    // False before the first Send and after a run has ended or failed to start.
    return process_ && process_->state() != QProcess::NotRunning;
}

bool TMailSender::Send(const QStringList &arguments, const QString &attachmentFolder)
{
    if (Busy())
        return false;
    folder_ = attachmentFolder;
    // Busy was false, so any earlier process has ended and can be deleted before it is replaced.
    delete process_;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is thrown away and error output goes to this program's own, so nothing piles
    // up unread.
    process_->setStandardOutputFile(QProcess::nullDevice());
    // The lambdas hold this process itself, not whatever process_ refers to later.
    QProcess *p = process_;
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is reported by finished
        Finish(false, QStringLiteral("The e-mail program %1 could not be started: %2").arg(Program, p->errorString()));
    });
    connect(p, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            Finish(false, QStringLiteral("The e-mail program %1 ended unexpectedly.").arg(Program));
        else if (code != 0)
            Finish(false, QStringLiteral("Error detected while sending mail [%1]").arg(Mail_Error_Text(code)));
        else
            Finish(true, QString());
    });
    p->start(Program, arguments);
    // True means Finished will follow, even when the program cannot start, because that failure
    // arrives through errorOccurred.
    return true;
}
