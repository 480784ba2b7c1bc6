#pragma once
// E-mail with attachments through the desktop's mail composer: xdg-email,
// started without a shell and handed its arguments as a list.

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// The recipient looks like an e-mail address (name@host, letters, digits and
// . _ + - only, nothing that a command line or a mailto link would read as an
// option or a field) and does not start with "-".
bool Mail_Address_Valid(const QString &address);

// The attachment files of a mail request: the values named "attachment0",
// "attachment1", ... of the name=value list, up to the first that is missing
// or empty.
QStringList Mail_Attachments(const QStringList &values);

// The arguments of xdg-email for the mail: one mailto: address with the
// recipient (none when empty), the subject and body when given and one
// "attach" per file, each percent-encoded, so they reach the composer as
// they stand.
QStringList Mail_Arguments(const QString &subject, const QString &body, const QStringList &attachments,
                           const QString &recipient);

// The user's text for an exit code of xdg-email.
QString Mail_Error_Text(int exitCode);

// Runs the composer for one mail and reports its end; the window stays
// responsive while it runs.
//
// The folder of a mail's attachments is the sender's from the hand-over on.
// A hand-over that fails removes it at once. One that succeeds keeps it: the
// composer returns before the mail program has read the attachment, which
// it may read at any time while its mail is open, so the folders handed
// over go only with the sender, at the end of the program.
class TMailSender : public QObject {
    Q_OBJECT
public:
    explicit TMailSender(QObject *parent = nullptr);
    ~TMailSender() override;
    // The composer program; tests put a stand-in here.
    static QString Program;
    // Starts the composer; false (and Finished not sent) when one runs
    // already, the folder then left to the caller.
    bool Send(const QStringList &arguments, const QString &attachmentFolder = QString());
    bool Busy() const;

signals:
    // ok false with the error text for the user; a failed mail's folder is
    // gone by then.
    void Finished(bool ok, const QString &error);

private:
    void Finish(bool ok, const QString &error);
    QProcess *process_ = nullptr;
    // The folder of the mail being handed over, and those handed over.
    QString folder_;
    QStringList handedOver_;
};
