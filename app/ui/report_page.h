#pragma once

#include "ui/view.h"

#include <QWidget>

class CardsPage;
class PageBar;

// A full page of one reading: the title bar with the back button, the page background and a
// scrolling column of the reading and its disclaimer. The title reads t(title) · name. The
// answer's language is part of the reading's identity, so a change of the server language
// loads the reading again.
class ReportPage : public QWidget
{
    Q_OBJECT
public:
    ReportPage(const char *englishTitle, QString name, ReadingView::Loader load,
               ReadingView::Builder build, QString reloadKey, const char *englishDisclaimer,
               QWidget *parent = nullptr);

    PageBar *bar() const { return _bar; }
    ReadingView *readingView() const { return _view; }
    CardsPage *body() const { return _body; }

private:
    void refresh();

    const char *_title;
    QString _name;
    ReadingView::Loader _load;
    ReadingView::Builder _build;
    QString _key;
    PageBar *_bar;
    CardsPage *_body;
    ReadingView *_view;
};

// The note under every personal reading.
inline constexpr const char *kGuidanceDisclaimer =
    "For guidance and reflection only — consult a qualified astrologer for important decisions.";
