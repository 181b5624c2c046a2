#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

// Finding, clicking and reading widgets the way a user sees them.
namespace testing_widgets {

// The visible texts of a widget tree: labels, buttons, line edits, combo boxes, actions of
// open menus; hidden widgets and their children are skipped.
QStringList visibleTexts(const QWidget *root);
// The first visible widget showing exactly this text (a label, button or tool button).
QWidget *findByText(const QWidget *root, const QString &text);
// Clicks the widget showing this text; false when there is none.
bool clickText(QWidget *root, const QString &text);
void click(QWidget *widget);
// Processes events until the condition holds or the time runs out.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Renders the widget to build/screenshots/<name>.png and returns the path.
QString renderToPng(QWidget *widget, const QString &name);

} // namespace testing_widgets
