/*
 * Routes every message box through show. When a responder is installed, show hands it the message;
 * otherwise it builds a modal QMessageBox over the active window. The responder sits in a
 * function-local static shared by setResponder, currentResponder and show. The helpers only fix
 * the icon, the caption and the buttons. savePath runs Qt's own save dialog with a proxy that
 * writes the file list's dates in the default locale.
 */
#include "Messages.h"

#include "db/DbError.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

namespace {
Messages::Responder& responder()
{
    // Empty until setResponder installs one; while it is empty, real boxes are shown.
    static Messages::Responder r;
    return r;
}
}

QString Messages::title()
{
    return QStringLiteral("青岚药房发药及管理系统");
}

namespace {

// The file list's dates in the workstation's locale: the file model writes
// them in the machine's.
class LocalDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Column 3 of QFileSystemModel holds the date modified. Other columns and roles pass
        // through unchanged.
        if (role == Qt::DisplayRole && index.column() == 3)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString Messages::savePath(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(parent, caption, QFileInfo(proposed).absolutePath(), filter);
    // The proxy model and the workstation's Chinese translations apply only to Qt's own dialog,
    // not the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setProxyModel(new LocalDates(&dialog));
    // The dialog starts in the proposed file's folder with its name filled in. On cancel, the
    // empty string is returned.
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void Messages::setResponder(Responder r)
{
    responder() = std::move(r);
}

Messages::Responder Messages::currentResponder()
{
    return responder();
}

int Messages::show(Kind kind, const QString& caption, const QString& text, int buttons)
{
    // A responder answers in place of any box, so nothing waits on exec().
    if (responder())
        return responder()(Message{kind, caption, text, buttons});
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case Kind::Information: box.setIcon(QMessageBox::Information); break;
    case Kind::Question: box.setIcon(QMessageBox::Question); break;
    case Kind::Warning: box.setIcon(QMessageBox::Warning); break;
    case Kind::Error: box.setIcon(QMessageBox::Critical); break;
    case Kind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons standard;
    if (buttons & Ok) standard |= QMessageBox::Ok;
    if (buttons & Yes) standard |= QMessageBox::Yes;
    if (buttons & No) standard |= QMessageBox::No;
    if (buttons & Cancel) standard |= QMessageBox::Cancel;
    box.setStandardButtons(standard);
    if (buttons & DefaultNo)
        box.setDefaultButton(QMessageBox::No);
    // Only Yes, No and Cancel map back. Ok, closing the box, or any other result comes out as Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return Ok;
    }
}

void Messages::info(const QString& text)
{
    show(Kind::Information, QStringLiteral("提示"), text, Ok);
}

void Messages::infoEach(const QStringList& texts)
{
    for (const QString& text : texts)
        info(text);
}

bool Messages::ask(const QString& text, const QString& caption)
{
    // Anything but Yes, including a responder's Cancel, counts as no.
    return show(Kind::Question, caption, text, Yes | No) == Yes;
}

void Messages::plain(const QString& text)
{
    show(Kind::Plain, title(), text, Ok);
}

void Messages::warn(const QString& text, const QString& caption)
{
    show(Kind::Warning, caption, text, Ok);
}

void Messages::databaseError(const DbError& error)
{
    show(Kind::Error, title(), error.message(), Ok);
}
