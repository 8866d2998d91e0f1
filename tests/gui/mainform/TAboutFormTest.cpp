/*
 * Opens the about box through the G1 menu entry once for each way of closing it. A zero-delay
 * timer queued before trigger() finds the modal box while trigger() blocks, checks its title,
 * centred labels, picture size, fixed size and position over the main window, then closes it. A
 * QPointer proves the box was freed by the time trigger() returns.
 */
#include "MainFormFixture.h"

#include "ui/TAboutForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// "WardaleCounterについて(&A)": a fresh box each time, centred on the main window with a size the
// operator cannot change, closed by "OK" or Esc and freed once closed.
TEST(TAboutForm, ShowsNameAndVersionCentredAndIsFreedOnceClosed)
{
    struct Case
    {
        const char* name;
        std::function<void(TAboutForm&)> close;
    };
    const Case cases[] = {
        {"OK", [](TAboutForm& box) { box.findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); }},
        {"Esc", [](TAboutForm& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
    };
    MainFormFixture fixture;
    fixture.writeSettings(threeGateSettings());
    auto form = fixture.create();
    // A known frame for the centring check; the window itself is never shown.
    form->setGeometry(120, 80, 760, 600);
    auto* entry = form->findChild<QAction*>(QStringLiteral("G1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("WardaleCounterについて(&A)"));

    for (const Case& c : cases) {
        // Qt nulls the QPointer when the box is destroyed, which the check after trigger() relies
        // on.
        QPointer<TAboutForm> box;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            box = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            opened = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("WardaleCounterについて"));
            QStringList texts;
            for (const char* label : {"Label1", "Label2"}) {
                const auto* text = box->findChild<QLabel*>(QString::fromLatin1(label));
                texts << text->text();
                EXPECT_EQ(text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << label;
            }
            EXPECT_EQ(texts, (QStringList{QStringLiteral("WardaleCounter"), QStringLiteral("Version 1.0.8.1")}));
            const QPixmap picture = box->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
            EXPECT_EQ(picture.size(), QSize(35, 31));
            EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("OKButton"))->text(), QStringLiteral("OK"));
            // Equal minimum and maximum sizes are what keep the operator from resizing.
            EXPECT_EQ(box->minimumSize(), box->maximumSize());
            EXPECT_EQ(box->size(), box->minimumSize());
            // A Manhattan offset of at most 1 allows for rounding when sizes are odd.
            const QPoint offset = box->frameGeometry().center() - form->frameGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
            c.close(*box);
        });
        entry->trigger();
        // Stays false if no modal box was up while trigger() ran.
        EXPECT_TRUE(opened) << c.name;
        EXPECT_TRUE(box.isNull()) << c.name;
    }
}
