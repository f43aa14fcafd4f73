/*
 * Reads a printout's text back from its PDF with pdftotext and matches expected texts against it
 * loosely: holds() builds a regular expression from the wanted text, and holdsFigure() compares
 * numbers by their digits alone.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

bool PdfText::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QStringList PdfText::pages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput())
                             .normalized(QString::NormalizationForm_KC)
                             .replace(QChar(0x2EDA), QChar(0x9875))
                             .replace(QChar(0x2ED8), QChar(0x9752));
    // The tool ends each page with a form feed; empty parts, such as the one after the last page,
    // are dropped, so no output at all gives an empty list.
    return text.split(QChar('\f'), Qt::SkipEmptyParts);
}

bool PdfText::holds(const QString& text, const QString& wanted)
{
    QString pattern;
    bool blank = false;
    const bool latin = wanted.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
    for (const QChar c : wanted.normalized(QString::NormalizationForm_KC)) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank)
            pattern += QStringLiteral("\\s+");
        blank = false;
        // Each ideograph also matches any character of these ranges, where the look-alikes named
        // in the header fall.
        if (c.script() == QChar::Script_Han)
            pattern += QStringLiteral("(?:%1|[\\x{2E80}-\\x{2FDF}\\x{3400}-\\x{4DBF}])").arg(c);
        else if (latin && c.isDigit())
            pattern += QStringLiteral("(?:[0-9]|\\s*)");
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return text.contains(QRegularExpression(pattern));
}

bool PdfText::holdsFigure(const QString& text, const QString& wanted)
{
    QString digits = wanted;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.isEmpty())
        return false;
    static const QRegularExpression figure(QStringLiteral("[0-9][0-9.,]*"));
    for (auto it = figure.globalMatch(text); it.hasNext();)
        if (it.next().captured().remove(QRegularExpression(QStringLiteral("[^0-9]"))) == digits)
            return true;
    return false;
}
