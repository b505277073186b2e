#include "qt_platform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>

#include "dialog_filter.h"
#include "volmar_platform.h"

namespace volmar::viewer {
namespace {

void qtMessageBox(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption.c_str()),
                    QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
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
