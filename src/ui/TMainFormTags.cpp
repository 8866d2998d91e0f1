#include "ui/TMainForm.h"

#include "ui/MainFormSubsystems.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

void TMainForm::createTagCommands()
{
    connect(Gate1TagClearButton, &QPushButton::clicked, this, &TMainForm::Gate1TagClearButtonClick);
    auto* clearShortcut = new QShortcut(this);
    clearShortcut->setKeys({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                            QKeySequence(Qt::CTRL | Qt::Key_Delete),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)});
    connect(clearShortcut, &QShortcut::activated, this, [this] {
        if (m_keyGuard)
            return;
        m_keyGuard = true;
        // Unlike Esc, the key does not ask whether the button is enabled.
        if (!m_settings.countOnly)
            Gate1TagClearButtonClick();
        m_keyGuard = false;
    });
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
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    m_subsystems->WMDropFiles(files);
    // Whatever was dropped, the window is laid out again as after a resize.
    FormResize();
}
