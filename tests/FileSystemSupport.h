#pragma once
// Disks and folders in the states a user's machine may be in: a disk with no
// room left, a folder that may not be written. Both are set up for real, so
// what the program meets is the system's own answer.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file system of 8 KiB mounted on a folder while the object lives (root
// only): a disk that fills up.
class Small_Disk {
public:
    explicit Small_Disk(const QString &folder) : path_(QFile::encodeName(folder))
    {
        if (QDir().mkpath(folder) && ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=8k") == 0)
            Mounted = true;
        else
            Why = QString::fromLocal8Bit(strerror(errno));
    }
    ~Small_Disk()
    {
        if (Mounted)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    Small_Disk(const Small_Disk &) = delete;
    Small_Disk &operator=(const Small_Disk &) = delete;

    // Leaves no room on the disk: a file takes all there is. True when the
    // disk said so.
    bool Fill() const
    {
        QFile f(QString::fromLocal8Bit(path_) + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'f');
        while (f.write(block) > 0) {
        }
        return f.error() == QFileDevice::WriteError || f.error() == QFileDevice::ResourceError;
    }

    bool Mounted = false;
    QString Why;

private:
    QByteArray path_;
};

// Root may write into any folder; while one of these lives, the calling
// thread has given that power up (capabilities are the thread's own), as an
// ordinary user never had it.
class Folder_Permissions_Apply {
public:
    Folder_Permissions_Apply()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        active_ = dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~Folder_Permissions_Apply()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    Folder_Permissions_Apply(const Folder_Permissions_Apply &) = delete;
    Folder_Permissions_Apply &operator=(const Folder_Permissions_Apply &) = delete;
    bool Active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
    bool dropped_ = false;
};
