#pragma once
// "Simulator Information": what the training simulator supports, read from
// the information file of the program folder, with the option that shows it
// at the simulator's first opening.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TSimInformation;
}
class QTextDocument;

// The information file of the program folder.
inline const QString Simulation_Info_File = QStringLiteral("K9300SIM_INF.rtf");

// Loads the information text (RTF) into the document; false when the file is
// missing, unreadable, no RTF or empty.
bool Load_Simulation_Information(const QString &path, QTextDocument &doc);

class TSimInformation : public QDialog {
    Q_OBJECT
public:
    explicit TSimInformation(QWidget *parent = nullptr);
    ~TSimInformation() override;

    std::unique_ptr<Ui::TSimInformation> ui;

    // Shows the window modally; closes at once with a message when the text
    // is unavailable.
    int exec() override;
    void CloseBClick();

protected:
    void done(int result) override;

private:
    void FormClose();
};

extern TSimInformation *SimInformation;
