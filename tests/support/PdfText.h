#pragma once

#include <QString>
#include <QStringList>

// A printout read back from its PDF with pdftotext (-layout), as a reader of
// the paper would find its texts.
//
// The CJK font maps some ideographs to look-alikes on extraction (日 comes
// back as U+2F47, 页 as U+2EDA, 青 as U+2ED8, 胶 as U+3B35), and the figures
// of a text that holds Latin letters ("Z260220-0049") may come back as
// blanks, though they stand on the page: compare through these.
namespace PdfText {

bool available(); // pdftotext (poppler-utils) is installed

// The pages' texts, normalized (NFKC, 页 and 青 mapped back).
QStringList pages(const QString& pdf);

// Whether the text holds `wanted`, blanks of any width between its words,
// any ideograph of it possibly read back as a look-alike, and in a text with
// Latin letters any figure possibly read back as blanks.
bool holds(const QString& text, const QString& wanted);

// Whether the text holds the figure of `wanted` ("121.09", "合计 884.18")
// as a figure of its own: the same digits, not part of a longer number.
bool holdsFigure(const QString& text, const QString& wanted);

}
