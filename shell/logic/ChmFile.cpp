/*
 * Wraps a libchm handle. Open closes any earlier file, opens the library on demand and keeps the
 * handle and name only on success. Read first resolves a path exactly, then falls back to a
 * case-insensitive search of the list that Files enumerates. Contains is a full Read that discards
 * the bytes.
 */
#include "ChmFile.h"

#include <QFile>
#include "ChmCalls.h"

TChmFile::~TChmFile()
{
    Close();
}

bool TChmFile::Open(const QString &fileName)
{
    Close();
    if (!QFile::exists(fileName))
        return false;
    // Without the library the help reads as a file it cannot open.
    if (!k9lazy::Open_Or_Warn(k9lazy::Chm))
        return false;
    // The name is passed in the local 8-bit file name encoding.
    handle_ = chm_open(QFile::encodeName(fileName).constData());
    if (handle_)
        fileName_ = fileName;
    return handle_ != nullptr;
}

void TChmFile::Close()
{
    if (handle_)
        chm_close(handle_);
    handle_ = nullptr;
    fileName_.clear();
}

// The context is the list that Files passes; returning continue visits every object.
static int Collect_File(chmFile *, chmUnitInfo *ui, void *context)
{
    static_cast<QStringList *>(context)->append(QString::fromUtf8(ui->path));
    return CHM_ENUMERATOR_CONTINUE;
}

QStringList TChmFile::Files() const
{
    QStringList out;
    if (handle_)
        chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, Collect_File, &out);
    return out;
}

bool TChmFile::Contains(const QString &path) const
{
    QByteArray data;
    return Read(path, data);
}

bool TChmFile::Read(const QString &path, QByteArray &data) const
{
    data.clear();
    if (!handle_ || path.isEmpty())
        return false;
    // "Welcome.htm" becomes "/Welcome.htm".
    QString wanted = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    chmUnitInfo ui{};
    if (chm_resolve_object(handle_, wanted.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS) {
        // The archive's own lookup is exact; the viewer's is not.
        const QStringList all = Files();
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const QString &f) { return f.compare(wanted, Qt::CaseInsensitive) == 0; });
        if (it == all.end() || chm_resolve_object(handle_, it->toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS)
            return false;
    }
    // Objects over 64 MiB are refused, so Contains also reports them as absent.
    if (ui.length > 64 * 1024 * 1024)
        return false;
    data.resize(static_cast<qsizetype>(ui.length));
    // An empty object succeeds with empty data, and retrieve is never called for it.
    if (ui.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(handle_, &ui, reinterpret_cast<unsigned char *>(data.data()), 0,
                                              static_cast<LONGINT64>(ui.length));
    // A short read clears the buffer, so a failed Read never leaves partial bytes.
    if (got != static_cast<LONGINT64>(ui.length)) {
        data.clear();
        return false;
    }
    return true;
}
