/*
 * Connects the tag commands to the subsystems: the clear button clears the tags of the shown gate
 * and the CSVB2 action goes to its handler. Outside count-only mode it also accepts files dropped
 * on the window, passes their local paths on, and then lays the window out again.
 */
#include "ui/TMainForm.h"

#include "ui/MainFormSubsystems.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

void TMainForm::createTagCommands()
{
    connect(Gate1TagClearButton, &QPushButton::clicked, this, &TMainForm::Gate1TagClearButtonClick);
    connect(findChild<QAction*>(QStringLiteral("CSVB2")), &QAction::triggered, this,
            [this] { m_subsystems->CSVB2Click(); });
}

void TMainForm::Gate1TagClearButtonClick()
{
    m_subsystems->ClearGateTags(shownGate());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_settings.countOnly && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    if (m_settings.countOnly)
        return;
    QStringList files;
    // Non-local URLs are skipped, so the list passed on may be empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    m_subsystems->WMDropFiles(files);
    // Whatever was dropped, the window is laid out again as after a resize.
    FormResize();
}
