#pragma once

#include "ui/view.h"

#include <QWidget>

class CardsPage;
class PageBar;

// A full page of one reading: the title bar with the back button, the page background and a
// scrolling column of the reading and its disclaimer. The title reads t(title) · name.
class ReportPage : public QWidget
{
    Q_OBJECT
public:
    ReportPage(const char *englishTitle, QString name, const ReadingView::Loader &load,
               const ReadingView::Builder &build, const QString &reloadKey,
               const char *englishDisclaimer, QWidget *parent = nullptr);

    PageBar *bar() const { return _bar; }
    ReadingView *readingView() const { return _view; }
    CardsPage *body() const { return _body; }

private:
    void retitle();

    const char *_title;
    QString _name;
    PageBar *_bar;
    CardsPage *_body;
    ReadingView *_view;
};

// The note under every personal reading.
inline constexpr const char *kGuidanceDisclaimer =
    "For guidance and reflection only — consult a qualified astrologer for important decisions.";
