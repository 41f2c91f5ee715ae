#pragma once

#include <QString>

class QWidget;

// The save dialog a page opens (Qt's own where the desktop offers none).
// It stands over the page's window and is modal, but it is not the page's
// child: a child takes the page's style sheet, and a dark page's light text
// then lands on the dialog's white lists and fields. The file name chosen,
// or an empty text when the dialog was cancelled.
QString ask_save_file_name(QWidget* opener, QString const& caption, QString const& proposed, QString const& filter);
