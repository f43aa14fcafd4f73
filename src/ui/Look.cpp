/*
 * Sets the workstation's single look. windowFont picks the first installed family from a fixed
 * list of Chinese fonts and sets it to 9 points, and pageStyleSheet returns the group-box style.
 * apply sets that font and a Chinese default locale for the whole application, then installs Qt's
 * Chinese translations.
 */
#include "Look.h"

#include <QApplication>
#include <QWidget>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QFont Look::windowFont()
{
    // The list is in order of preference, and the first family the machine has wins. When none is
    // installed, the application's current family is kept, still at 9 points.
    const QStringList installed = QFontDatabase::families();
    QFont font = QApplication::font();
    for (const QString& family :
         {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei")}) {
        if (installed.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSize(9);
    return font;
}

QString Look::pageStyleSheet()
{
    return QStringLiteral(
        "QGroupBox { font-weight: bold; border: 1px solid #9fb8cf; border-radius: 4px; margin-top: 10px;"
        " padding-top: 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1d4f7a; }"
        "QGroupBox * { font-weight: normal; }");
}

bool Look::apply(QApplication& app)
{
    QApplication::setFont(windowFont());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    // Both catalogue names are tried, and each one that loads is installed and owned by the app. A
    // translator that fails to load is deleted at once, so the result is true when at least one
    // loaded.
    for (const QString& name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(name, path)) {
            QApplication::installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}

void Look::growsFrom(QWidget& window, const QSize& size)
{
    // The minimum size equals the starting size, so the window can be maximised but never made
    // smaller than its design.
    window.setWindowFlag(Qt::WindowMaximizeButtonHint);
    window.resize(size);
    window.setMinimumSize(size);
}
