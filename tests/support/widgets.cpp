/*
 * Reads and drives widget trees as a user would. shown, textOf, collect and find walk children
 * depth-first from a root and skip separate windows; click, clickText and waitUntil run the event
 * loop so a test can act and then wait for the result.
 */
#include "support/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace testing_widgets {
namespace {

// The root also counts when it is not explicitly hidden, so a tree can be read before its window
// is on screen.
bool shown(const QWidget *widget, const QWidget *root)
{
    return widget->isVisibleTo(root) || (widget == root && !root->isHidden());
}

QString textOf(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    // An empty line edit or combo box reports its placeholder, since that is what is drawn there.
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText().isEmpty() ? combo->placeholderText() : combo->currentText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    return {};
}

void collect(const QWidget *widget, const QWidget *root, QStringList &out)
{
    if (!shown(widget, root))
        return;
    const QString text = textOf(widget);
    if (!text.isEmpty())
        out << text;
    // A menu's items are actions, not child widgets, so their texts are added here; hidden or
    // textless actions are skipped.
    if (auto *menu = qobject_cast<const QMenu *>(widget))
        for (const QAction *action : menu->actions())
            if (action->isVisible() && !action->text().isEmpty())
                out << action->text();
    for (const QObject *child : widget->children())
        if (auto *w = qobject_cast<const QWidget *>(child); w && !w->isWindow())
            collect(w, root, out);
}

QWidget *find(const QWidget *widget, const QWidget *root, const QString &text)
{
    if (!shown(widget, root))
        return nullptr;
    // Matching is exact and parents are tried before children, so a matching parent wins.
    if (textOf(widget) == text)
        return const_cast<QWidget *>(widget);
    for (const QObject *child : widget->children())
        if (auto *w = qobject_cast<const QWidget *>(child); w && !w->isWindow())
            if (QWidget *found = find(w, root, text))
                return found;
    return nullptr;
}

} // namespace

QStringList visibleTexts(const QWidget *root)
{
    QStringList out;
    if (root)
        collect(root, root, out);
    return out;
}

QWidget *findByText(const QWidget *root, const QString &text)
{
    return root ? find(root, root, text) : nullptr;
}

void click(QWidget *widget)
{
    // Buttons get click(), which emits their signals directly; other widgets get a left mouse
    // click at their centre.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool clickText(QWidget *root, const QString &text)
{
    QWidget *widget = findByText(root, text);
    if (!widget)
        return false;
    click(widget);
    return true;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        // Each round processes events for up to 10 ms, then also flushes deferred deletions, so
        // objects released with deleteLater are gone by the next check.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QString renderToPng(QWidget *widget, const QString &name)
{
    const QString dir = QDir(QStringLiteral(RADER_BUILD_DIR)).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace testing_widgets
