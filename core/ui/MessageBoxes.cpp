#include "MessageBoxes.h"

QString Message_Box_Caption(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return QStringLiteral("Warning");
    case QMessageBox::Critical: return QStringLiteral("Error");
    case QMessageBox::Question: return QStringLiteral("Confirm");
    default: return QStringLiteral("Information");
    }
}

std::unique_ptr<QMessageBox> Make_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

QMessageBox::StandardButton Show_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons)
{
    const auto box = Make_Message_Box(parent, icon, title, text, buttons);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}
