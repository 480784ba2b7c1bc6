#pragma once
// The project notes are kept as RTF text, the format the Windows program
// writes and reads. This converter moves them between RTF text and a
// QTextDocument, the editor's document: font and colour tables, bold, italic,
// underline, size, colour, paragraph alignment, paragraphs and line breaks,
// "\'hh" (Windows-1252) and "\uN" characters. Groups it does not know are
// skipped with everything in them. It lives with the windows because
// QTextDocument is part of Qt Gui, which the data core does not link; it
// needs no window and no display.

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QTextFormat>

class QTextDocument;

// Character property of the notes: the RTF character set of the run's font
// (2 is a symbol font, whose words are no text to correct).
constexpr int Rtf_Charset_Property = QTextFormat::UserProperty + 1;
constexpr int Rtf_Symbol_Charset = 2;
// Character property of the notes read: the name of the run's font, as a
// string (see the reader).
constexpr int Rtf_Font_Name_Property = QTextFormat::UserProperty + 2;

// True when the text starts, after blanks, with "{\rtf".
bool Is_Rtf_Text(const QString &text);

// Notes longer than this (characters of their text) are not read: every
// paragraph costs the document and its layout hundreds of bytes, and an
// empty one is four characters of RTF, so larger notes could take
// gigabytes. Notes of a pasted formatted document stay well below it.
constexpr qsizetype Notes_Size_Limit = 2 * 1024 * 1024;
// Empty for notes within the limit, else the message that they are too
// large, naming their size.
QString Notes_Size_Refusal(const QString &notes);
// Notes that would take more pages than this (of about 60 lines of 12
// points) are not read either: Qt's layout of a document millions of pixels
// high takes hours.
constexpr int Notes_Page_Limit = 6000;
// Empty for notes this program reads, else the message why not (beyond
// Notes_Size_Limit or Notes_Page_Limit): the very check Rtf_To_Document
// makes, without building a document.
QString Notes_Refusal(const QString &notes);

// A paragraph holding more characters than this without a space lets its
// lines break anywhere: Qt looks for the end of the word again for every
// line of it, so that half a million characters of one word took a minute
// to lay out, and as long for each key typed in it.
constexpr qsizetype Notes_Long_Run = 1000;
// Whether the text holds such a run.
bool Has_Long_Run(QStringView text);
// Sets the document's lines to break anywhere, when long_run, or else at
// words where they can; returns whether that changed anything (a change
// lays the document out again).
bool Set_Notes_Wrap(QTextDocument &doc, bool longRun);
// Keeps the document's line breaking fitting its text as it is edited
// (typed, pasted, cut): anywhere while a paragraph holds a long run.
void Keep_Notes_Wrap_Fitting(QTextDocument &doc);

// Replaces the document's content by the notes, and sets its line breaking
// as Set_Notes_Wrap does for them. RTF is read as far as it goes (a truncated text keeps what came before the cut); text that is not
// RTF is put in as plain text, so that nothing of it is lost. Notes beyond
// Notes_Size_Limit or Notes_Page_Limit are not read: the document holds the
// refusal instead, naming their size, and so does refusal when given (else
// it is emptied). Returns whether the text was RTF and read; closed, when
// given, tells whether its outer group closed (the text was not cut short).
bool Rtf_To_Document(const QString &rtf, QTextDocument &doc, bool *closed = nullptr, QString *refusal = nullptr);

// The whole document as RTF text for the project file: Windows-1252 with
// "\'hh", no-break spaces and hyphens as "\~" and "\_", other characters as
// "\uN" with a "?" for readers without Unicode, CR LF after each paragraph.
QString Document_To_Rtf(const QTextDocument &doc);

// The font table (name and character set; RTF number = index) and the colour
// table (RTF number = index + 1; entry 0 is the automatic colour) that RTF
// paragraphs refer to.
struct Rtf_Tables {
    QList<QPair<QString, int>> Fonts;
    QList<QColor> Colors;
};

// The document's paragraphs as RTF control text to be placed in another RTF
// document (the report) that writes `tables`: fonts and colours the
// paragraphs use are found in the tables or appended to them. The paragraphs
// set every character property they use, so a "\plain" group around them
// keeps them apart from the text before and after.
QString Document_To_Rtf_Paragraphs(const QTextDocument &doc, Rtf_Tables &tables);
// The "{\fonttbl ...}" and "{\colortbl ...}" groups of the tables.
QString Rtf_Table_Text(const Rtf_Tables &tables);
