// "Options" (TForm2): the process-wide settings of the image file formats. The
// dialog shows the settings when it runs and stores them when it ends with OK;
// a number that does not convert is reported and the dialog stays open with
// nothing stored.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace volmar::viewer {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Shows the settings, then runs modally.
    int exec() override;
    // OK: stores the settings; a text that does not convert keeps the dialog open.
    void accept() override;

    void fillFromSettings();
    // False (after its message) when a number does not convert; nothing is then stored.
    bool storeSettings();

    // Radio groups: the id of a radio is the value it stands for (false 0, true 1).
    QButtonGroup* JPEGWriteDCT = nullptr;
    QLineEdit* JPEGQuality = nullptr;
    QCheckBox* JPEGProgressive = nullptr;
    QButtonGroup* JPEGReadDCT = nullptr;
    QButtonGroup* PXMWrite = nullptr;
    QButtonGroup* TIFFCompression = nullptr;
    QButtonGroup* TIFFTrueColor = nullptr;
    QButtonGroup* TIFFGrayscale = nullptr;
    QButtonGroup* TIFFByteOrder = nullptr;
    QButtonGroup* TIFFResUnit = nullptr;
    QLineEdit* TIFFResolution[4] = {};  // horizontal numerator, denominator, vertical numerator, denominator
    QCheckBox* PNGWriteGamma = nullptr;
    QLineEdit* ScreenGamma = nullptr;
    QCheckBox* GammaCorrectionOnRead = nullptr;
};

}  // namespace volmar::viewer
