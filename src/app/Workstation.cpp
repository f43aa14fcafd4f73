/*
 * Owns the Session and the main window. It runs the start in a fixed order: build, FormCreate,
 * CreateWindows, FormShow, then centre and show.
 */
#include "Workstation.h"

#include "TForm2.h"
#include "db/DbError.h"
#include "ui/Messages.h"

#include <QGuiApplication>
#include <QScreen>

Workstation::Workstation(Connection& connection)
{
    session_.connection = &connection;
}

Workstation::~Workstation() = default;

Workstation::Start Workstation::start()
{
    QGuiApplication::setApplicationDisplayName(Messages::title());
    // A DbError from any step is shown and ends the start as Failed. The window already built
    // stays in form_ until the Workstation is destroyed.
    try {
        form_ = std::make_unique<TForm2>(session_);
        form_->FormCreate();
        form_->CreateWindows();
        if (!form_->FormShow())
            return Start::LoginCancelled;
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return Start::Failed;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form_->move(screen->availableGeometry().center() - form_->rect().center());
    form_->show();
    return Start::Running;
}
