#include "ui/report_page.h"

#include "i18n/i18n.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QVBoxLayout>

ReportPage::ReportPage(const char *englishTitle, QString name, const ReadingView::Loader &load,
                       const ReadingView::Builder &build, const QString &reloadKey,
                       const char *englishDisclaimer, QWidget *parent)
    : QWidget(parent), _title(englishTitle), _name(std::move(name)),
      _bar(new PageBar(QString(), this)), _body(new CardsPage(this)),
      _view(new ReadingView(load, build, reloadKey))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(_body, this), 1);
    _body->add(_view);
    _body->add(new Disclaimer(QString::fromUtf8(englishDisclaimer)));
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    // The view itself shows the reading again in the new language, or asks for it again
    // when the server answers in another.
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retitle(); });
    retitle();
}

void ReportPage::retitle()
{
    _bar->setTitle(_name.isEmpty() ? t(QString::fromUtf8(_title))
                                   : t(QString::fromUtf8(_title)) + QStringLiteral(" · ") + _name);
}
