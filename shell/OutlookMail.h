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
class TMailSender : public QObject {
    Q_OBJECT
public:
    explicit TMailSender(QObject *parent = nullptr);
    // The composer program; tests put a stand-in here.
    static QString Program;
    // Starts the composer; false (and Finished not sent) when one runs already.
    bool Send(const QStringList &arguments);
    bool Busy() const;

signals:
    // ok false with the error text for the user.
    void Finished(bool ok, const QString &error);

private:
    QProcess *process_ = nullptr;
};
