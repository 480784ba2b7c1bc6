#include "StartupSelection.h"
#include "ui_TProjectView.h"

#include "Pictures.h"
#include "WindowConventions.h"

#include <QLabel>
#include <QToolButton>

TProjectView *ProjectView = nullptr;

TProjectView::TProjectView(QWidget *parent) : QDialog(parent), ui(new Ui::TProjectView)
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("New Project..."), TTitleButtons::Close, QSize(483, 368));
    ui->ChoicePanel->setAutoFillBackground(true);
    QPalette pal = ui->ChoicePanel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    ui->ChoicePanel->setPalette(pal);
    QFont big = ui->Label1->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setBold(true);
    ui->Label1->setFont(big);

    // Each picture and its link label have the same effect.
    const struct {
        QToolButton *image;
        QLabel *link;
        const char *icon;
        int code;
    } items[] = {
        {ui->ViewEditImage, ui->ViewEditLink, "overview", 2},
        {ui->SimulatorImage, ui->SimulatorLink, "simulator", 3},
        {ui->PrintImage, ui->PrintLink, "print", 4},
    };
    for (const auto &item : items) {
        item.image->setIcon(Ribbon_Icon(QString::fromLatin1(item.icon)));
        item.image->setCursor(Qt::PointingHandCursor);
        item.link->setCursor(Qt::PointingHandCursor);
        // Each choice is one Tab stop, its picture, which shows the focus and
        // takes Return; the link under it is for the mouse. (A link label of
        // its own would be a second stop, its first one showing nothing.)
        item.link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        item.link->setFocusPolicy(Qt::NoFocus);
        const int code = item.code;
        connect(item.image, &QToolButton::clicked, this, [this, code] { Choose(code); });
        connect(item.link, &QLabel::linkActivated, this, [this, code] { Choose(code); });
    }
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    Set_Dialog_Keys(this, ui->CloseButton, {ui->CloseButton});
}

TProjectView::~TProjectView()
{
    delete ui;
    if (ProjectView == this)
        ProjectView = nullptr;
}

void TProjectView::Choose(int code)
{
    Choice = code;
    accept();
}

void TProjectView::showEvent(QShowEvent *event)
{
    Choice = -1;
    QDialog::showEvent(event);
}
