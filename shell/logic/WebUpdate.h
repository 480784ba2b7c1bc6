#pragma once
// The update component: checks the control file on the update server, and
// runs the full update (what's new, licence, file list, download, check,
// install) raising its events for the update window. It runs in the GUI
// thread; while it waits for the network the message queue is pumped.
//
// Safety: the control file is used only when its Ed25519 signature matches
// the public key of the settings; every file is downloaded into a private
// folder and installed only when its size and SHA-256 match the control
// file; files are replaced by rename within the program folder (never
// through a symbolic link, never a folder), so the running program can be
// replaced and no file of the program folder is ever missing. The install
// writes its plan to disk before it changes anything: a failed install puts
// every file back at once, and one cut short by a crash or a power cut is
// undone at the next start (Recover_Install). Nothing downloaded is run
// here.

#include "UpdateControl.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QIODevice;
class QTemporaryDir;

namespace k9net {
class IHttp_Client;
}

class TWebUpdate : public QObject {
    Q_OBJECT

public:
    // Status codes of the events.
    enum Status_Code {
        Access_Error = 1,
        Update_Not_Found = 2,
        Incorrect_Source = 10,
        Signature_Error = 11,
        File_Replace_Error = 19,
        Update_Error = 255,
    };

    explicit TWebUpdate(QObject *parent = nullptr);
    ~TWebUpdate() override;

    // Settings.
    QString URL;            // the control file
    QString UserID;
    QString Password;
    QString ProxyAddress;   // empty: no proxy
    int ProxyPort = 8080;
    QString ProxyUserID;
    QString ProxyPassword;
    QByteArray Public_Key;  // raw 32-byte Ed25519 key
    QString App_Folder;     // the program folder the files go to
    QString App_Version;    // the running program's version
    int Receive_Timeout = 20000; // ms without data before a transfer is given up
    int Control_Deadline = 30000; // ms the control file (or its signature) may take in all
    qint64 Min_Rate = 4096;       // bytes/s a file must average; its deadline adds Control_Deadline

    // Events. A step answers 1 to go on, 2 to stop.
    std::function<int(const QString &text)> On_Whats_New;
    std::function<int(const QString &text)> On_License;
    // The files to update; an entry set to empty is not downloaded.
    std::function<void(QStringList &files)> On_File_List;
    std::function<void(const QString &file, qint64 received, qint64 size)> On_File_Progress;
    // The files are downloaded and checked; true lets them be installed.
    std::function<bool()> On_App_Restart;
    std::function<void(int code, const QString &detail)> On_Status;

    // Takes the settings of another component (server, login, proxy, key,
    // program folder and version, time limits), not its events.
    void Take_Settings(const TWebUpdate &other);

    // One check of the control file; true when it was read and verified.
    bool DoVersionCheck();
    // The entries of the update list after a check (empty: no newer version).
    int Update_Count() const { return static_cast<int>(updates_.size()); }
    const TUpdate_Control &Control() const { return control_; }
    // The full update; true when it ran to its end (installed, or stopped by
    // an answer); false after an error or a stop.
    bool DoUpdate();
    // Stops a running check or update at its next step.
    void StopUpdate();
    bool Stopped() const { return stopped_; }
    // The files replaced by the last update.
    QStringList Installed() const { return installed_; }

    // Puts back the old files of an install that was cut short (the program
    // was killed, the power failed) and removes what downloads and installs
    // left in the program folder. Run at start-up, before anything of the
    // folder is used; false with the reason when something could not be put
    // back, or a plan cannot be read (it is then kept for the next start).
    // A folder an earlier install left without a plan that holds a file the
    // program folder lacks is kept under a name of its own, said once; where
    // the program folder may not be written it stays where it is, said once
    // too (the user's settings remember it). One start at a time does this:
    // another that starts meanwhile waits, then finds what is left.
    static bool Recover_Install(const QString &appFolder, QString &detail);
    // Whether the update may write name below the program folder base: no
    // symbolic link or other odd entry on the way, no folder in the file's
    // place, no name too long; false with the reason.
    static bool Check_Target(const QString &base, const QString &name, QString &detail);

    // Tests: the n-th change of the program folder during an install fails
    // (0: none); Changes() counts the changes of the last install.
    int Fail_Change = 0;
    int Changes() const { return changes_; }
    // Tests: called before each step of an install (writing its plan, each
    // change of the program folder, dropping the plan, the removal of the
    // private folder), numbered from 1; a test ends the process there as a
    // power cut would.
    std::function<void(int step)> On_Install_Step;

private:
    bool Fetch(const QUrl &url, QIODevice &sink, qint64 limit, const QString &shownName, int &code, QString &detail);
    bool Install(const std::vector<std::pair<TUpdate_File, QString>> &files, QTemporaryDir &work, QString &detail);
    bool Check_Targets(const std::vector<TUpdate_File> &files, QString &detail) const;
    bool Change(const std::function<bool()> &step);
    void Report(int code, const QString &detail);
    QUrl File_Url(const QString &name) const;

    // Made at the first download (the network library is opened then).
    std::unique_ptr<k9net::IHttp_Client> net_;
    TUpdate_Control control_;
    std::vector<TUpdate_File> updates_;
    QStringList installed_;
    bool stopped_ = false;
    int changes_ = 0;
};
