#pragma once
// Disks and folders in the states a user's machine may be in: a disk with no
// room or no inode left, a folder that may not be written, a read-only file
// system. All are set up for real, so what the program meets is the system's
// own answer.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file system of 8 KiB (or as the options say, "size=64k,nr_inodes=8")
// mounted on a folder while the object lives (root only): a disk that fills
// up.
class Small_Disk {
public:
    explicit Small_Disk(const QString &folder, const char *options = "size=8k") : path_(QFile::encodeName(folder))
    {
        if (QDir().mkpath(folder) && ::mount("tmpfs", path_.constData(), "tmpfs", 0, options) == 0)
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
    // After Fill: that many bytes are free again.
    bool Leave(qint64 bytes) const
    {
        QFile f(Filler());
        return f.resize(qMax<qint64>(f.size() - bytes, 0));
    }
    // The room Fill took is free again.
    bool Free() const { return QFile::remove(Filler()); }
    // Leaves no inode on the disk: empty files take all there are. True when
    // the disk said so.
    bool Fill_Inodes() const
    {
        for (int n = 0;; ++n) {
            const int fd = ::open(path_ + "/inode" + QByteArray::number(n), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
        }
    }

    bool Mounted = false;
    QString Why;

private:
    QString Filler() const { return QString::fromLocal8Bit(path_) + QStringLiteral("/filler"); }
    QByteArray path_;
};

// The folder may not be written while the object lives: bound read-only onto
// itself, as root writes in any folder whatever its permissions say; an
// ordinary user has the write permission taken away.
class Read_Only_Folder {
public:
    explicit Read_Only_Folder(const QString &folder) : path_(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            Active = ::chmod(path_.constData(), 0555) == 0;
            changed_ = Active;
        } else if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0) {
            bound_ = true;
            Active = ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }
        if (!Active)
            Why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Read_Only_Folder()
    {
        if (bound_)
            ::umount2(path_.constData(), MNT_DETACH);
        if (changed_)
            ::chmod(path_.constData(), 0755);
    }
    Read_Only_Folder(const Read_Only_Folder &) = delete;
    Read_Only_Folder &operator=(const Read_Only_Folder &) = delete;
    bool Active = false;
    QString Why;

private:
    QByteArray path_;
    bool bound_ = false;
    bool changed_ = false;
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
