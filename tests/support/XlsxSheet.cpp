/*
 * Reads an xlsx workbook back by piping its parts out with unzip -p and walking their XML.
 * readSheet() loads the shared strings first, since a cell of type "s" holds only an index into
 * them; readStyles() collects number formats and bold fonts before the cell formats that refer to
 * them.
 */
#include "XlsxSheet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {
// A text of the sheet XML: characters XML cannot hold (a carriage return)
// are written as "_xHHHH_".
QString unescaped(QString text)
{
    static const QRegularExpression escape("_x([0-9A-Fa-f]{4})_");
    QRegularExpressionMatch m;
    // The search resumes just past each decoded character, so "a_x000D_b" gives a, a carriage
    // return, b, and a decoded character is never read again as part of a new escape.
    for (qsizetype at = 0; (at = text.indexOf(escape, at, &m)) >= 0; ++at)
        text.replace(at, m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    return text;
}
} // namespace

QByteArray zipEntry(const QString& zip, const QString& entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    // A missing entry or a failed unzip gives empty data, in which the readers find no elements.
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

QHash<QString, SheetCell> readSheet(const QString& zip)
{
    QStringList shared;
    QXmlStreamReader strings(zipEntry(zip, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared << unescaped(strings.readElementText());
    QHash<QString, SheetCell> cells;
    QXmlStreamReader xml(zipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Values and texts belong to the cell last opened, held in ref; a cell without an s
        // attribute gets style 0.
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value("r").toString();
            cells[ref] = {xml.attributes().value("t").toString(), {}, xml.attributes().value("s").toInt()};
        } else if (xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // A shared index past the list gives empty text; other types keep the raw text, such
            // as the number 2.01.
            cells[ref].value = cells[ref].type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (xml.name() == QLatin1String("t")) {
            cells[ref].value += unescaped(xml.readElementText());
        }
    }
    return cells;
}

QVector<CellStyle> readStyles(const QString& zip)
{
    QHash<int, QString> formats{{0, QStringLiteral("General")}};
    QVector<bool> boldFonts;
    QVector<CellStyle> styles;
    QXmlStreamReader xml(zipEntry(zip, QStringLiteral("xl/styles.xml")));
    QString section;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        // The section changes only at these three, so font elements read under later parts such as
        // dxfs add no font, and xf elements under cellStyleXfs are skipped.
        if (name == QLatin1String("fonts") || name == QLatin1String("cellXfs") || name == QLatin1String("cellStyleXfs"))
            section = name.toString();
        else if (name == QLatin1String("numFmt"))
            formats[xml.attributes().value("numFmtId").toInt()] = xml.attributes().value("formatCode").toString();
        else if (name == QLatin1String("font") && section == QLatin1String("fonts"))
            boldFonts << false;
        else if (name == QLatin1String("b") && section == QLatin1String("fonts") && !boldFonts.isEmpty())
            boldFonts.last() = true;
        else if (name == QLatin1String("xf") && section == QLatin1String("cellXfs"))
            styles.push_back({formats.value(xml.attributes().value("numFmtId").toInt()),
                              boldFonts.value(xml.attributes().value("fontId").toInt())});
    }
    return styles;
}

