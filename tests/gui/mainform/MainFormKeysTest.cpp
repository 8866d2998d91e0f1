#include "MainFormFixture.h"

#include "ui/TSetTCPIPDlg.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kFirstGatePort = 9100;

// Cancels every modal window that opens while it lives, as the operator would, and notes which one it
// was; the LAN dialog is noted with the gate whose port it shows.
class ModalLog
{
public:
    explicit ModalLog(QStringList& outcome) : m_outcome(outcome)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QString name = QString::fromLatin1(dialog->metaObject()->className());
            if (auto* lan = qobject_cast<TSetTCPIPDlg*>(dialog))
                name += QStringLiteral(" gate %1").arg(lan->fields().gatePort - kFirstGatePort);
            m_outcome << name;
            if (whileOpen)
                whileOpen();
            dialog->done(QDialog::Rejected);
        });
        m_poll.start(1);
    }

    std::function<void()> whileOpen;

private:
    QStringList& m_outcome;
    QTimer m_poll;
};

// The main window, not shown (no gate is dialled), with three named gates whose LAN entries carry
// the port 9100 + slot, so that the LAN dialog tells which gate it was opened for.
struct KeyDesk
{
    explicit KeyDesk(bool countOnly = false)
    {
        fixture.writeSettings(threeGateSettings(
            {countOnly ? QStringLiteral("人数カウントのみ=YES") : QStringLiteral("人数カウントのみ=NO")}));
        form = fixture.create();
        for (int slot = 0; slot < TMainForm::kSlots; ++slot)
            form->tcpipPara().entry(tagTCPIPPara::GateRow, slot).port = static_cast<quint16>(kFirstGatePort + slot);
    }

    template <typename T> T* child(const char* name) const { return form->findChild<T*>(QString::fromLatin1(name)); }
    bool linkLogShown() const { return form->pageControl()->isTabVisible(TMainForm::kLinkLogPage); }
    // What the keys did: the windows they opened, the gates whose tags they cleared, the link log tab.
    std::string outcome() const
    {
        QStringList all = windows;
        all << fixture.subsystems.calls.filter(QStringLiteral("ClearGateTags"));
        if (linkLogShown())
            all << QStringLiteral("link log shown");
        return all.join(QStringLiteral(", ")).toStdString();
    }

    MainFormFixture fixture;
    std::unique_ptr<TMainForm> form;
    QStringList windows;
    ModalLog modals{windows};
};

QString keyName(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(QKeyCombination(modifiers, key)).toString();
}

} // namespace

TEST(MainFormKeys, EachRowActsOnlyForItsModifiersAndCondition)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case
    {
        bool countOnly;
        bool pauseEnabled;
        bool clearEnabled;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        const char* expected;
    };
    const Case cases[] = {
        {false, true, true, Qt::Key_Escape, none, 1, "TRfStopFrom"},
        {false, true, true, Qt::Key_Escape, ctrl | shift, 1, "TRfStopFrom"},
        // Disabled while the gate on the active page is not idling.
        {false, false, true, Qt::Key_Escape, none, 1, ""},
        {true, true, true, Qt::Key_Escape, none, 1, ""},
        {false, false, true, Qt::Key_Delete, shift, 1, "ClearGateTags 0"},
        // The key does not ask the button.
        {false, true, false, Qt::Key_Delete, none, 1, "ClearGateTags 0"},
        {true, true, true, Qt::Key_Delete, none, 1, ""},
        {false, false, true, Qt::Key_D, ctrl | shift, 1, "link log shown"},
        {false, false, true, Qt::Key_D, ctrl | shift, 2, ""},
        {true, false, true, Qt::Key_D, ctrl | shift | Qt::AltModifier, 1, "link log shown"},
        {false, false, true, Qt::Key_D, ctrl, 1, ""},
        // With Ctrl held the count database export asks for its period first.
        {false, false, true, Qt::Key_E, ctrl, 1, "TCalenderForm"},
        {false, false, true, Qt::Key_E, ctrl | shift, 1, "TCalenderForm"},
        {false, false, true, Qt::Key_E, ctrl | Qt::AltModifier, 1, "TCalenderForm"},
        {false, false, true, Qt::Key_E, shift, 1, ""},
        {true, false, true, Qt::Key_Q, ctrl | shift, 1, "TSetTCPIPDlg gate 0"},
        {false, false, true, Qt::Key_Q, ctrl, 1, ""},
        {false, false, true, Qt::Key_Q, shift, 1, ""},
    };
    for (const Case& c : cases) {
        const std::string name = keyName(c.key, c.modifiers).toStdString() + " x" + std::to_string(c.presses) +
                                 (c.countOnly ? " count-only" : "") + (c.pauseEnabled ? "" : " pause disabled") +
                                 (c.clearEnabled ? "" : " clear disabled");
        KeyDesk desk(c.countOnly);
        desk.form->setRfPauseButtonEnabled(c.pauseEnabled);
        desk.child<QPushButton>("Gate1TagClearButton")->setEnabled(c.clearEnabled);
        for (int k = 0; k < c.presses; ++k)
            QTest::keyClick(desk.form.get(), c.key, c.modifiers);
        EXPECT_EQ(desk.outcome(), c.expected) << name;
    }
}

// The window hears a key before the control that has the focus, and a key of its table never reaches
// that control; keys of other windows, and keys while an export has disabled it, are not its own.
TEST(MainFormKeys, TheWindowHearsItsControlsKeysFirstAndNoOtherWindowsKeys)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool otherWindow;
        bool windowDisabled;
        const char* expected;
        bool controlGetsKey;
    };
    const Case cases[] = {
        {"Delete in the link log", Qt::Key_Delete, Qt::NoModifier, false, false, "ClearGateTags 0", false},
        {"Ctrl+Shift+D in the link log", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, false, false,
         "link log shown", false},
        {"Ctrl+D in the link log", Qt::Key_D, Qt::ControlModifier, false, false, "", true},
        {"Delete in another window", Qt::Key_Delete, Qt::NoModifier, true, false, "", true},
        {"Delete while the window is disabled", Qt::Key_Delete, Qt::NoModifier, false, true, "", true},
    };
    for (const Case& c : cases) {
        KeyDesk desk;
        QDialog other(desk.form.get());
        auto* otherEdit = new QLineEdit(&other);
        QWidget* control = c.otherWindow ? static_cast<QWidget*>(otherEdit) : desk.form->linkLogView();
        QStringList controlKeys;
        struct KeySpy : QObject
        {
            QStringList* keys;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress)
                    *keys << keyName(Qt::Key(static_cast<QKeyEvent*>(event)->key()),
                                     static_cast<QKeyEvent*>(event)->modifiers());
                return false;
            }
        } spy;
        spy.keys = &controlKeys;
        control->installEventFilter(&spy);
        desk.form->setEnabled(!c.windowDisabled);

        QTest::keyClick(control, c.key, c.modifiers);
        EXPECT_EQ(desk.outcome(), c.expected) << c.name;
        EXPECT_EQ(controlKeys.contains(keyName(c.key, c.modifiers)), c.controlGetsKey) << c.name;
        control->removeEventFilter(&spy);
    }
}

// On a log page no gate's controls are selected: the keys act for gate 0.
TEST(MainFormKeys, LogPageActsForGateZero)
{
    KeyDesk desk;
    QTabWidget* pages = desk.form->pageControl();
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    pages->setCurrentIndex(3);
    QTest::keyClick(desk.form.get(), Qt::Key_Q, ctrlShift);
    QTest::keyClick(desk.form.get(), Qt::Key_Delete);
    EXPECT_EQ(desk.outcome(), "TSetTCPIPDlg gate 3, ClearGateTags 3");

    QTest::keyClick(desk.form.get(), Qt::Key_D, ctrlShift);
    pages->setCurrentIndex(TMainForm::kLinkLogPage);
    ASSERT_EQ(pages->currentIndex(), TMainForm::kLinkLogPage);
    desk.windows.clear();
    desk.fixture.subsystems.calls.clear();
    QTest::keyClick(desk.form.get(), Qt::Key_Q, ctrlShift);
    QTest::keyClick(desk.form.get(), Qt::Key_Delete);
    EXPECT_EQ(desk.outcome(), "TSetTCPIPDlg gate 0, ClearGateTags 0, link log shown");
}

// While the RF pause window of one key is open, further keys reaching the window start nothing; the
// table works again once it is closed.
TEST(MainFormKeys, KeysWaitWhileAKeysWindowIsOpen)
{
    KeyDesk desk;
    desk.form->setRfPauseButtonEnabled(true);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    desk.modals.whileOpen = [&] {
        QTest::keyClick(desk.form.get(), Qt::Key_D, ctrlShift);
        QTest::keyClick(desk.form.get(), Qt::Key_Delete);
        QTest::keyClick(desk.form.get(), Qt::Key_Escape);
    };
    QTest::keyClick(desk.form.get(), Qt::Key_Escape);
    EXPECT_EQ(desk.outcome(), "TRfStopFrom");

    desk.modals.whileOpen = {};
    QTest::keyClick(desk.form.get(), Qt::Key_D, ctrlShift);
    EXPECT_TRUE(desk.linkLogShown());
}

// No entry of the menu bar and no button of the window is left without its handler.
TEST(MainFormKeys, EveryMenuEntryAndButtonHasItsHandler)
{
    // isSignalConnected is protected; a member pointer taken through a subclass reaches it.
    struct SignalProbe : QObject
    {
        static bool connected(const QObject& object, const QMetaMethod& signal)
        {
            return (object.*(&SignalProbe::isSignalConnected))(signal);
        }
    };
    KeyDesk desk;
    QStringList entries;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            if (QMenu* menu = action->menu()) {
                walk(menu->actions());
                continue;
            }
            entries << action->objectName();
            EXPECT_TRUE(SignalProbe::connected(*action, QMetaMethod::fromSignal(&QAction::triggered)))
                << action->text().toStdString();
        }
    };
    walk(desk.form->menuBar()->actions());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("CSVFileWrite"), QStringLiteral("XLSXE1"), QStringLiteral("S1"),
                                    QStringLiteral("CSVB2"), QStringLiteral("CSVB3"), QStringLiteral("CSV1"),
                                    QStringLiteral("N2"), QStringLiteral("G1")}));

    QStringList buttons;
    for (const QPushButton* button : desk.form->findChildren<QPushButton*>()) {
        if (button->window() != desk.form.get())
            continue;
        buttons << button->objectName();
        EXPECT_TRUE(SignalProbe::connected(*button, QMetaMethod::fromSignal(&QPushButton::clicked)))
            << button->objectName().toStdString();
    }
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("EndButton"), QStringLiteral("Gate1StopButton"),
                                    QStringLiteral("Gate1TagClearButton")}));

    // The connection picture answers the mouse itself: lowered while pressed, flat once released.
    auto* image = desk.child<QLabel>("ConnectionImage");
    auto* panel = desk.child<QFrame>("ConnectionPanel");
    QTest::mousePress(image, Qt::LeftButton);
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    QTest::mouseRelease(image, Qt::LeftButton);
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
}

// Only a click on the connection picture restarts the gates the connection-error window named.
TEST(MainFormKeys, ConnectionPictureActsOnALeftClickOverIt)
{
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        bool releasedOverThePicture;
        bool restarts;
    };
    const Case cases[] = {
        {"left click", Qt::LeftButton, true, true},
        {"right click", Qt::RightButton, true, false},
        {"left press dragged off the picture", Qt::LeftButton, false, false},
    };
    for (const Case& c : cases) {
        KeyDesk desk;
        auto* image = desk.child<QLabel>("ConnectionImage");
        desk.form->sequence()[0].listed = true;
        const QPoint releasedAt = c.releasedOverThePicture ? image->rect().center() : QPoint(-5, -5);
        QTest::mousePress(image, c.button, {}, image->rect().center());
        QTest::mouseRelease(image, c.button, {}, releasedAt);
        EXPECT_EQ(desk.form->sequence()[0].listed, !c.restarts) << c.name;
    }
}
