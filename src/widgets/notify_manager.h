#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

class NotifyWindow;
class NotifyCountWindow;

// The tool's one channel for outcomes and warnings: every notify() becomes a
// toast stacked upward from the bottom-right corner of the primary screen's
// available area; beyond the maximum on screen they wait in a queue whose
// length a counter window shows.
class NotifyManager : public QObject
{
    Q_OBJECT
public:
    explicit NotifyManager(QObject* parent = nullptr);
    ~NotifyManager() override;

    void notify(QString const& title, QString const& body, QVariantMap const& data);
    // A file that could not be saved, by its name; whatever file was there
    // before is unchanged.
    void notifyNotSaved(QString const& path);

    void setMaxCount(int count);
    int maxCount() const { return max_count; }
    void setDisplayTime(int ms);
    int displayTime() const;
    void setAnimateTime(int ms);
    int animateTime() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setCornerMargins(int right, int bottom);
    QPoint cornerPos() const;
    // Top-left corner of stack slot `slot` for a window `height` high. The
    // toasts below it take the height their text needs, never less than
    // the toast size; an empty slot below takes the toast size.
    QPoint slotPos(int slot, int height) const;
    // The most height a toast may take: from the corner up to the top of
    // the available area.
    int tallestToast() const;
    void setNotifyWndSize(int width, int height);
    QSize notifyWndSize() const;
    void setDefaultIcon(QString const& path);
    QString defaultIcon() const;
    void setShowQueueCount(bool on);
    void setStyleSheet(QString const& styleSheet, QString const& theme = QStringLiteral("default"));
    QString styleSheet(QString const& theme = QStringLiteral("default")) const;

    // What is on screen and waiting, for the main window and for tests.
    QList<NotifyWindow*> shownToasts() const { return shown_toasts; }
    int queueLength() const { return queue.size(); }
    NotifyCountWindow* countWnd() const { return count_wnd; }

signals:
    void notifyDetail(QVariantMap const& data);

private:
    void showNext();
    void showQueueCount();
    void restack(NotifyWindow* gone);

    QList<QVariantMap> queue;
    QList<NotifyWindow*> shown_toasts; // not owned; slot = position + 1
    NotifyCountWindow* count_wnd = nullptr;
    int max_count = 5;
    bool show_queue_count = true;
    int display_time = 10000;
    int animate_time = 300;
    int spacing_px = 10;
    QPoint corner;
    int area_top = 0;
    QSize wnd_size{300, 60};
    QString default_icon{QStringLiteral(":/message.png")};
    QMap<QString, QString> style_sheets;
};
