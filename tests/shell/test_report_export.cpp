// The report's exports read back by real readers: the PDF through pdftotext,
// the images through Qt's image loaders, the spreadsheet as the zip it is,
// every file through file(1); failed and cancelled exports leave nothing
// under the final name.
#include "ReportExport.h"
#include "RtfConverter.h"
#include "FileSystemSupport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QString Run_Tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        header.Title = QStringLiteral("Parameter Settings Report (Program)");
        header.ModelNumber = QStringLiteral("K9300 CIMR-4A0002");
        header.SoftwareVersion = QStringLiteral("1030");
        header.ProjectName = QStringLiteral("Cooling tower");
        header.UserName = QString::fromUtf8("Zoë");
        header.Notes = QStringLiteral("Fan drive on the roof\nCheck the belt");
        header.Footer = Report_Footer_Text();
        header.Printed = QDateTime(QDate(2026, 3, 4), QTime(10, 30));
        for (int g = 1; g <= 4; ++g) {
            Report_Row heading;
            heading.Heading = true;
            heading.Title = QStringLiteral("Group %1").arg(g);
            rows.push_back(heading);
            for (int i = 1; i <= 40; ++i) {
                Report_Row r;
                r.Code = QStringLiteral("b%1-%2").arg(g).arg(i, 2, 10, QLatin1Char('0'));
                r.Title = QStringLiteral("Setting %1 of group %2").arg(i).arg(g);
                r.Marked = i % 7 == 0;
                r.Value = QStringLiteral("%1.0 Hz").arg(i * 3);
                r.Value2 = QStringLiteral("%1.0 Hz").arg(r.Marked ? 1 : i * 3);
                r.Information = i % 5 == 0 ? QStringLiteral("Multi-Step Speed %1").arg(i) : QString();
                rows.push_back(r);
            }
        }
        // Text the writers must not take for markup.
        rows[2].Title = QStringLiteral("Torque <b>Limit</b> {x} \\ & more");
    }
    QString File(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    Report_Header header;
    Report_Row_Set rows;
};

TEST_F(ReportExport, PdfReadsBackWithTitlesCodesValuesAndPageMarks)
{
    const QString file = File("Cooling tower Parameters.pdf");
    int calls = 0;
    const Report_Export_Result r = Export_Report(header, rows, Report_Format::PDF, file, [&](int, int) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Files, QStringList{file});
    EXPECT_GT(calls, 1);
    const TReportLayout layout(header, rows);
    ASSERT_GE(layout.Page_Count(), 3);
    EXPECT_TRUE(Run_Tool("pdfinfo", {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(layout.Page_Count()))));
    const QString text = Run_Tool("pdftotext", {"-layout", file, "-"});
    for (const QString &expected :
         {QStringLiteral("Information"), header.Title, QStringLiteral("Drive Type / Model:"), header.ModelNumber,
          QStringLiteral("Software:"), QStringLiteral("Project:"), QStringLiteral("Cooling tower"),
          QStringLiteral("User:"), QString::fromUtf8("Zoë"), QStringLiteral("Fan drive on the roof"),
          QStringLiteral("Check the belt"), QStringLiteral("Program (Drive Selected / Connected):"),
          QStringLiteral("Parameter"), QStringLiteral("Default"), QStringLiteral("Setting"),
          QStringLiteral("Group 1"), QStringLiteral("Group 4"), QStringLiteral("b1-01"), QStringLiteral("b4-40"),
          QStringLiteral("*b1-07"), QStringLiteral("Setting 7 of group 1 [M]"), QStringLiteral("120.0 Hz"),
          QStringLiteral("Multi-Step Speed 35"), QStringLiteral("Torque <b>Limit</b> {x} \\ & more"), header.Footer,
          QStringLiteral("1/%1").arg(layout.Page_Count()),
          QStringLiteral("%1/%1").arg(layout.Page_Count())})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // The column header heads every page.
    EXPECT_EQ(text.count(QStringLiteral("Information")) - 1, layout.Page_Count());
    EXPECT_EQ(text.count(QStringLiteral("\f")), layout.Page_Count());
}

// A row is at most a page: a megabyte in one cell is laid out only as far as
// a page can show it, its last line ends in an ellipsis, and the rows around
// it print whole.
TEST_F(ReportExport, ARowOfAMegabyteIsCutAtAPage)
{
    const QString ellipsis = QString(QChar(0x2026));
    struct Case {
        const char *what;
        QString Report_Row::*cell;
        QString text;
    } cases[] = {
        {"a title of words", &Report_Row::Title, QStringLiteral("word ").repeated(200 * 1024)},
        {"information without blanks", &Report_Row::Information, QStringLiteral("x").repeated(1024 * 1024)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Report_Row_Set big = rows;
        big[5].*c.cell = c.text; // b1-05
        const TReportLayout layout(header, big);
        const TReportLayout::Row_Extent row = layout.Measure_Row(big[5]);
        EXPECT_LE(row.Height, layout.Row_Room());
        EXPECT_GT(row.Height, layout.Row_Room() * 0.9) << "a page of the text shows";
        EXPECT_LT(row.Laid_Out, c.text.size() / 10);

        const QString file = File(QStringLiteral("big.pdf"));
        ASSERT_TRUE(Export_Report(header, big, Report_Format::PDF, file).Ok);
        const QString text = Run_Tool("pdftotext", {"-layout", file, "-"});
        EXPECT_EQ(text.count(ellipsis), 1) << "the cut shows, in that cell alone";
        for (const QString &whole : {QStringLiteral("b1-04"), QStringLiteral("Setting 4 of group 1"),
                                     QStringLiteral("b1-06"), QStringLiteral("Setting 7 of group 1 [M]"),
                                     QStringLiteral("Multi-Step Speed 40")})
            EXPECT_TRUE(text.contains(whole)) << whole.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("\f")), layout.Page_Count());
        EXPECT_LE(layout.Page_Count(), TReportLayout(header, rows).Page_Count() + 2);
    }
}

TEST_F(ReportExport, EveryFormatOpensInARealReader)
{
    const TReportLayout layout(header, rows);
    const QSize page = (layout.Page_Points() * Report_Image_Dpi / 72.0).toSize();
    struct Case {
        Report_Format format;
        const char *name;
        const char *fileSays;
        const char *imageFormat; // read back through QImageReader
    } cases[] = {
        {Report_Format::PDF, "r.pdf", "PDF document", nullptr},
        {Report_Format::XLS, "r.xlsx", "Microsoft Excel 2007+", nullptr},
        {Report_Format::RTF, "r.rtf", "Rich Text Format", nullptr},
        {Report_Format::HTML, "r.html", "HTML document", nullptr},
        {Report_Format::JPEG, "r.jpg", "JPEG image data", "jpeg"},
        {Report_Format::GIF, "r.gif", "GIF image data", "gif"},
        {Report_Format::BMP, "r.bmp", "PC bitmap", "bmp"},
        {Report_Format::TIFF, "r.tif", "TIFF image data", "tiff"},
    };
    for (const Case &c : cases) {
        const Report_Export_Result r = Export_Report(header, rows, c.format, File(c.name));
        ASSERT_TRUE(r.Ok) << c.name << ": " << r.Error.toStdString();
        ASSERT_EQ(r.Files.size(), c.imageFormat ? layout.Page_Count() : 1) << c.name;
        for (const QString &f : r.Files) {
            EXPECT_TRUE(Run_Tool("file", {"-b", f}).startsWith(QString::fromLatin1(c.fileSays)))
                << c.name << ": " << Run_Tool("file", {"-b", f}).toStdString();
            if (c.imageFormat) {
                QImageReader reader(f);
                EXPECT_EQ(reader.format(), QByteArray(c.imageFormat)) << f.toStdString();
                const QImage image = reader.read();
                ASSERT_FALSE(image.isNull()) << f.toStdString() << ": " << reader.errorString().toStdString();
                EXPECT_EQ(image.size(), page) << f.toStdString();
                // Not blank: the page has ink and the red mark survives the format.
                bool dark = false, red = false;
                for (int y = 0; y < image.height(); y += 2)
                    for (int x = 0; x < image.width(); x += 2) {
                        const QColor px = image.pixelColor(x, y);
                        dark = dark || px.value() < 60;
                        red = red || (px.red() > 200 && px.green() < 80 && px.blue() < 80);
                    }
                EXPECT_TRUE(dark && red) << f.toStdString();
            }
        }
    }
    EXPECT_EQ(QFileInfo(File("r_1.jpg")).exists(), true);
    EXPECT_EQ(QFileInfo(File("r.jpg")).exists(), false);

    // The spreadsheet is a zip of the workbook's parts with the rows in it.
    const QString zip = Run_Tool("/usr/bin/python3",
                            {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "print('\\n'.join(z.namelist()))\n"
                             "print(z.read('xl/sharedStrings.xml').decode())\n",
                             File("r.xlsx")});
    for (const char *part : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/styles.xml",
                             "b4-40", "Setting 7 of group 1", " [M]", "Multi-Step Speed 35", "Group 3",
                             "Torque &lt;b&gt;Limit&lt;/b&gt; {x} \\ &amp; more", "Cooling tower"})
        EXPECT_TRUE(zip.contains(QString::fromLatin1(part))) << part;
}

TEST_F(ReportExport, HtmlAndRtfCarryTheMarksAndEscapeTheText)
{
    const QString html = Report_Html(header, rows);
    EXPECT_TRUE(html.contains("<font color=\"#FF0000\"><b>*</b></font>b1-07"));
    EXPECT_TRUE(html.contains("Setting 7 of group 1<font color=\"#FF0000\"><b> [M]</b></font>"));
    EXPECT_TRUE(html.contains("<b><u>Group 2</u></b>"));
    EXPECT_TRUE(html.contains("Torque &lt;b&gt;Limit&lt;/b&gt; {x} \\ &amp; more"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("Zoë")));
    const QByteArray rtf = Report_Rtf(header, rows);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("{\\b\\cf2 *}b1-07"));
    EXPECT_TRUE(rtf.contains("Torque <b>Limit</b> \\{x\\} \\\\ & more"));
    EXPECT_TRUE(rtf.contains("Zo\\u235?"));
    EXPECT_TRUE(rtf.contains("\\trhdr"));
    EXPECT_EQ(rtf.count('{'), rtf.count('}')) << "groups balanced";
}

TEST_F(ReportExport, FailedOrCancelledExportsLeaveNoFileUnderTheFinalName)
{
    for (const Report_Format_Info &info : Report_Formats()) {
        // A folder that does not exist.
        const QString missing = File("no-such-folder/r.") + info.Extension;
        const Report_Export_Result r = Export_Report(header, rows, info.Format, missing);
        EXPECT_FALSE(r.Ok) << info.Button.toStdString();
        EXPECT_TRUE(r.Error.contains(QStringLiteral("no-such-folder/r"))) << r.Error.toStdString();

        // The final name is taken by a folder: the file cannot be put there.
        const QString blocked = File("blocked.") + info.Extension;
        QDir().mkpath(blocked);
        const QString blockedName = info.Format == Report_Format::JPEG || info.Format == Report_Format::GIF ||
                                            info.Format == Report_Format::BMP || info.Format == Report_Format::TIFF
                                        ? File("blocked_1.") + info.Extension
                                        : blocked;
        QDir().mkpath(blockedName);
        const Report_Export_Result b = Export_Report(header, rows, info.Format, blocked);
        EXPECT_FALSE(b.Ok) << info.Button.toStdString();
        EXPECT_FALSE(b.Error.isEmpty()) << info.Button.toStdString();
    }
    // Cancelled on the first progress report: an older file keeps its content.
    for (Report_Format format : {Report_Format::PDF, Report_Format::XLS, Report_Format::JPEG, Report_Format::GIF}) {
        const QString file = File("kept.") + Format_Info(format).Extension;
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
        old.close();
        const Report_Export_Result r =
            Export_Report(header, rows, format, file, [](int done, int) { return done == 0 ? false : true; });
        EXPECT_TRUE(r.Cancelled && !r.Ok) << Format_Info(format).Button.toStdString();
        QFile check(file);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("older export"));
    }
    // No temporary file is left behind anywhere.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Files).isEmpty())
        << QDir(dir.path()).entryList().join(' ').toStdString();
}

TEST_F(ReportExport, NotesKeepTheirFormattingInEveryWrittenForm)
{
    // Blue, bold, 20 point, centred: the formatting the notes window gives.
    header.Notes = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                                  "{\\colortbl;\\red0\\green0\\blue255;}\\pard\\qc\\f0\\fs40\\b\\cf1 Blue notes\\par"
                                  "\\pard\\b0\\cf0\\fs16 Second line \\'e9\\par}");
    const TReportLayout layout(header, rows);
    QImage page(595, 842, QImage::Format_RGB32);
    {
        QPainter painter(&page);
        layout.Paint_Page(painter, 0, QRectF(page.rect()));
    }
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor px = page.pixelColor(x, y);
            blue += px.blue() > 200 && px.red() < 90 && px.green() < 90;
        }
    // A 20 point bold line leaves far more blue ink than a stray pixel would.
    EXPECT_GT(blue, 150);

    // The notes take the height of their fonts, and long notes flow onto the
    // next pages instead of running off the first.
    Report_Header plain = header, large = header;
    plain.Notes = QStringLiteral("A line of the notes\n").repeated(60);
    large.Notes = QStringLiteral("{\\rtf1\\fs80 ") + QStringLiteral("A line of the notes\\par ").repeated(60) +
                  QStringLiteral("}");
    const int withPlain = TReportLayout(plain, rows).Page_Count();
    EXPECT_GT(withPlain, layout.Page_Count());
    EXPECT_GT(TReportLayout(large, rows).Page_Count(), withPlain + 1);

    // The RTF export carries the notes' colour, size, weight and alignment:
    // read back, the notes' run is still blue, bold and 20 point.
    QTextDocument back;
    ASSERT_TRUE(Rtf_To_Document(QString::fromLatin1(Report_Rtf(header, rows)), back));
    const QTextCursor found = back.find(QStringLiteral("Blue notes"));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_GE(found.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(found.charFormat().fontPointSize(), 20);
    EXPECT_TRUE(found.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCursor second = back.find(QString::fromUtf8("Second line \u00e9"));
    ASSERT_FALSE(second.isNull());
    EXPECT_LT(second.charFormat().fontWeight(), QFont::Bold);
    // The report's own red mark is still red after the notes' colour joined the table.
    const QTextCursor mark = back.find(QStringLiteral("*"));
    ASSERT_FALSE(mark.isNull());
    EXPECT_EQ(mark.charFormat().foreground().color(), QColor(255, 0, 0));

    const QString html = Report_Html(header, rows);
    EXPECT_TRUE(html.contains(QStringLiteral("color:#0000ff"))) << html.left(3000).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Blue notes")));
    EXPECT_FALSE(html.contains(QStringLiteral("fonttbl")));
}

// Names of 244 to 255 bytes are valid names: the temporary file the export
// is written to first must fit beside them.
TEST_F(ReportExport, TargetNamesUpToTheLongestValidNameAreWritten)
{
    for (const Report_Format_Info &info : Report_Formats()) {
        // Page images add "_1", "_2"... to the name.
        const bool pages = info.Format == Report_Format::JPEG || info.Format == Report_Format::GIF ||
                           info.Format == Report_Format::BMP || info.Format == Report_Format::TIFF;
        for (const int length : {244, 255}) {
            const qsizetype base = length - 1 - info.Extension.size() - (pages ? 2 : 0);
            const QString file = File(QString(base, QLatin1Char('n')) + QLatin1Char('.') + info.Extension);
            const Report_Export_Result r = Export_Report(header, rows, info.Format, file);
            ASSERT_TRUE(r.Ok) << info.Button.toStdString() << " " << length << ": " << r.Error.toStdString();
            for (const QString &written : r.Files) {
                EXPECT_LE(QFileInfo(written).fileName().toUtf8().size(), 255);
                EXPECT_GT(QFileInfo(written).size(), 0) << written.toStdString();
            }
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}


// A disk that fills up during an export: the system's reason, for every
// format, and no file left behind. A small file system mounted for the test
// is the full disk (root only).
TEST_F(ReportExport, AFullDiskGivesTheSystemsReason)
{
    const QString disk = File("disk");
    const Small_Disk small(disk);
    if (!small.Mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << small.Why.toStdString();
    for (const Report_Format_Info &info : Report_Formats()) {
        const Report_Export_Result r = Export_Report(header, rows, info.Format, disk + "/full." + info.Extension);
        EXPECT_FALSE(r.Ok) << info.Button.toStdString();
        EXPECT_TRUE(r.Error.endsWith(QString::fromLocal8Bit(strerror(ENOSPC)))) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(QStringLiteral("/full"))) << r.Error.toStdString();
        EXPECT_TRUE(QDir(disk).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(disk).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
}

// An export killed just before its rename leaves its temporary file: the
// next export into that folder removes those of this program a day old, and
// nothing else.
TEST_F(ReportExport, StaleTemporaryFilesGoAtTheNextExport)
{
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    struct Entry {
        const char *name;
        bool old;
        bool stays;
    } entries[] = {
        {".k9300sim-AbC123.part", true, false}, // a killed export's
        {".k9300sim-XyZ789.part", false, true}, // perhaps another export, still running
        {".other-AbC123.part", true, true},     // another program's
        {"k9300sim-AbC123.part", true, true},   // a name the user gave
    };
    for (const Entry &e : entries) {
        QFile f(File(e.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a whole export");
        f.flush();
        if (e.old) {
            ASSERT_TRUE(f.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
        }
    }
    const Report_Export_Result r = Export_Report(header, rows, Report_Format::HTML, File("r.html"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    for (const Entry &e : entries)
        EXPECT_EQ(QFile::exists(File(e.name)), e.stays) << e.name;
}


// A folder the user may not write: an existing file he may write there is
// written all the same (the export goes to the system's temporary folder
// first), a cancelled export leaves it as it was, and when neither the folder
// nor the file may be written the message says which.
TEST_F(ReportExport, AWritableFileInAFolderThatIsNotIsWrittenInPlace)
{
    const QString locked = File("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    for (const char *name : {"r.pdf", "kept.pdf", "fixed.pdf"}) {
        QFile f(locked + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older export");
    }
    QFile::setPermissions(locked + "/fixed.pdf", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Report_Export_Result written, cancelled, fixed, missing;
    {
        Folder_Permissions_Apply apply;
        if (!apply.Active()) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "root's power over folders cannot be given up here";
        }
        written = Export_Report(header, rows, Report_Format::PDF, locked + "/r.pdf");
        cancelled = Export_Report(header, rows, Report_Format::PDF, locked + "/kept.pdf", [](int, int) { return false; });
        fixed = Export_Report(header, rows, Report_Format::PDF, locked + "/fixed.pdf");
        missing = Export_Report(header, rows, Report_Format::PDF, locked + "/new.pdf");
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(written.Ok) << written.Error.toStdString();
    EXPECT_TRUE(Run_Tool("pdftotext", {locked + "/r.pdf", "-"}).contains("Cooling tower"));
    EXPECT_TRUE(cancelled.Cancelled);
    QFile kept(locked + "/kept.pdf");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older export"));
    EXPECT_FALSE(fixed.Ok);
    EXPECT_TRUE(fixed.Error.contains("neither the file nor its folder " + locked + " may be written"))
        << fixed.Error.toStdString();
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(missing.Error.contains("the folder " + locked + " may not be written")) << missing.Error.toStdString();
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"fixed.pdf", "kept.pdf", "r.pdf"}));
}

// A writable file in a folder that may not be written, on a disk without room
// for the export: the older file stays whole, and the message gives the
// system's reason.
TEST_F(ReportExport, AnExportInPlaceThatDoesNotFitKeepsTheOlderFile)
{
    const Small_Disk small(File("disk"));
    if (!small.Mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << small.Why.toStdString();
    const QString locked = File("disk/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    {
        QFile f(locked + "/r.pdf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older export");
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    Report_Export_Result r;
    {
        Folder_Permissions_Apply apply;
        if (!apply.Active())
            GTEST_SKIP() << "root's power over folders cannot be given up here";
        r = Export_Report(header, rows, Report_Format::PDF, locked + "/r.pdf");
    }
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error.toStdString(), QStringLiteral("The file %1/r.pdf could not be written: %2")
                                         .arg(locked, QString::fromLocal8Bit(strerror(ENOSPC)))
                                         .toStdString());
    QFile kept(locked + "/r.pdf");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older export"));
}

// A writable file in a folder that may not be written, with the temporary
// folder the export goes through first full to the last byte: every format
// names that folder and the system's reason (the target's disk has room),
// and the older file stays whole.
TEST_F(ReportExport, AnExportInPlaceWithTheTemporaryFolderFullNamesThatFolder)
{
    const QString temp = File("temp");
    const Small_Disk small(temp);
    if (!small.Mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << small.Why.toStdString();
    {
        QFile fill(temp + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (fill.write(block) > 0) {
        }
    }
    const QByteArray tempBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto restoreTemp = qScopeGuard([&] {
        if (tempBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tempBefore);
    });
    rows.resize(6); // one page: the page images are one file each
    const QString locked = File("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    for (const Report_Format_Info &info : Report_Formats()) {
        QFile f(locked + "/r." + info.Extension);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older export");
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    std::vector<Report_Export_Result> results;
    {
        Folder_Permissions_Apply apply;
        if (!apply.Active())
            GTEST_SKIP() << "root's power over folders cannot be given up here";
        for (const Report_Format_Info &info : Report_Formats())
            results.push_back(Export_Report(header, rows, info.Format, locked + "/r." + info.Extension));
    }
    for (size_t i = 0; i < results.size(); ++i) {
        const Report_Format_Info &info = Report_Formats()[i];
        const Report_Export_Result &r = results[i];
        SCOPED_TRACE(info.Button.toStdString());
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains(locked + "/r." + info.Extension)) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains("temporary folder " + QDir(temp).canonicalPath())) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.endsWith(QString::fromLocal8Bit(strerror(ENOSPC)))) << r.Error.toStdString();
        QFile kept(locked + "/r." + info.Extension);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("older export"));
    }
}

// The notes are laid out once per report: a long paragraph took a minute to
// export as PDF when every line drew the whole notes again. The bound, on the
// processor time the export takes (a busy machine makes the time on the
// clock several times longer), is ten times what the export needs: it
// catches the blow-up, the export's speed is for the benchmarks. The
// sanitizer build exports too, without the bound.
TEST_F(ReportExport, ALongParagraphOfNotesExportsInAboutASecond)
{
    header.Notes = QStringLiteral("{\\rtf1\\ansi\\pard ") + QStringLiteral("notes ").repeated(512 * 1024 / 6) +
                   QStringLiteral("\\par}");
    const qint64 start = Test_Cpu_Ms();
    const Report_Export_Result r = Export_Report(header, rows, Report_Format::PDF, File("long.pdf"));
    const qint64 ms = Test_Cpu_Ms() - start;
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    if (!Test_Sanitized_Build) {
        EXPECT_LT(ms, 8000);
    }
    const QString text = Run_Tool("pdftotext", {File("long.pdf"), "-"});
    EXPECT_GT(text.count(QStringLiteral("notes")), 80000);
}

TEST(ReportNames, PageFileNamesAndNotesText)
{
    struct Names {
        const char *file;
        int pages;
        QStringList expected;
    } names[] = {
        {"/x/P Parameters.jpg", 1, {"/x/P Parameters.jpg"}},
        {"/x/P Parameters.jpg", 3, {"/x/P Parameters_1.jpg", "/x/P Parameters_2.jpg", "/x/P Parameters_3.jpg"}},
        {"/x/P.v2 Parameters.tif", 2, {"/x/P.v2 Parameters_1.tif", "/x/P.v2 Parameters_2.tif"}},
        {"/x/noext", 2, {"/x/noext_1", "/x/noext_2"}},
    };
    for (const Names &n : names)
        EXPECT_EQ(Report_Page_File_Names(QString::fromLatin1(n.file), n.pages), n.expected) << n.file;

    struct Rtf {
        const char *rtf;
        const char *text;
    } notes[] = {
        {"plain notes, not RTF", "plain notes, not RTF"},
        {"{\\rtf1\\ansi\r\n\\par Fan\r\n}", "Fan"},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 Line one\\par "
         "{\\b bold} and \\'e9t\\'e9\\par\\tab x\\line y}",
         "Line one\nbold and \xc3\xa9t\xc3\xa9\n\tx\ny"},
        {"{\\rtf1{\\*\\generator Writer;}\\uc1 Zo\\u235?\\par \\{braces\\} \\\\ }", "Zo\xc3\xab\n{braces} \\ "},
        {"{\\rtf1 {\\info{\\title T}}Text\\par\\par}", "Text"},
    };
    for (const Rtf &n : notes)
        EXPECT_EQ(Report_Notes_Plain(QString::fromUtf8(n.rtf)), QString::fromUtf8(n.text)) << n.rtf;
}

} // namespace
