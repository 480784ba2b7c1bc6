/*
 * Writes the parameter report to a file in one of the eight formats of Report_Formats. PDF and
 * page images are painted from TReportLayout, the spreadsheet is built through the xlsxwriter
 * workbook calls, and RTF and HTML text is assembled here. Export_Report opens the spreadsheet or
 * GIF library when the format needs one, then picks the writer. Each writer goes through
 * TStagedFile, which writes under a temporary name and puts the file in place only on Commit, so
 * an export that fails or is cancelled before Commit leaves an older file as it was. Progress goes
 * through Tick, and a false return from the callback cancels the export.
 */
#include "ReportExport.h"

#include "RtfConverter.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "ExportLibraries.h"

namespace {

// The temporary files of this program's exports: the name QTemporaryFile
// makes of Part_Template.
const QString Part_Template = QStringLiteral(".k9300sim-XXXXXX.part");

// An export cut short by a crash or a power cut leaves its temporary file
// beside the target; one untouched for a day belongs to no export still
// running, and is removed at the next export into that folder. Only plain
// files of this user named as this program names them go.
void Remove_Stale_Parts(const QString &folder)
{
    // The wildcard listing also matches names of any length, so each name is checked again here.
    // Only names with exactly six letters or digits in place of XXXXXX pass.
    static const QRegularExpression ours(QStringLiteral("^\\.k9300sim-[A-Za-z0-9]{6}\\.part$"));
    // The cutoff in seconds since the epoch: 86400 seconds back from now. Only a file modified
    // before it counts as stale.
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 60 * 60;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".k9300sim-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        // encodeName gives the path in the file system's encoding, for the raw lstat and unlink
        // calls.
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat st {};
        // lstat judges a symlink by the link itself without following it, so S_ISREG refuses any
        // link that happens to have our name. Files of other users are left alone through the euid
        // check.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < dayAgo)
            ::unlink(path.constData());
    }
}

// 0 when a file can be created in folder, else the system's reason.
int Folder_Write_Error(const QString &folder)
{
    // The probe uses the same template as the real temporary files, so it tests the same kind of
    // name. mkstemps overwrites XXXXXX inside this buffer, which is why the buffer is not const.
    QByteArray probe = QFile::encodeName(folder + QLatin1Char('/') + Part_Template);
    // The suffix length 5 is the length of ".part", so mkstemps fills only the six X characters.
    // mkstemps creates the file exclusively, and when creation fails errno holds the folder's
    // reason.
    const int fd = ::mkstemps(probe.data(), 5);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

// A file written under a temporary name in the target's folder and renamed
// over the target on Commit; removed when not committed. The temporary name
// is short, so that it fits wherever the target's name does. In a folder the
// user may not write, an existing file he may write is still written: the
// export goes to a temporary file in the system's temporary folder and is
// copied into the target on Commit, so a failed or cancelled export leaves
// the older file as it was there too.
class TStagedFile {
public:
    // The members are initialised in declaration order, target_ then folder_ then temp_. So
    // folder_ is taken from the already absolute target_, and the template is placed in that
    // folder.
    explicit TStagedFile(const QString &target)
        : target_(QFileInfo(target).absoluteFilePath()), folder_(QFileInfo(target_).absolutePath()),
          temp_(folder_ + QLatin1Char('/') + Part_Template)
    {
    }
    // "The file ... could not be written: " and the system's reason. Qt's
    // files and the image and spreadsheet writers lose that reason when a
    // write is cut short (the disk filled up within it) and say "Unknown
    // error"; one byte more at the end of the doomed file makes the system
    // say it again. known is the reason to give when that byte goes in.
    // Written through the temporary folder, it is that folder that failed
    // (it is full, say), not the target's: the message names it.
    QString Write_Failure(const QString &target, const QString &known)
    {
        // When the extra byte goes in, known stays the reason. The temporary file is discarded
        // anyway, so the byte does no harm.
        QString reason = known;
        const int fd = temp_.handle();
        if (fd >= 0) {
            // The byte is appended after the current end, so no data the writer produced is
            // overwritten.
            const off_t end = ::lseek(fd, 0, SEEK_END);
            if (end >= 0 && ::pwrite(fd, "", 1, end) < 0)
                reason = QString::fromLocal8Bit(std::strerror(errno));
        }
        // inPlace_ means the file is staged in the system's temporary folder, so the message names
        // that folder as the one that failed.
        if (inPlace_)
            return QStringLiteral("The file %1 could not be written in the temporary folder %2: %3")
                .arg(target, Staging_Folder(), reason);
        return QStringLiteral("The file %1 could not be written: %2").arg(target, reason);
    }
    // Where the file is written before it is put in place.
    QString Staging_Folder() const { return QFileInfo(temp_.fileName()).absolutePath(); }
    // Stale parts are removed first. Then a temporary file beside the target is tried. Only when
    // the folder refuses by permission or read-only mounting does the export fall back to staging
    // in the temporary folder and copying over an existing target.
    bool Open(QString &error)
    {
        Remove_Stale_Parts(folder_);
        if (temp_.open())
            return true;
        // Qt's reason is read before any other call can change it.
        const QString reason = temp_.errorString();
        // If the probe succeeds (0), or fails for a reason other than permission, the first
        // failure is reported with Qt's reason and there is no fallback.
        const int denied = Folder_Write_Error(folder_);
        if (denied != EACCES && denied != EPERM && denied != EROFS) {
            error = QStringLiteral("The file %1 could not be created: %2").arg(target_, reason);
            return false;
        }
        const QString why = QString::fromLocal8Bit(std::strerror(denied));
        struct stat st {};
        const QByteArray target = QFile::encodeName(target_);
        // The fallback needs an existing regular file. A missing target, or a symlink (lstat does
        // not follow it), gets the plain folder error.
        if (::lstat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = QStringLiteral("The file %1 could not be created: the folder %2 may not be written (%3)")
                        .arg(target_, folder_, why);
            return false;
        }
        // Opened for writing without truncating: whether the file may be
        // written, with nothing changed yet.
        const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        // O_NOFOLLOW refuses a symlink placed at the name between the lstat and this open.
        if (fd < 0) {
            error = QStringLiteral("The file %1 could not be written: neither the file nor its folder %2 may be "
                                   "written (%3)")
                        .arg(target_, folder_, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ::close(fd);
        // From here on, Commit copies into the target instead of renaming, and Write_Failure names
        // the temporary folder.
        inPlace_ = true;
        // The template must be changed before the second open; the first template points into the
        // folder that refused.
        temp_.setFileTemplate(QDir::tempPath() + QLatin1Char('/') + Part_Template);
        if (temp_.open())
            return true;
        error = QStringLiteral("The file %1 could not be written: its folder %2 may not be written (%3), and the "
                               "temporary file %4 could not be created: %5")
                    .arg(target_, folder_, why, temp_.fileTemplate(), temp_.errorString());
        return false;
    }
    // The writers write through this device, which is the open temporary file.
    QFileDevice &Device() { return temp_; }
    // The temporary file's actual name, valid once Open has succeeded. The spreadsheet library
    // writes to it by name.
    QString Path() const { return temp_.fileName(); }
    const QString &Target() const { return target_; }
    bool Commit(QString &error)
    {
        // Flushing first makes a write error from buffered data, a full disk for example, show up
        // here with the staged file still present.
        if (temp_.isOpen() && !temp_.flush()) {
            error = Write_Failure(target_, temp_.errorString());
            return false;
        }
        // The file is closed before the rename or copy, so all its data is on disk under the
        // temporary name.
        temp_.close();
        if (inPlace_)
            return Copy_In_Place(error);
        // The temporary file is created readable by its owner only. These permissions give the new
        // file owner read/write and read for everyone else.
        temp_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
        // rename() replaces an older file of the name in one step.
        if (std::rename(QFile::encodeName(temp_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
            error = QStringLiteral("The file %1 could not be written: %2")
                        .arg(target_, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // After the rename the temporary name no longer exists. Turning auto-removal off keeps the
        // destructor from acting on it. On any earlier return, the destructor removes the
        // temporary file instead.
        temp_.setAutoRemove(false);
        return true;
    }

private:
    // The finished export into the existing target, which keeps its
    // permissions; the temporary file goes. With no room for a second file
    // in the folder, the target itself is rewritten: only when the disk has
    // room for the export, and with its older content put back when the
    // write fails all the same. The reason given is the system's for the
    // step that failed.
    bool Copy_In_Place(QString &error)
    {
        // Every failure path returns through this lambda, which formats the errno reason and, when
        // incomplete is set, adds that the target was left damaged.
        const auto failed = [&](int code, bool incomplete) {
            error = QStringLiteral("The file %1 could not be written: %2%3")
                        .arg(target_, QString::fromLocal8Bit(std::strerror(code)),
                             incomplete ? QStringLiteral("; it is incomplete") : QString());
            return false;
        };
        const int from = ::open(QFile::encodeName(temp_.fileName()).constData(), O_RDONLY | O_CLOEXEC);
        if (from < 0)
            return failed(errno, false);
        // The guard closes from on every return. out is closed by hand, because its close result
        // matters.
        const auto closeFrom = qScopeGuard([from] { ::close(from); });
        const QByteArray target = QFile::encodeName(target_);
        // Read/write is tried first, so the older content can be read back and restored. Only
        // EACCES leads to a write-only retry, which leaves readable false.
        int out = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool readable = out >= 0;
        if (!readable && errno == EACCES)
            out = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (out < 0)
            return failed(errno, false);
        // The older content, to put back; a file that may not be read has
        // the room check only.
        QByteArray older;
        // kept is true only when the whole older content was read; the read starts at offset 0
        // because out was just opened. The copy is held in memory.
        const bool kept = readable && Read_Chunks(out, [&older](const char *data, ssize_t size) {
                                          older.append(data, size);
                                          return 0;
                                      }) == 0;
        struct stat made {}, now {};
        struct statvfs disk {};
        // The room check is skipped when any stat call fails or the file system reports no blocks.
        // The write is then attempted anyway.
        if (::fstat(from, &made) == 0 && ::fstat(out, &now) == 0 && ::fstatvfs(out, &disk) == 0 &&
            disk.f_blocks > 0) {
            // Rewritten, the target gives up the blocks it holds now.
            const qint64 room = qint64(disk.f_bavail) * qint64(disk.f_frsize) + qint64(now.st_blocks) * 512;
            if (made.st_size > room) {
                ::close(out);
                return failed(ENOSPC, false);
            }
        }
        // Truncates and rewinds. The rewind is needed because reading the older content left the
        // offset at the end. The lambda returns 0, or errno from the failed call.
        const auto emptied = [out] { return ::ftruncate(out, 0) == 0 && ::lseek(out, 0, SEEK_SET) == 0 ? 0 : errno; };
        int code = emptied();
        if (code == 0)
            code = Read_Chunks(from, [out](const char *data, ssize_t size) { return Write_All(out, data, size); });
        bool incomplete = false;
        if (code != 0)
            incomplete = !kept || emptied() != 0 || Write_All(out, older.constData(), older.size()) != 0;
        // close can report a write error that surfaced late. It counts only when everything before
        // succeeded, and then the target already holds new content, so it is incomplete.
        if (::close(out) != 0 && code == 0) {
            code = errno;
            incomplete = true;
        }
        // Returns true, or the false that failed() returns after setting the error.
        return code == 0 || failed(code, incomplete);
    }

    // 0, or the system's reason for the call that failed.
    static int Write_All(int fd, const char *data, qint64 size)
    {
        // Partial writes advance the pointer and loop again. A write interrupted by a signal
        // (EINTR) is retried, and any other error stops with its errno.
        while (size > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
            if (n < 0 && errno != EINTR)
                return errno;
            if (n > 0) {
                data += n;
                size -= n;
            }
        }
        return 0;
    }
    // Hands every chunk of fd from where it stands to its end to take, which
    // returns 0 or the reason to stop with; 0, or the reason.
    static int Read_Chunks(int fd, const std::function<int(const char *, ssize_t)> &take)
    {
        // A 64 KiB buffer is reused for every read.
        std::vector<char> chunk(1 << 16);
        for (;;) {
            const ssize_t n = ::read(fd, chunk.data(), chunk.size());
            // A read of 0 bytes is end of file and ends with success. EINTR is retried, and a
            // non-zero code from take stops the loop and is passed on.
            if (n == 0)
                return 0;
            if (n < 0 && errno != EINTR)
                return errno;
            if (n > 0)
                if (const int code = take(chunk.data(), n))
                    return code;
        }
    }

    // Declaration order matters: the constructor builds folder_ from target_ and temp_ from
    // folder_.
    QString target_;
    QString folder_;
    QTemporaryFile temp_;
    // Set by Open only when the export falls back to the system's temporary folder. It chooses the
    // Commit path and the wording of Write_Failure.
    bool inPlace_ = false;
};

bool Write_All(QIODevice &device, const QByteArray &data)
{
    // True only when the device took every byte; a short count or -1 is a failure.
    return device.write(data) == data.size();
}

bool Tick(const Report_Progress &progress, int done, int total)
{
    // With no callback set, progress never cancels.
    return !progress || progress(done, total);
}

// One file: written by write into the staged file, then put in place. write
// returns false with the error (or Cancelled) set in the result.
Report_Export_Result Write_File(const QString &fileName,
                                const std::function<bool(TStagedFile &, Report_Export_Result &)> &write)
{
    Report_Export_Result result;
    TStagedFile file(fileName);
    // The steps stop at the first failure, with result.Error or Cancelled already set. The
    // TStagedFile destructor then removes the temporary file.
    if (!file.Open(result.Error) || !write(file, result) || !file.Commit(result.Error))
        return result;
    result.Ok = true;
    // Files lists the absolute target path.
    result.Files << file.Target();
    return result;
}

// ---------------------------------------------------------------------------
// PDF

Report_Export_Result Write_Pdf(const Report_Header &header, const Report_Row_Set &rows, const QString &fileName,
                               const Report_Progress &progress)
{
    return Write_File(fileName, [&](TStagedFile &file, Report_Export_Result &result) {
        // The layout is built only after the staged file has opened, so a folder that refuses
        // costs no layout work.
        const TReportLayout layout(header, rows);
        {
            QPdfWriter writer(&file.Device());
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // At 300 dpi, writer.width() and height() are device pixels, about 2480 × 3508 for A4.
            // Paint_Page scales the page into that rectangle.
            writer.setResolution(300);
            writer.setTitle(header.Title);
            writer.setCreator(Report_Footer_Text());
            QPainter painter;
            if (!painter.begin(&writer)) {
                result.Error = QStringLiteral("The PDF file %1 could not be started.").arg(fileName);
                return false;
            }
            const QRectF page(0, 0, writer.width(), writer.height());
            for (int n = 0; n < layout.Page_Count(); ++n) {
                // The callback is asked before each page. Cancelling returns false, and the
                // partial PDF is discarded with the staged file.
                if (!Tick(progress, n, layout.Page_Count())) {
                    result.Cancelled = true;
                    return false;
                }
                // The writer already holds a first page after begin, so a new page starts only
                // between pages.
                if (n > 0)
                    writer.newPage();
                layout.Paint_Page(painter, n, page);
            }
        }
        if (file.Device().error() != QFileDevice::NoError) {
            result.Error = file.Write_Failure(fileName, file.Device().errorString());
            return false;
        }
        // A final tick with done equal to total reports completion.
        Tick(progress, layout.Page_Count(), layout.Page_Count());
        return true;
    });
}

// ---------------------------------------------------------------------------
// Page images

int Gif_Write(GifFileType *gif, const GifByteType *data, int length)
{
    // UserData is the device passed to EGifOpen. The byte count returned is what giflib checks
    // against length, so -1 or a short write becomes a GIF write error.
    auto *device = static_cast<QIODevice *>(gif->UserData);
    return static_cast<int>(device->write(reinterpret_cast<const char *>(data), length));
}

// The image in at most 256 colours: the most frequent colours of the page
// (white, the ink, the accent and band colours) form the palette, and every
// other colour (the edges of smoothed text) takes its nearest palette colour.
QImage Indexed_Page(const QImage &page)
{
    // The conversion gives every pixel a 32-bit QRgb that can be read straight from each scan
    // line.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    std::vector<std::pair<int, QRgb>> byCount;
    byCount.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.value(), it.key());
    // Most frequent first. Palette index 0 is the commonest colour, usually the white background.
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QRgb> palette;
    QHash<QRgb, uchar> index;
    for (const auto &[count, color] : byCount) {
        if (palette.size() == 256)
            break;
        index.insert(color, static_cast<uchar>(palette.size()));
        palette << color;
    }
    // Squared RGB distance. For example, (250,250,250) is 75 away from white. On a tie the lower,
    // more frequent index wins, because only a strictly smaller distance replaces the best.
    const auto nearest = [&](QRgb c) {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < palette.size(); ++i) {
            const long dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                       db = qBlue(c) - qBlue(palette[i]);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return static_cast<uchar>(best);
    };
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *target = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            auto it = index.constFind(c);
            // A colour outside the palette is matched once and cached in index, so repeated edge
            // pixels skip the scan over up to 256 entries.
            if (it == index.cend())
                it = index.insert(c, nearest(c));
            target[x] = it.value();
        }
    }
    return out;
}

// A GIF of the page with its own palette.
bool Write_Gif(const QImage &page, QIODevice &device, QString &error)
{
    const QImage image = Indexed_Page(page);
    const QList<QRgb> table = image.colorTable();
    // giflib needs a colour map whose size is a power of two, at least 2. For example, 37 colours
    // give 2 → 4 → 8 → 16 → 32 → 64.
    int colors = 2;
    while (colors < table.size())
        colors *= 2;
    // The deleter frees the map on every return path, including the early ones.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> map(GifMakeMapObject(colors, nullptr),
                                                                    GifFreeMapObject);
    if (!map) {
        error = QStringLiteral("Out of memory.");
        return false;
    }
    for (int i = 0; i < colors; ++i) {
        // The entries past the palette are padding and are filled with black.
        const QRgb c = i < table.size() ? table.at(i) : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                                      static_cast<GifByteType>(qBlue(c))};
    }
    int code = 0;
    GifFileType *gif = EGifOpen(&device, Gif_Write, &code);
    if (!gif) {
        error = QString::fromLatin1(GifErrorString(code));
        return false;
    }
    // Colour resolution 8 with background index 0 and the global map. The image descriptor has no
    // local map and no interlacing.
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    if (!ok)
        code = gif->Error;
    int closeCode = 0;
    // A close error is used only when everything before it succeeded, so the first error is the
    // one reported.
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
        ok = false;
        code = closeCode;
    }
    if (!ok)
        error = QString::fromLatin1(GifErrorString(code));
    return ok;
}

// Pages are painted and written to their own staged files one at a time, and none is committed
// until all pages are written.
Report_Export_Result Write_Images(const Report_Header &header, const Report_Row_Set &rows, Report_Format format,
                                  const QString &fileName, const Report_Progress &progress)
{
    Report_Export_Result result;
    const TReportLayout layout(header, rows);
    const QStringList names = Report_Page_File_Names(fileName, layout.Page_Count());
    // Points are 1/72 inch. For example, 595.28 × 841.89 points at 150 dpi make 1240 × 1754
    // pixels.
    const QSize size = (layout.Page_Points() * Report_Image_Dpi / 72.0).toSize();
    std::vector<std::unique_ptr<TStagedFile>> files;
    for (int n = 0; n < layout.Page_Count(); ++n) {
        if (!Tick(progress, n, layout.Page_Count())) {
            result.Cancelled = true;
            return result;
        }
        QImage image(size, QImage::Format_RGB32);
        // Dots per metre is dpi / 0.0254; 150 dpi gives 5906.
        image.setDotsPerMeterX(qRound(Report_Image_Dpi / 0.0254));
        image.setDotsPerMeterY(qRound(Report_Image_Dpi / 0.0254));
        // A new RGB32 image holds undefined pixels, so it is filled white before painting.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            layout.Paint_Page(painter, n, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // Each page's file is opened only after its page is painted. A refused folder fails at the
        // first page before any file is committed.
        auto file = std::make_unique<TStagedFile>(names.at(n));
        if (!file->Open(result.Error))
            return result;
        if (format == Report_Format::GIF) {
            QString error;
            if (!Write_Gif(image, file->Device(), error)) {
                result.Error = file->Write_Failure(names.at(n), error);
                return result;
            }
        } else {
            // Qt's image writer names the formats; JPEG gets quality 90.
            QImageWriter writer(&file->Device(), format == Report_Format::JPEG  ? "jpeg"
                                                 : format == Report_Format::BMP ? "bmp"
                                                                                : "tiff");
            if (format == Report_Format::JPEG)
                writer.setQuality(90);
            if (format == Report_Format::TIFF)
                writer.setCompression(1); // LZW
            if (!writer.write(image)) {
                result.Error = file->Write_Failure(names.at(n), writer.errorString());
                return result;
            }
        }
        // The staged files stay open in files until the end. An early return destroys them, which
        // removes every temporary page.
        files.push_back(std::move(file));
    }
    // All pages or none.
    for (auto &file : files) {
        // Commits run in page order, and Files lists each page as it is put in place.
        if (!file->Commit(result.Error))
            return result;
        result.Files << file->Target();
    }
    Tick(progress, layout.Page_Count(), layout.Page_Count());
    result.Ok = true;
    return result;
}

// ---------------------------------------------------------------------------
// Spreadsheet

bool Write_Workbook(const Report_Header &header, const Report_Row_Set &rows, const QString &fileName,
                    TStagedFile &file, const Report_Progress &progress, Report_Export_Result &result)
{
    // The library assembles the workbook's parts in temporary files of its
    // own: beside the file it writes, so that a failure has one folder to
    // blame, which the message can name.
    const QByteArray path = QFile::encodeName(file.Path());
    // A non-const copy, because the library's options take a char pointer. This array and path
    // stay alive until the workbook is closed.
    QByteArray scratch = QFile::encodeName(file.Staging_Folder());
    lxw_workbook_options options{};
    options.tmpdir = scratch.data();
    // The library writes the temporary file by its name, not through the open device.
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book) {
        result.Error = QStringLiteral("The file %1 could not be created.").arg(fileName);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Parameters");
    // Each call adds a new format to the workbook, based on Arial 9, top aligned, with the given
    // weight and colour.
    const auto format = [book](bool bold, uint32_t color = LXW_COLOR_BLACK) {
        lxw_format *f = workbook_add_format(book);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 9);
        if (bold)
            format_set_bold(f);
        format_set_font_color(f, color);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        return f;
    };
    lxw_format *plain = format(false);
    format_set_text_wrap(plain);
    lxw_format *bold = format(true);
    lxw_format *red = format(true, 0xFF0000);
    lxw_format *title = format(true, 0x1F4E79);
    format_set_font_size(title, 14);
    lxw_format *head = format(true, LXW_COLOR_WHITE);
    format_set_bg_color(head, 0x1F4E79);
    format_set_text_wrap(head);
    lxw_format *group = format(true, 0x1F4E79);
    format_set_underline(group, LXW_UNDERLINE_SINGLE);
    format_set_bg_color(group, 0xE1E9F4);

    // The next sheet row. Each write advances it.
    lxw_row_t r = 0;
    // Empty texts are skipped and their cells stay blank, so no empty string cells are written.
    const auto text = [&](lxw_row_t row, lxw_col_t col, const QString &value, lxw_format *f) {
        if (!value.isEmpty())
            worksheet_write_string(sheet, row, col, value.toUtf8().constData(), f);
    };
    text(r++, 0, header.Title, title);
    text(r++, 0, QLocale::system().toString(header.Printed, QLocale::ShortFormat), plain);
    text(r++, 0, QStringLiteral("Program (Drive Selected / Connected):"), bold);
    for (const auto &[label, value] : Report_Info_Lines(header)) {
        text(r, 0, label, bold);
        text(r++, 1, value, plain);
    }
    // Each paragraph of the notes goes to its own row in the value column.
    if (const QString notes = Report_Notes_Plain(header.Notes); !notes.isEmpty())
        for (const QString &line : notes.split(QLatin1Char('\n')))
            text(r++, 1, line, plain);
    ++r;
    // The header row is remembered, so it can repeat when printed and stay frozen while scrolling.
    const lxw_row_t headRow = r;
    const QStringList captions = {QStringLiteral("Parameter"), QStringLiteral("Name"), QStringLiteral("Value"),
                                  QStringLiteral("Default Setting"), QStringLiteral("Information")};
    for (int c = 0; c < captions.size(); ++c)
        text(r, static_cast<lxw_col_t>(c), captions.at(c), head);
    ++r;
    // Column widths are in character units, in the caption order.
    const double widths[] = {10, 40, 16, 16, 34};
    for (int c = 0; c < 5; ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    worksheet_repeat_rows(sheet, headRow, headRow);
    // Panes freeze below the header row, so the first scrolling row is headRow + 1.
    worksheet_freeze_panes(sheet, headRow + 1, 0);
    worksheet_set_paper(sheet, 9); // A4
    // One page wide, and 0 for height, so as many pages tall as the rows need.
    worksheet_fit_to_pages(sheet, 1, 0);
    // Excel's footer codes: &L is the left section and &R the right, where &P/&N print as
    // page/total, e.g. "2/5".
    const QByteArray footer = ("&L" + Report_Footer_Text() + "&R&P/&N").toUtf8();
    worksheet_set_footer(sheet, footer.constData());

    const int total = static_cast<int>(rows.size());
    for (int i = 0; i < total; ++i, ++r) {
        // Progress is asked every 200 rows (0, 200, 400 and so on). On cancel the workbook is
        // still closed, so the library releases it, and the partial file is discarded with the
        // staged file.
        if (i % 200 == 0 && !Tick(progress, i, total)) {
            workbook_close(book);
            result.Cancelled = true;
            return false;
        }
        const Report_Row &row = rows[static_cast<size_t>(i)];
        if (row.Heading) {
            text(r, 0, row.Title, group);
            // The group format fills the four remaining cells too, so the heading band spans all
            // five columns.
            for (lxw_col_t c = 1; c < 5; ++c)
                worksheet_write_blank(sheet, r, c, group);
            continue;
        }
        // The red mark is prefixed only when there is a code. A marked row with an empty code
        // writes nothing in that cell.
        if (row.Marked && !row.Code.isEmpty()) {
            const QByteArray mark = Report_Mark.toUtf8(), code = row.Code.toUtf8();
            lxw_rich_string_tuple a{red, const_cast<char *>(mark.constData())};
            lxw_rich_string_tuple b{plain, const_cast<char *>(code.constData())};
            // The null pointer ends the list of rich string parts.
            lxw_rich_string_tuple *parts[] = {&a, &b, nullptr};
            worksheet_write_rich_string(sheet, r, 0, parts, plain);
        } else {
            text(r, 0, row.Code, plain);
        }
        if (row.Marked && !row.Title.isEmpty()) {
            const QByteArray name = row.Title.toUtf8(), tag = Report_Tag.toUtf8();
            lxw_rich_string_tuple a{plain, const_cast<char *>(name.constData())};
            lxw_rich_string_tuple b{red, const_cast<char *>(tag.constData())};
            lxw_rich_string_tuple *parts[] = {&a, &b, nullptr};
            worksheet_write_rich_string(sheet, r, 1, parts, plain);
        } else {
            text(r, 1, row.Title, plain);
        }
        text(r, 2, row.Value, plain);
        text(r, 3, row.Value2, plain);
        text(r, 4, row.Information, plain);
    }
    // Clearing errno first means an old value cannot be blamed for this close.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    // errno is saved before further calls can change it.
    const int closedErrno = errno;
    if (closed != LXW_NO_ERROR) {
        // For these the library's own failing call left its reason in errno.
        const bool system = closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE ||
                            closed == LXW_ERROR_ZIP_FILE_OPERATION;
        // For file and zip errors the system's reason is used when errno was set; otherwise the
        // library's text is used. Write_Failure may still replace either with the reason the disk
        // gives.
        result.Error = file.Write_Failure(fileName, QString::fromLocal8Bit(system && closedErrno != 0
                                                                               ? std::strerror(closedErrno)
                                                                               : lxw_strerror(closed)));
        return false;
    }
    Tick(progress, total, total);
    return true;
}

Report_Export_Result Write_Xlsx(const Report_Header &header, const Report_Row_Set &rows, const QString &fileName,
                                const Report_Progress &progress)
{
    return Write_File(fileName, [&](TStagedFile &file, Report_Export_Result &result) {
        return Write_Workbook(header, rows, fileName, file, progress, result);
    });
}

Report_Export_Result Write_Text(const QString &fileName, const QByteArray &content)
{
    return Write_File(fileName, [&](TStagedFile &file, Report_Export_Result &result) {
        // The whole content is already built in memory; one write either takes all of it or
        // reports the device's reason.
        if (Write_All(file.Device(), content))
            return true;
        result.Error = file.Write_Failure(fileName, file.Device().errorString());
        return false;
    });
}

// ---------------------------------------------------------------------------
// RTF text: \ { } escaped, line ends as \line, everything past ASCII as \uN.
QByteArray Rtf_Text(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These three characters are RTF syntax and are escaped with a backslash.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

const std::vector<Report_Format_Info> &Report_Formats()
{
    // Built once, on first use. The entries keep the listed order, and the first entry is
    // Format_Info's fallback.
    static const std::vector<Report_Format_Info> formats = {
        {Report_Format::PDF, QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("PDF document (*.pdf)")},
        {Report_Format::XLS, QStringLiteral("XLS"), QStringLiteral("xlsx"), QStringLiteral("Excel workbook (*.xlsx)")},
        {Report_Format::RTF, QStringLiteral("RTF"), QStringLiteral("rtf"), QStringLiteral("Rich text (*.rtf)")},
        {Report_Format::HTML, QStringLiteral("HTM"), QStringLiteral("html"), QStringLiteral("HTML page (*.html *.htm)")},
        {Report_Format::JPEG, QStringLiteral("JPG"), QStringLiteral("jpg"), QStringLiteral("JPEG image (*.jpg *.jpeg)")},
        {Report_Format::GIF, QStringLiteral("GIF"), QStringLiteral("gif"), QStringLiteral("GIF image (*.gif)")},
        {Report_Format::BMP, QStringLiteral("BMP"), QStringLiteral("bmp"), QStringLiteral("Bitmap image (*.bmp)")},
        {Report_Format::TIFF, QStringLiteral("TIFF"), QStringLiteral("tif"), QStringLiteral("TIFF image (*.tif *.tiff)")},
    };
    return formats;
}

const Report_Format_Info &Format_Info(Report_Format format)
{
    for (const Report_Format_Info &info : Report_Formats())
        if (info.Format == format)
            return info;
    // A format missing from the list gets the PDF entry.
    return Report_Formats().front();
}

QStringList Report_Page_File_Names(const QString &fileName, int pageCount)
{
    // A single page keeps the chosen name. Several pages get _n before the suffix: "report.jpg"
    // with three pages becomes report_1.jpg to report_3.jpg, and a name without suffix gets
    // report_1 and so on.
    if (pageCount <= 1)
        return {fileName};
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // QFileInfo takes the suffix after the last dot of the file name only, so "a.tar.gz" becomes
    // a.tar_1.gz.
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    QStringList names;
    for (int n = 1; n <= pageCount; ++n)
        names << base + QStringLiteral("_%1").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return names;
}

QString Report_Html(const Report_Header &header, const Report_Row_Set &rows)
{
    // Every header and row text is escaped. The notes HTML is inserted as it is, because it is
    // already markup.
    const auto e = [](const QString &s) { return s.toHtmlEscaped(); };
    const QString red = QStringLiteral("<font color=\"#FF0000\"><b>%1</b></font>");
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + e(header.Title) +
         QStringLiteral("</title>\n<style>\n"
                        "body { font-family: Arial, 'Liberation Sans', sans-serif; font-size: 10pt; color: #1a1a1a; }\n"
                        "h1 { font-size: 16pt; color: #1f4e79; margin: 4px 0; }\n"
                        ".info { border: 1px solid #1f4e79; padding: 6px; margin-bottom: 10px; }\n"
                        ".info th { text-align: left; padding-right: 12px; }\n"
                        ".notes { border-left: 2px solid #1f4e79; padding-left: 8px; }\n"
                        ".notes p { margin: 0; }\n"
                        "table.prm { border-collapse: collapse; width: 100%; }\n"
                        "table.prm th { background: #1f4e79; color: white; text-align: left; padding: 3px; }\n"
                        "table.prm td { padding: 2px 3px; border-bottom: 1px solid #c8d0da; vertical-align: top; }\n"
                        "tr.group td { background: #e1e9f4; color: #1f4e79; }\n"
                        ".footer { margin-top: 10px; font-size: 8pt; }\n"
                        "</style>\n</head>\n<body>\n<div class=\"info\">\n<h1>") +
         e(header.Title) + QStringLiteral("</h1>\n<p>") +
         e(QLocale::system().toString(header.Printed, QLocale::ShortFormat)) +
         QStringLiteral("</p>\n<p><b>Program (Drive Selected / Connected):</b></p>\n<table>\n");
    for (const auto &[label, value] : Report_Info_Lines(header))
        h += QStringLiteral("<tr><th>") + e(label) + QStringLiteral("</th><td>") + e(value) +
             QStringLiteral("</td></tr>\n");
    h += QStringLiteral("</table>\n");
    if (const QString notes = Report_Notes_Html(header.Notes); !notes.isEmpty())
        h += QStringLiteral("<div class=\"notes\">\n") + notes + QStringLiteral("\n</div>\n");
    // "Parameter" spans the code and name columns, giving five columns in all, like the rows
    // below.
    h += QStringLiteral("</div>\n<table class=\"prm\">\n<thead><tr><th colspan=\"2\">Parameter</th><th>Value</th>"
                        "<th>Default<br>Setting</th><th>Information</th></tr></thead>\n<tbody>\n");
    for (const Report_Row &row : rows) {
        if (row.Heading) {
            h += QStringLiteral("<tr class=\"group\"><td colspan=\"5\"><b><u>") + e(row.Title) +
                 QStringLiteral("</u></b></td></tr>\n");
            continue;
        }
        // Rows with a mark column get either the red mark or a non-breaking space. Rows without
        // one get nothing before the code.
        const QString mark = row.MarkColumn ? (row.Marked ? red.arg(e(Report_Mark)) : QStringLiteral("&nbsp;")) : QString();
        h += QStringLiteral("<tr><td>") + mark + e(row.Code) + QStringLiteral("</td><td>") + e(row.Title) +
             (row.Marked ? red.arg(e(Report_Tag)) : QString()) + QStringLiteral("</td><td>") + e(row.Value) +
             QStringLiteral("</td><td>") + e(row.Value2) + QStringLiteral("</td><td>") + e(row.Information) +
             QStringLiteral("</td></tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n<p class=\"footer\">") + e(header.Footer) +
         QStringLiteral("</p>\n</body>\n</html>\n");
    return h;
}

QByteArray Report_Rtf(const Report_Header &header, const Report_Row_Set &rows)
{
    // A4, half-inch margins: 10466 twips of text width.
    constexpr int Width = 11906 - 2 * 720;
    // The column shares add up to 1.0. The cell edges are running sums: 0.10 × 10466 gives 1047,
    // and 0.45 × 10466 gives 4710.
    constexpr double Share[] = {0.10, 0.35, 0.15, 0.15, 0.25};
    QByteArray cells;
    double edge = 0;
    for (double s : Share) {
        edge += s * Width;
        // \cellx sets each cell's right edge in twips, and every cell gets a thin bottom border.
        cells += "\\clbrdrb\\brdrs\\brdrw5\\brdrcf4\\cellx" + QByteArray::number(qRound(edge));
    }
    // The report's own fonts and colours come first; the notes add theirs.
    Rtf_Tables tables;
    // The notes are converted before the document is assembled, because the conversion may add
    // their fonts and colours to tables. The table text written at the top must already hold them.
    tables.Fonts = {{QStringLiteral("Arial"), 0}};
    tables.Colors = {QColor(26, 26, 26),   QColor(255, 0, 0),     QColor(31, 78, 121),
                     QColor(200, 208, 218), QColor(225, 233, 244), QColor(255, 255, 255)};
    QByteArray notes;
    if (const std::shared_ptr<QTextDocument> doc = Report_Notes_Document(header.Notes))
        notes = "{\\plain " + Document_To_Rtf_Paragraphs(*doc, tables).toLatin1() + "}\n";
    QByteArray r;
    r += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n" + Rtf_Table_Text(tables).toLatin1() +
         "\\paperw11906\\paperh16838\\margl720\\margr720\\margt720\\margb720\n"
         "{\\footer\\pard\\plain\\f0\\fs14\\tqr\\tx" +
         QByteArray::number(Width) + " " + Rtf_Text(header.Footer) +
         "\\tab {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}/{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n";
    r += "\\pard\\plain\\f0\\fs30\\b\\cf3 " + Rtf_Text(header.Title) + "\\par\n";
    r += "\\pard\\plain\\f0\\fs18 " + Rtf_Text(QLocale::system().toString(header.Printed, QLocale::ShortFormat)) +
         "\\par\n";
    r += "\\pard\\plain\\f0\\fs18\\b\\cf3 Program (Drive Selected / Connected):\\par\n";
    for (const auto &[label, value] : Report_Info_Lines(header))
        r += "\\pard\\plain\\f0\\fs18\\tx2200{\\b " + Rtf_Text(label) + "}\\tab " +
             Rtf_Text(value) + "\\par\n";
    r += notes;
    r += "\\pard\\plain\\f0\\fs18\\par\n";
    // The column header repeats on every page.
    r += "\\trowd\\trhdr\\trgaph60" + QByteArray(cells).replace("\\clbrdrb\\brdrs\\brdrw5\\brdrcf4", "\\clcbpat3") +
         "\n";
    // The second caption is empty; "Parameter" heads both the code and the name cells.
    for (const char *caption : {"Parameter", "", "Value", "Default Setting", "Information"})
        r += QByteArray("\\pard\\intbl\\plain\\f0\\fs16\\b\\cf6 ") + caption + "\\cell\n";
    r += "\\row\n";
    for (const Report_Row &row : rows) {
        if (row.Heading) {
            // A heading is one shaded cell across the full text width.
            r += "\\trowd\\trgaph60\\clcbpat5\\cellx" + QByteArray::number(Width) +
                 "\n\\pard\\intbl\\plain\\f0\\fs16\\b\\ul\\cf3 " + Rtf_Text(row.Title) + "\\cell\\row\n";
            continue;
        }
        r += "\\trowd\\trgaph60" + cells + "\n";
        QByteArray code = Rtf_Text(row.Code);
        // \~ is a non-breaking space, so unmarked rows keep the mark column's place.
        if (row.MarkColumn)
            code = (row.Marked ? "{\\b\\cf2 " + Rtf_Text(Report_Mark) + "}" : QByteArray("\\~")) + code;
        QByteArray title = Rtf_Text(row.Title);
        if (row.Marked)
            title += "{\\b\\cf2 " + Rtf_Text(Report_Tag) + "}";
        for (const QByteArray &cell : {code, title, Rtf_Text(row.Value), Rtf_Text(row.Value2), Rtf_Text(row.Information)})
            r += "\\pard\\intbl\\plain\\f0\\fs16 " + cell + "\\cell\n";
        r += "\\row\n";
    }
    // The closing brace ends the group that \rtf1 opened.
    r += "\\pard\\plain\\f0\\fs18\\par\n}\n";
    return r;
}

Report_Export_Result Export_Report(const Report_Header &header, const Report_Row_Set &rows, Report_Format format,
                                   const QString &fileName, const Report_Progress &progress)
{
    // The spreadsheet and GIF writers are opened at their first export; one
    // that cannot be opened fails the export before any file is touched.
    const k9lazy::TLibrary *library = format == Report_Format::XLS   ? &k9lazy::Xlsxwriter
                                      : format == Report_Format::GIF ? &k9lazy::Giflib
                                                                     : nullptr;
    // The library is opened before any file is touched; failed.Error carries the reason when it
    // cannot be opened.
    if (Report_Export_Result failed; library && !k9lazy::Open(*library, &failed.Error))
        return failed;
    switch (format) {
    case Report_Format::PDF: return Write_Pdf(header, rows, fileName, progress);
    case Report_Format::XLS: return Write_Xlsx(header, rows, fileName, progress);
    case Report_Format::RTF: return Write_Text(fileName, Report_Rtf(header, rows));
    case Report_Format::HTML: return Write_Text(fileName, Report_Html(header, rows).toUtf8());
    // The remaining formats (JPEG, GIF, BMP and TIFF) are written as page images.
    default: return Write_Images(header, rows, format, fileName, progress);
    }
}
