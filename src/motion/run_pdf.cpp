// The motion page's chart export: the right-hand panel as one PDF page at
// 300 dpi without margins, the page sized to the panel.
#include "motion/run.h"

#include "settings/app_settings.h"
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
    QFileInfo const info(chosen);
    QString const name = info.fileName();
    QStringList parts = name.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() == 1)
        parts.append(QStringLiteral("pdf"));
    if (parts.last() != QLatin1String("pdf"))
        parts.last() = QStringLiteral("pdf");
    QString const fixed = parts.join(QLatin1Char('.'));
    // Only the file-name part changes; the directories stay as chosen.
    return chosen.left(chosen.size() - name.size()) + fixed;
}

QSizeF Run::pdf_page_size_mm(QSize const& logical, qreal ratio)
{
    // 11.8125 px/mm is close to 300 dpi (11.811), so the image fills the page.
    return QSizeF(std::trunc(ratio * logical.width() / 11.8125), std::trunc(ratio * logical.height() / 11.8125));
}

bool Run::export_pdf_to(QString const& file_name)
{
    QScreen* const screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    QWidget* const panel = ui->widget_2;
    QPixmap pixmap = panel->grab(panel->rect());
    qreal const r = screen->devicePixelRatio();
    QPixmap scaled = pixmap.scaled(qRound(pixmap.width() * r), qRound(pixmap.height() * r), Qt::KeepAspectRatio,
                                   Qt::FastTransformation);
    scaled.setDevicePixelRatio(r);

    // Made in memory and saved whole: an earlier file of the chosen name is
    // replaced only by a complete export, never cut by a failed one.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(pdf_page_size_mm(panel->size(), r), QPageSize::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.drawPixmap(0, 0, scaled);
        if (!painter.end())
            return false;
    }
    return AppSettings::write_file(file_name, pdf.data());
}

void Run::export_pdf()
{
    QString const chosen = ask_pdf_file_name(this);
    if (chosen.isEmpty())
        return;
    QString const file_name = pdf_file_name(chosen);
    if (export_pdf_to(file_name))
        return;
    qDebug() << "PDF export not written:" << file_name;
    if (notify_manager != nullptr)
        notify_manager->notify(QFileInfo(file_name).fileName(), tr("PDF导出失败"), QVariantMap());
}
