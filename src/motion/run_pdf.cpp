// The motion page's chart export: the right-hand panel as one PDF page at
// 300 dpi without margins, the page sized to the panel.
#include "motion/run.h"

#include "settings/app_settings.h"
#include "widgets/file_dialog.h"
#include "widgets/notify_manager.h"
#include "ui_run.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>

#include <cmath>

QString Run::pdf_file_name(QString const& chosen)
{
    return file_name_with_suffix(chosen, QStringLiteral("pdf"));
}

QSizeF Run::pdf_page_size_mm(QSize const& logical, qreal ratio)
{
    // 11.8125 px/mm is close to 300 dpi (11.811), so the image fills the page.
    return QSizeF(std::trunc(ratio * logical.width() / 11.8125), std::trunc(ratio * logical.height() / 11.8125));
}

QImage Run::panel_picture(qreal* ratio) const
{
    QScreen* const screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QImage();
    *ratio = screen->devicePixelRatio();
    QWidget* const panel = ui->widget_2;
    return panel->grab(panel->rect()).toImage();
}

QByteArray Run::pdf_of(QImage const& picture, QSize const& logical, qreal ratio)
{
    if (picture.isNull())
        return QByteArray();
    QImage scaled = picture.scaled(qRound(picture.width() * ratio), qRound(picture.height() * ratio),
                                   Qt::KeepAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(pdf_page_size_mm(logical, ratio), QPageSize::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return QByteArray();
        painter.drawImage(0, 0, scaled);
        if (!painter.end())
            return QByteArray();
    }
    return pdf.data();
}

bool Run::export_pdf_to(QString const& file_name)
{
    qreal ratio = 1.0;
    QImage const picture = panel_picture(&ratio);
    // Made in memory and saved whole: an earlier file of the chosen name is
    // replaced only by a complete export, never cut by a failed one.
    QByteArray const pdf = pdf_of(picture, ui->widget_2->size(), ratio);
    return !pdf.isEmpty() && AppSettings::write_file(file_name, pdf);
}

void Run::export_pdf()
{
    QString const chosen = ask_pdf_file_name(this);
    if (chosen.isEmpty())
        return;
    QString const file_name = pdf_file_name(chosen);
    // The dialog asked about the name as typed; a file under the name
    // written ("chart" typed, chart.pdf there) is replaced only when asked.
    if (file_name != chosen && QFileInfo::exists(file_name) && !ask_replace_file(this, file_name))
        return;
    // Only the picture is the GUI thread's work. Compressing a panel of a
    // few megapixels into the PDF and writing it took several times as
    // long, and on a busy machine held the window for half a second.
    qreal ratio = 1.0;
    QImage const picture = panel_picture(&ratio);
    QSize const logical = ui->widget_2->size();
    if (pdf_thread.joinable())
        pdf_thread.join(); // the previous export first: one file at a time
    pdf_done = false;
    pdf_thread = std::thread([this, picture, logical, ratio, file_name] {
        QByteArray const pdf = pdf_of(picture, logical, ratio);
        bool const written = !pdf.isEmpty() && AppSettings::write_file(file_name, pdf);
        QMetaObject::invokeMethod(
            this, [this, file_name, written] { pdf_written(file_name, written); }, Qt::QueuedConnection);
    });
}

void Run::pdf_written(QString const& file_name, bool written)
{
    pdf_done = true;
    if (written)
        return;
    qDebug() << "PDF export not written:" << file_name;
    if (notify_manager != nullptr)
        notify_manager->notify(QFileInfo(file_name).fileName(), tr("PDF导出失败"), QVariantMap());
}
