#include "MessageBoxes.h"
#include "WindowConventions.h"

#include <QPointer>

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeySequence>
#include <QSpacerItem>
#include <algorithm>
#include <utility>

QString Message_Box_Caption(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return QStringLiteral("Warning");
    case QMessageBox::Critical: return QStringLiteral("Error");
    case QMessageBox::Question: return QStringLiteral("Confirm");
    default: return QStringLiteral("Information");
    }
}

QString Plain_Lines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

std::unique_ptr<QMessageBox> Make_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    // OK, Cancel, Close, Abort, Retry and Ignore come without an underlined
    // letter, beside Yes and No with theirs; they get the letters they carry
    // elsewhere, so Alt and the letter presses each of them too.
    for (const auto &[which, text] :
         {std::pair{QMessageBox::Ok, "&OK"}, std::pair{QMessageBox::Cancel, "&Cancel"}, std::pair{QMessageBox::Close, "&Close"},
          std::pair{QMessageBox::Abort, "&Abort"}, std::pair{QMessageBox::Retry, "&Retry"}, std::pair{QMessageBox::Ignore, "&Ignore"}})
        if (QAbstractButton *b = box->button(which); b && QKeySequence::mnemonic(b->text()).isEmpty())
            b->setText(QString::fromLatin1(text));
    box->setTextFormat(Qt::PlainText);
    box->setText(Plain_Lines(text));
    // A short text ("Project Saved!") would make the box so narrow that its
    // title bar cuts the caption; the box is at least as wide as the caption
    // in a bold title font with room for the title-bar buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        QFont titleFont = box->font();
        titleFont.setBold(true);
        const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4;
        const int width = std::max(Message_Box_Min_Width, captionWidth + Message_Box_Title_Buttons_Width);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

QMessageBox::StandardButton Show_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    auto box = Make_Message_Box(parent, icon, title, text, buttons);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const QPointer<QMessageBox> alive = box.get();
    int answer = QMessageBox::Cancel;
    {
        const Above_Top_Window above(box.get());
        answer = box->exec();
    }
    if (!alive) // its owner closed for good while it was shown
        (void)box.release();
    return static_cast<QMessageBox::StandardButton>(answer);
}
