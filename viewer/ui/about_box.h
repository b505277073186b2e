// "About Volmaris" (TAboutBox): the program's name, version and web address on
// a black bar; a click on the bar or on "OK" closes it.
#pragma once

#include <QDialog>

class QLabel;
class QToolButton;

namespace volmar::viewer {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // A click on the bar.
    void Button1Click();
    // "OK".
    void SpeedItem1Click();

    QWidget* SpeedBar1 = nullptr;
    QLabel* Label1 = nullptr;  // name and version
    QLabel* Label2 = nullptr;  // web address
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QToolButton* SpeedItem1 = nullptr;  // "OK"

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace volmar::viewer
