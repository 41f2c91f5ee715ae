#include "widgets/file_dialog.h"

#include "widgets/window_placement.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWindow>

QString ask_save_file_name(QWidget* opener, QString const& caption, QString const& proposed, QString const& filter)
{
    QFileDialog dialog(nullptr, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QWidget* over = opener != nullptr ? opener->window() : nullptr;
    if (over != nullptr && over->windowHandle() != nullptr) {
        // Without a parent the window system still keeps the dialog above
        // the window it belongs to, a desktop's own dialog included.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(over->windowHandle());
    }
    place_over(dialog, opener);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString file_name_with_suffix(QString const& chosen, QString const& suffix)
{
    QString const name = QFileInfo(chosen).fileName();
    QStringList parts = name.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() == 1)
        parts.append(suffix);
    else
        parts.last() = suffix;
    // Only the file-name part changes; the directories stay as chosen.
    return chosen.left(chosen.size() - name.size()) + parts.join(QLatin1Char('.'));
}

bool may_replace_file(QWidget* opener, QString const& path)
{
    QFileInfo const info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("FileDialog", "文件已存在"),
                    QCoreApplication::translate("FileDialog", "%1 已存在。\n要替换它吗？").arg(info.fileName()),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    QWidget* over = opener != nullptr ? opener->window() : nullptr;
    if (over != nullptr && over->windowHandle() != nullptr) {
        // As the save dialog: above the page's window, not its child.
        box.winId();
        box.windowHandle()->setTransientParent(over->windowHandle());
    }
    place_over(box, opener);
    return box.exec() == QMessageBox::Yes;
}
