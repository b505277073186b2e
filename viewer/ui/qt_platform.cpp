#include "qt_platform.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QString>

#include "dialog_filter.h"
#include "volmar_platform.h"

namespace volmar::viewer {
namespace {

// The width a window needs for its whole caption in its title bar: the text in
// a title font (bold, as most window managers draw it) and room for the
// window's icon and its three buttons, at most the screen's width.
int captionWidth(const QString& caption, const QWidget* window) {
    QFont font = QApplication::font();
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(caption);
    QStyleOptionTitleBar option;
    option.initFrom(window);
    const int button = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    const QScreen* screen = window->screen();
    const int most = screen ? screen->availableGeometry().width() - 40 : 1000;
    return qMin(text + 4 * button + 24, most);
}

void qtMessageBox(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption.c_str()),
                    QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
    // The box sizes itself to its text and buttons; a short text would cut
    // the caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = captionWidth(box.windowTitle(), &box) - grid->contentsMargins().left() -
                          grid->contentsMargins().right();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
}

bool qtOpenFile(const std::string& defaultExtension, const std::string& filter, const std::string& initialName,
                std::string& chosen) {
    const QString folder = QString::fromLocal8Bit(volmar::platform::programFolder().c_str());
    QFileDialog dialog(nullptr, QStringLiteral("Open"), folder,
                       qtFileFilter(QString::fromLocal8Bit(filter.c_str())));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString suffix = QString::fromLocal8Bit(defaultExtension.c_str());
    suffix.remove(QStringLiteral("*.")).remove(QLatin1Char('.'));
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!initialName.empty()) {
        const QFileInfo info(QString::fromLocal8Bit(initialName.c_str()));
        if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = dialog.selectedFiles().constFirst().toLocal8Bit().toStdString();
    return true;
}

}  // namespace

void installQtPlatform() {
    volmar::platform::setMessageBoxHandler(qtMessageBox);
    volmar::platform::setOpenFileHandler(qtOpenFile);
}

}  // namespace volmar::viewer
