#pragma once
// The program's version and the maker's addresses, shown in the about box,
// the feedback links and the update check.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace program_info {
inline const QString Version = QStringLiteral("1.1.0.2");
inline const QString Product_Name = QStringLiteral("Velmora K9300 Programming Simulator Software");
inline const QString Web_Address = QStringLiteral("https://www.velmora.example/");
inline const QString Feedback_Address = QStringLiteral("k9300sim.feedback@velmora.example");

// The feedback mail: the maker's mailbox with the report's subject and body.
inline QString Feedback_Mail_Url()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(Feedback_Address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), QStringLiteral("Report: K9300 Programming Simulator Version: ") + Version);
    query.addQueryItem(QStringLiteral("Body"), QStringLiteral("Enter your comments, suggestions or bug findings below, "
                                                              "thank you for your feedback."));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}
} // namespace program_info
