#pragma once

#include <QMainWindow>
#include <QPoint>

// The frameless, translucent top-level window. It has no title bar, so it
// drags itself: as an application-wide event filter it sees every mouse event
// of its own widgets and moves when the background is dragged.
class DemoWindow : public QMainWindow
{
public:
    DemoWindow();
    ~DemoWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dragging;
    QPoint m_dragOffset;
};
