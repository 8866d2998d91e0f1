#include "ui/TMainForm.h"

#include "ui/CountCsvCommands.h"
#include "ui/TAboutForm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// The shift state a row of the key table asks for; Alt is never looked at.
enum class Held
{
    Any,
    Ctrl,
    CtrlAndShift
};

bool holds(Qt::KeyboardModifiers modifiers, Held held)
{
    switch (held) {
    case Held::Any:
        return true;
    case Held::Ctrl:
        return modifiers.testFlag(Qt::ControlModifier);
    case Held::CtrlAndShift:
        return modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::ShiftModifier);
    }
    return false;
}

} // namespace

void TMainForm::createKeyCommands()
{
    // Installed on the application so that the window hears a key before the control with the focus.
    qApp->installEventFilter(this);
    connect(G1, &QAction::triggered, this, &TMainForm::G1Click);
}

bool TMainForm::FormKeyDown(QKeyEvent* event)
{
    struct KeyRow
    {
        Qt::Key key;
        Held held;
        void (*command)(TMainForm&);
    };
    static const KeyRow keyTable[] = {
        {Qt::Key_Escape, Held::Any,
         [](TMainForm& form) {
             if (!form.m_settings.countOnly && form.Gate1StopButton->isEnabled())
                 form.Gate1StopButtonClick();
         }},
        // Unlike Esc, the key does not ask whether the button is enabled.
        {Qt::Key_Delete, Held::Any,
         [](TMainForm& form) {
             if (!form.m_settings.countOnly)
                 form.Gate1TagClearButtonClick();
         }},
        {Qt::Key_D, Held::CtrlAndShift,
         [](TMainForm& form) {
             QTabWidget* pages = form.PageControl1;
             pages->setTabVisible(kLinkLogPage, !pages->isTabVisible(kLinkLogPage));
         }},
        {Qt::Key_E, Held::Ctrl, [](TMainForm& form) { form.m_csvCommands->CSVB3Click(true); }},
        {Qt::Key_Q, Held::CtrlAndShift, [](TMainForm& form) { form.TCPIPOpen(form.shownGate()); }},
    };

    // The pause window and the LAN dialog are modal: the guard stays set while they are open, so that
    // keys reaching the window through their loops start nothing.
    if (m_keyGuard)
        return false;
    for (const KeyRow& row : keyTable) {
        if (event->key() != row.key || !holds(event->modifiers(), row.held))
            continue;
        m_keyGuard = true;
        const auto release = qScopeGuard([this] { m_keyGuard = false; });
        row.command(*this);
        event->accept();
        return true;
    }
    return false;
}

void TMainForm::G1Click()
{
    // A fresh box each time; it frees itself once closed.
    auto* about = new TAboutForm(this);
    about->exec();
}
