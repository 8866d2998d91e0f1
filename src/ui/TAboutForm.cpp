/*
 * Builds the about box. The painted 35×31 picture sits at the left across two rows, with the name
 * and version labels to its right and OK centred below. The box deletes itself once closed, and
 * just before it appears it centres itself over the main window.
 */
#include "ui/TAboutForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

TAboutForm::TAboutForm(QWidget* mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("AboutForm"));
    // The box is freed on close, so each request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("WardaleCounterについて"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kPictureWidth, kPictureHeight);
    Image1->setPixmap(picture());

    Label1 = new QLabel(QStringLiteral("WardaleCounter"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(QStringLiteral("Version 1.0.8.1"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK also takes Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    // The picture spans rows 0 and 1 beside both labels; OK spans both columns of row 2.
    layout->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(Label1, 0, 1);
    layout->addWidget(Label2, 1, 1);
    layout->addWidget(OKButton, 2, 0, 1, 2, Qt::AlignHCenter);
    layout->setColumnMinimumWidth(1, 180);
    // The box keeps the size its contents ask for; the operator cannot stretch it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // Only now has the box the size it is shown with.
    centreOn(parentWidget());
    QDialog::showEvent(event);
}

QPixmap TAboutForm::picture()
{
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    // The transparent fill lets the label's background show around the posts and the arrow.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 104, 120));
    // The two posts stand 24 pixels apart, and the green arrow runs from the first post to the
    // second.
    painter.drawRoundedRect(QRectF(2, 3, 7, 26), 2, 2);
    painter.drawRoundedRect(QRectF(26, 3, 7, 26), 2, 2);
    QPainterPath arrow;
    arrow.moveTo(8, 13);
    arrow.lineTo(20, 13);
    arrow.lineTo(20, 8);
    arrow.lineTo(29, 16);
    arrow.lineTo(20, 24);
    arrow.lineTo(20, 19);
    arrow.lineTo(8, 19);
    arrow.closeSubpath();
    painter.setBrush(QColor(40, 160, 72));
    painter.drawPath(arrow);
    return pixmap;
}

void TAboutForm::centreOn(const QWidget* mainWindow)
{
    // Without a parent window the box stays wherever the window system places it.
    if (!mainWindow)
        return;
    // The box's own frame is not known before it is shown: the main window's frame stands in for it.
    const QWidget* window = mainWindow->window();
    const QRect outer = window->frameGeometry();
    // The main window's frame thickness (frame size minus client size) is added to this box's
    // size. Example: a 1000×700 frame around a 984×661 client gives 16×39, so a 300×150 box counts
    // as 316×189; with the frame at (0,0) its centre is (499,349), and the box goes to (341,255).
    const QSize frame = size() + outer.size() - window->size();
    move(outer.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
