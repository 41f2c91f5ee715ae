#pragma once

#include <QPushButton>

class QTimer;

// Navigation button that tells a single click (docks the page) from a double
// click (undocks it). The single click is announced 200 ms after its release,
// unless a double click comes first.
class NavigationButton : public QPushButton
{
    Q_OBJECT
public:
    explicit NavigationButton(QWidget* parent = nullptr);
    ~NavigationButton() override;

signals:
    void singleClicked();
    void doubleClicked();

protected:
    bool event(QEvent* e) override;

private:
    bool double_click_pending = false;
    QTimer* timer = nullptr;
};
