/*
 * Runs a frameless, translucent main window that drags itself. An application-wide event filter
 * sees mouse events for every widget in the window. A left press on anything but a button or the
 * web view starts a drag and records the grab offset. Later moves reposition the window until a
 * release, or a move without the left button held, ends the drag.
 */
#include "window/demowindow.h"

#include "review/previewreview.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWebView>

namespace {

bool isWebView(const QObject *object)
{
    // The class-name test walks the meta-object chain, so it also matches when qobject_cast does
    // not.
    return qobject_cast<const QWebView *>(object) || object->inherits("QWebView");
}

// Buttons and the news pane keep their own clicks; so does anything inside
// the web view.
bool keepsItsPress(QObject *watched, const QWidget *window)
{
    if (qobject_cast<QAbstractButton *>(watched) || isWebView(watched))
        return true;
    // Only ancestors that are web views count, and the walk stops at the window itself or at a
    // null parent.
    for (QObject *object = watched; object && object != window; object = object->parent()) {
        if (qobject_cast<QWebView *>(object))
            return true;
    }
    return false;
}

} // namespace

DemoWindow::DemoWindow()
    : QMainWindow(nullptr)
    , m_dragging(false)
    , m_dragOffset(0, 0)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Filtering at application level is what lets the window see presses on its child widgets. The
    // destructor removes the filter again.
    QCoreApplication::instance()->installEventFilter(this);
    enableReviewModeIfRequested(this);
}

DemoWindow::~DemoWindow()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DemoWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Events for widgets of any other top-level window pass through untouched.
    if (!watched || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;

    const QEvent::Type type = event->type();
    // The release clears the drag but is not consumed.
    if (type == QEvent::MouseButtonRelease)
        m_dragging = false;

    if (type == QEvent::MouseMove && m_dragging) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            // Subtracting the grab offset keeps the grabbed point under the cursor. A press at
            // global (500,300) with the frame at (400,200) gives an offset of (100,100). A move to
            // (520,310) then puts the window at (420,210).
            move(mouse->globalPos() - m_dragOffset);
            return true;
        }
        // The release went elsewhere: end the drag and let the move through.
        m_dragging = false;
    }

    if (type == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !keepsItsPress(watched, this)) {
            m_dragging = true;
            m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
            // The press is swallowed, so the widget under the cursor never sees a press that
            // started a drag.
            return true;
        }
    }

    return QObject::eventFilter(watched, event);
}
