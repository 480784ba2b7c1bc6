#pragma once
// Read access to a compiled HTML help file (.chm): the pages and pictures
// stored in it, by their path inside the file ("/Welcome.htm").

#include <QByteArray>
#include <QString>
#include <QStringList>

struct chmFile;

class TChmFile {
public:
    TChmFile() = default;
    ~TChmFile();
    TChmFile(const TChmFile &) = delete;
    TChmFile &operator=(const TChmFile &) = delete;

    // Opens the file; false when it is missing or no compiled help file.
    bool Open(const QString &fileName);
    void Close();
    bool Is_Open() const { return handle_ != nullptr; }
    QString File_Name() const { return fileName_; }

    // Whether an object exists; the path is matched without regard to case,
    // the way the help viewer finds pages.
    bool Contains(const QString &path) const;
    // The object's bytes; false when it is not in the file.
    bool Read(const QString &path, QByteArray &data) const;
    // Every file object's path ("/Welcome.htm"), in the file's order.
    QStringList Files() const;

private:
    chmFile *handle_ = nullptr;
    QString fileName_;
};
