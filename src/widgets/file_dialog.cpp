#include "widgets/file_dialog.h"

#include "widgets/window_placement.h"

#include <QFileDialog>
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
