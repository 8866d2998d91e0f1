#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "WardaleCounterについて": the program's name and version beside its picture. Created anew each time
// it is asked for, centred on the main window; it frees itself once closed ("OK" or Esc).
class TAboutForm final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPictureWidth = 35;
    static constexpr int kPictureHeight = 31;

    explicit TAboutForm(QWidget* mainWindow);
    Q_DISABLE_COPY_MOVE(TAboutForm)

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The program's own picture: a gate of two posts with a visitor's arrow passing through.
    static QPixmap picture();
    void centreOn(const QWidget* mainWindow);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* OKButton;
};
